import { isListableName, normalizeRelativePath } from "../paths";

/** One row of the folder tree. */
export interface TreeNode {
  kind: "folder" | "file";
  /** Last segment of the path. */
  name: string;
  /** Folder-relative path, segments joined with "/". */
  relativePath: string;
  /** A folder's content; always empty for a file. */
  children: TreeNode[];
}

const byBaseName = new Intl.Collator(undefined, { sensitivity: "base" });

function sortChildren(nodes: TreeNode[]): void {
  // Array.prototype.sort is stable: names equal at base sensitivity keep the input order.
  nodes.sort((a, b) => {
    if (a.kind !== b.kind) return a.kind === "folder" ? -1 : 1;
    return byBaseName.compare(a.name, b.name);
  });
  for (const node of nodes) if (node.kind === "folder") sortChildren(node.children);
}

/**
 * The top level of the tree for a listing of folder-relative paths. Paths that are not
 * plain relative Markdown paths are left out.
 */
export function buildFileTree(paths: readonly string[]): TreeNode[] {
  const top: TreeNode = { kind: "folder", name: "", relativePath: "", children: [] };
  const folders = new Map<string, TreeNode>([["", top]]);
  const ordered = [...paths].sort((a, b) => a.localeCompare(b));
  for (const raw of ordered) {
    const path = normalizeRelativePath(raw);
    if (path === null || !isListableName(path)) continue;
    const segments = path.split("/");
    let parent = top;
    for (const segment of segments.slice(0, -1)) {
      const folderPath = parent.relativePath === "" ? segment : `${parent.relativePath}/${segment}`;
      let folder = folders.get(folderPath);
      if (!folder) {
        folder = { kind: "folder", name: segment, relativePath: folderPath, children: [] };
        folders.set(folderPath, folder);
        parent.children.push(folder);
      }
      parent = folder;
    }
    parent.children.push({ kind: "file", name: segments[segments.length - 1], relativePath: path, children: [] });
  }
  sortChildren(top.children);
  return top.children;
}

/** Paths of the folders among the given nodes, top level only. */
export function folderPaths(nodes: readonly TreeNode[]): string[] {
  return nodes.filter((node) => node.kind === "folder").map((node) => node.relativePath);
}

/** True when a folder with that path occurs anywhere in the tree. */
export function containsFolder(nodes: readonly TreeNode[], relativePath: string): boolean {
  return nodes.some(
    (node) =>
      node.kind === "folder" && (node.relativePath === relativePath || containsFolder(node.children, relativePath)),
  );
}

/** The folder part of a relative path; the empty string at the top. */
export function parentOf(relativePath: string): string {
  const cut = relativePath.lastIndexOf("/");
  return cut < 0 ? "" : relativePath.slice(0, cut);
}

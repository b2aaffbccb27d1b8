import { invoke, isDesktop, loadDialog, type OpenDialogOptions } from "../../shell";
import { baseName, isListableName, joinRoot, newFileName, normalizeRelativePath, refusedFileNameMessage } from "../paths";
import { fileHandles, readTextFile, tokenForHandle, type IncomingDocument } from "../documentIO";

/** The open folder as the page knows it. Never changed after it is made. */
export interface WorkspaceRoot {
  /** The pane's title: the folder's last segment, or the directory handle's name. */
  label: string;
  /** Desktop: the folder path as the dialog returned it. Browser: null. */
  rootPath: string | null;
  /** Browser: key of the directory handle in `folderHandles`. Desktop: null. */
  token: string | null;
}

/** Browser directory handles by token, for the life of the page; never stored. */
export const folderHandles = new Map<string, FileSystemDirectoryHandle>();

export const SKIPPED_FOLDER_NAMES: readonly string[] = ["node_modules", ".git", "dist"];
export const WALK_FILE_LIMIT = 4000;
export const WALK_DEPTH_LIMIT = 16;

type DirectoryPicker = () => Promise<FileSystemDirectoryHandle>;
type IterableDirectory = FileSystemDirectoryHandle & {
  entries(): AsyncIterable<[string, FileSystemHandle]>;
};

function onDesktop(root: WorkspaceRoot): root is WorkspaceRoot & { rootPath: string } {
  return isDesktop() && root.rootPath !== null;
}

/** The chosen path of a folder dialog's answer, or null when it was cancelled. */
export function folderDialogPath(result: unknown): string | null {
  if (typeof result === "string") return result.length > 0 ? result : null;
  if (typeof result === "object" && result !== null) {
    const path = (result as { path?: unknown }).path;
    if (typeof path === "string" && path.length > 0) return path;
  }
  return null;
}

/** The normalised form of a listed path; anything else is refused. */
export function checkListedPath(relativePath: string): string {
  const path = normalizeRelativePath(relativePath);
  if (path === null || !isListableName(path)) throw new Error("That file is not markdown.");
  return path;
}

export function folderHandleFor(root: WorkspaceRoot): FileSystemDirectoryHandle {
  const handle = root.token === null ? undefined : folderHandles.get(root.token);
  if (!handle) throw new Error("That folder is no longer open.");
  return handle;
}

async function directoryOf(root: WorkspaceRoot, segments: readonly string[]): Promise<FileSystemDirectoryHandle> {
  let folder = folderHandleFor(root);
  for (const segment of segments) folder = await folder.getDirectoryHandle(segment);
  return folder;
}

/** The file handle at a relative path below the root; never creates anything. */
export async function fileHandleAt(root: WorkspaceRoot, relativePath: string): Promise<FileSystemFileHandle> {
  const segments = relativePath.split("/");
  const folder = await directoryOf(root, segments.slice(0, -1));
  return folder.getFileHandle(segments[segments.length - 1]);
}

/** Asks the user for a folder; null when the desktop dialog was cancelled. */
export async function pickFolder(): Promise<WorkspaceRoot | null> {
  if (isDesktop()) {
    const options: OpenDialogOptions & { recursive: boolean } = {
      directory: true,
      multiple: false,
      recursive: true,
      title: "Open folder",
    };
    const answer: unknown = await (await loadDialog()).open(options);
    const path = folderDialogPath(answer);
    if (path === null) return null;
    return { label: baseName(path), rootPath: path, token: null };
  }
  const picker = (window as unknown as { showDirectoryPicker?: DirectoryPicker }).showDirectoryPicker;
  if (typeof picker !== "function") throw new Error("This browser cannot open a folder. Use the desktop app.");
  const handle = await picker.call(window);
  const token = crypto.randomUUID();
  folderHandles.set(token, handle);
  return { label: handle.name || "Folder", rootPath: null, token };
}

/** Appends the Markdown files below a directory handle, within the walk's limits. */
export async function walkFolder(
  folder: FileSystemDirectoryHandle,
  prefix: string,
  out: string[],
  depth: number,
): Promise<void> {
  if (depth > WALK_DEPTH_LIMIT || out.length >= WALK_FILE_LIMIT) return;
  for await (const [name, entry] of (folder as IterableDirectory).entries()) {
    if (out.length >= WALK_FILE_LIMIT) return;
    const path = prefix === "" ? name : `${prefix}/${name}`;
    if (entry.kind === "directory") {
      if (SKIPPED_FOLDER_NAMES.includes(name)) continue;
      await walkFolder(entry as FileSystemDirectoryHandle, path, out, depth + 1);
    } else if (isListableName(name)) {
      out.push(path);
    }
  }
}

/** Folder-relative paths of the Markdown files in the open folder. */
export async function listFolder(root: WorkspaceRoot): Promise<string[]> {
  if (onDesktop(root)) return (await invoke("list_markdown_files", { root: root.rootPath })) as string[];
  const out: string[] = [];
  await walkFolder(folderHandleFor(root), "", out, 0);
  return out.sort((a, b) => a.localeCompare(b));
}

export async function readFolderFile(root: WorkspaceRoot, relativePath: string): Promise<IncomingDocument> {
  const path = checkListedPath(relativePath);
  if (onDesktop(root)) {
    // The host's read is not confined to the folder; the checked relative path keeps the join below it.
    const absolute = joinRoot(root.rootPath, path);
    return { path: absolute, token: null, markdown: await readTextFile(absolute) };
  }
  const handle = await fileHandleAt(root, path);
  const markdown = await (await handle.getFile()).text();
  return { path, token: tokenForHandle(handle), markdown };
}

/** Creates an empty Markdown file named by the user in a folder of the tree; never overwrites. */
export async function createFolderFile(
  root: WorkspaceRoot,
  directory: string,
  typedName: string,
): Promise<IncomingDocument> {
  const name = newFileName(typedName);
  if (name === null) throw new Error(refusedFileNameMessage(typedName));
  const path = normalizeRelativePath(directory === "" ? name : `${directory}/${name}`);
  if (path === null) throw new Error("That file is outside the open folder.");
  if (onDesktop(root)) {
    await invoke("create_markdown_file", { root: root.rootPath, relative: path });
    // The host answers the canonical path, which differs from the folder's path when that goes through a
    // link. The tab takes the same path a read of this file gives, so the pane finds it again and never
    // opens the file in a second tab.
    return { path: joinRoot(root.rootPath, path), token: null, markdown: "" };
  }
  const segments = path.split("/");
  const fileName = segments[segments.length - 1];
  const folder = await directoryOf(root, segments.slice(0, -1));
  let exists = true;
  try {
    await folder.getFileHandle(fileName);
  } catch (error) {
    if ((error as { name?: unknown } | null)?.name !== "NotFoundError") throw error;
    exists = false;
  }
  if (exists) throw new Error("That file already exists.");
  const handle = await folder.getFileHandle(fileName, { create: true });
  if (typeof handle.createWritable === "function") {
    const stream = await handle.createWritable();
    await stream.write("");
    await stream.close();
  }
  return { path, token: tokenForHandle(handle), markdown: "" };
}

export async function deleteFolderFile(root: WorkspaceRoot, relativePath: string): Promise<void> {
  const path = checkListedPath(relativePath);
  if (onDesktop(root)) {
    await invoke("delete_markdown_file", { root: root.rootPath, relative: path });
    return;
  }
  const segments = path.split("/");
  const fileName = segments[segments.length - 1];
  const folder = await directoryOf(root, segments.slice(0, -1));
  // Fails unless a file is there, so a folder that took the file's name is never removed.
  await folder.getFileHandle(fileName);
  await folder.removeEntry(fileName);
}

/**
 * Browser only: which of the given handle tokens belong to the folder file at that path. A file picked
 * elsewhere may carry the same bare name, so a tab is matched by its handle, never by its name alone.
 */
export async function tokensOfFolderFile(
  root: WorkspaceRoot,
  relativePath: string,
  tokens: readonly string[],
): Promise<string[]> {
  const file = await fileHandleAt(root, checkListedPath(relativePath));
  const matches: string[] = [];
  for (const token of tokens) {
    const handle = fileHandles.get(token) as Partial<FileSystemHandle> | undefined;
    if (typeof handle?.isSameEntry === "function" && (await handle.isSameEntry(file))) matches.push(token);
  }
  return matches;
}

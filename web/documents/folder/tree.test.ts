import { describe, expect, it } from "vitest";
import { buildFileTree, containsFolder, folderPaths, parentOf, type TreeNode } from "./tree";

/** The tree as indented lines, folders marked with a trailing "/". */
function outline(nodes: readonly TreeNode[], depth = 0): string[] {
  return nodes.flatMap((node) => [
    `${"  ".repeat(depth)}${node.name}${node.kind === "folder" ? "/" : ""}`,
    ...outline(node.children, depth + 1),
  ]);
}

describe("buildFileTree", () => {
  it.each([
    {
      name: "folders first, then files, each by name ignoring case",
      paths: ["notes/b.md", "a.md", "notes/A.md", "zeta/x.md", "Readme.MD"],
      tree: ["notes/", "  A.md", "  b.md", "zeta/", "  x.md", "a.md", "Readme.MD"],
    },
    {
      name: "nested folders are made once and ordered at every level",
      paths: ["b/z.md", "b/c/d/e.md", "b/a.md", "b/c/y.md", "a/q.mdx", "top.markdown"],
      tree: ["a/", "  q.mdx", "b/", "  c/", "    d/", "      e.md", "    y.md", "  a.md", "  z.md", "top.markdown"],
    },
    {
      name: "paths that are not plain relative markdown paths are left out",
      paths: ["../x.md", "/x.md", "x.txt", "a//b.md", "./c.md", "sub/", "ok.md"],
      tree: ["ok.md"],
    },
    {
      // On Linux "\\" and ":" are name characters and blanks belong to the name.
      name: "names are shown as listed",
      paths: ["a\\b.md", "x:y.md", " c.md"],
      tree: [" c.md", "a\\b.md", "x:y.md"],
    },
    {
      name: "accents are ignored when ordering",
      paths: ["éb.md", "ea.md", "ec.md"],
      tree: ["ea.md", "éb.md", "ec.md"],
    },
    { name: "an empty listing gives an empty tree", paths: [], tree: [] },
  ])("$name", ({ paths, tree }) => {
    expect(outline(buildFileTree(paths))).toEqual(tree);
  });

  it("keeps names equal at base sensitivity in locale order, whatever the input order", () => {
    const expected = ["a.md", "A.md"].sort((x, y) => x.localeCompare(y));
    expect(buildFileTree(["A.md", "a.md"]).map((n) => n.name)).toEqual(expected);
    expect(buildFileTree(["a.md", "A.md"]).map((n) => n.name)).toEqual(expected);
  });

  it("gives every node its full relative path and files no children", () => {
    const [folder] = buildFileTree(["x/y/z.md"]);
    expect(folder).toMatchObject({ kind: "folder", name: "x", relativePath: "x" });
    const [inner] = folder.children;
    expect(inner).toMatchObject({ kind: "folder", name: "y", relativePath: "x/y" });
    expect(inner.children).toEqual([{ kind: "file", name: "z.md", relativePath: "x/y/z.md", children: [] }]);
  });
});

describe("folder helpers", () => {
  const tree = buildFileTree(["a/b/c.md", "a/d.md", "e/f.md", "g.md"]);

  it("folderPaths lists the top-level folders only", () => {
    expect(folderPaths(tree)).toEqual(["a", "e"]);
  });

  it.each([
    ["a", true],
    ["a/b", true],
    ["e", true],
    ["b", false],
    ["a/d.md", false],
    ["g.md", false],
    ["", false],
  ])("containsFolder(%j) is %s", (path, found) => {
    expect(containsFolder(tree, path)).toBe(found);
  });

  it.each([
    ["a/b/c.md", "a/b"],
    ["c.md", ""],
  ])("parentOf(%j) is %j", (path, parent) => {
    expect(parentOf(path)).toBe(parent);
  });
});

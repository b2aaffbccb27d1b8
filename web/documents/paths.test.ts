import { describe, expect, it } from "vitest";
import {
  GUIDE_PATH,
  baseName,
  dirName,
  isAbsolutePath,
  isListableName,
  isOpenableName,
  joinRoot,
  newFileName,
  normalizeRelativePath,
  pathLabel,
  refusedFileNameMessage,
  relativeToRoot,
  resolveRelativePath,
  stripOpenableExtension,
  visibleName,
} from "./paths";

describe("isAbsolutePath", () => {
  it.each([
    ["/home/a.md", true],
    ["/", true],
    ["C:\\Notes\\a.md", false],
    ["c:/notes/a.md", false],
    ["\\\\server\\share\\a.md", false],
    ["notes/a.md", false],
    ["a.md", false],
    [GUIDE_PATH, false],
    ["", false],
  ])("%j -> %s", (path, expected) => {
    expect(isAbsolutePath(path)).toBe(expected);
  });
});

describe("name patterns", () => {
  it.each([
    ["a.md", true, true],
    ["A.MARKDOWN", true, true],
    ["a.Mdx", true, true],
    ["a.txt", true, false],
    ["a.TXT", true, false],
    ["a.md.bak", false, false],
    ["md", false, false],
    ["a.png", false, false],
    ["x.md/photo.png", false, false],
  ])("%j openable %s, listable %s", (name, openable, listable) => {
    expect(isOpenableName(name)).toBe(openable);
    expect(isListableName(name)).toBe(listable);
  });
});

describe("segments and labels", () => {
  // "\" and ":" are ordinary name characters on Linux.
  it.each([
    ["/home/u/a.md", "a.md", "/home/u"],
    ["/home/u/we\\ird/a\\b.md", "a\\b.md", "/home/u/we\\ird"],
    ["/home/u/x:y.md", "x:y.md", "/home/u"],
    ["/home/u/", "/home/u/", "/home/u"],
    ["C:\\a.md", "C:\\a.md", ""],
    ["a.md", "a.md", ""],
    ["/a.md", "a.md", ""],
    ["", "", ""],
  ])("%j: base %j, dir %j", (path, base, dir) => {
    expect(baseName(path)).toBe(base);
    expect(dirName(path)).toBe(dir);
  });

  it.each([
    ["Notes.MD", "Notes"],
    ["a.md.md", "a.md"],
    ["a.doc", "a.doc"],
    [".md", ""],
  ])("stripOpenableExtension(%j) = %j", (name, expected) => {
    expect(stripOpenableExtension(name)).toBe(expected);
  });

  it("labels paths for the status bar", () => {
    expect([null, "", GUIDE_PATH, "/home/u/a.md", "/home/u/a\nb.md"].map(pathLabel)).toEqual([
      "Not saved",
      "Not saved",
      "Sample note",
      "/home/u/a.md",
      "/home/u/a\u23ceb.md",
    ]);
  });

  // A name with a line break or another control character is told apart from one with a blank.
  it.each([
    ["a b.md", "a b.md"],
    ["a\nb.md", "a\u23ceb.md"],
    ["a\r\nb.md", "a\u23ceb.md"],
    ["a\rb\tc\u007f\u0000.md", "a\u240db\u2409c\u2421\u2400.md"],
    ["\nnotes\n.md", "\u23cenotes\u23ce.md"],
    ["caf\u00e9 \u65e5\u672c.md", "caf\u00e9 \u65e5\u672c.md"],
  ])("visibleName(%j) = %j", (name, shown) => {
    expect(visibleName(name)).toBe(shown);
  });
});

describe("resolveRelativePath", () => {
  it.each([
    ["/home/u/Day/a.md", "../img/x.png", "/home/u/img/x.png"],
    ["/home/u/Day/a.md", "./x.png", "/home/u/Day/x.png"],
    ["/home/u/a.md", "img/x.png", "/home/u/img/x.png"],
    ["/home/u/a.md", "../../../x.png", "/x.png"],
    ["/home/u/a.md", "/etc/x.png", "/etc/x.png"],
    ["/home/u/a.md", "img\\x.png", "/home/u/img\\x.png"],
    ["/home/u/a.md", "C:\\y.png", "/home/u/C:\\y.png"],
    ["/home/we\\ird/a.md", "x.png", "/home/we\\ird/x.png"],
    ["notes/a.md", "img//x.png", "notes/img/x.png"],
  ])("%j + %j = %j", (doc, target, expected) => {
    expect(resolveRelativePath(doc, target)).toBe(expected);
  });
});

describe("normalizeRelativePath", () => {
  it.each<[string, string | null]>([
    ["sub/a.md", "sub/a.md"],
    ["a b/C.md", "a b/C.md"],
    ["sub\\a.md", "sub\\a.md"],
    ["C:a.md", "C:a.md"],
    // A listed name keeps its blanks: trimming would name another file.
    [" a.md", " a.md"],
    ["/a.md", null],
    ["a//b.md", null],
    ["sub/", null],
    ["./a.md", null],
    ["a/../b.md", null],
    ["", null],
    ["a\0.md", null],
  ])("%j -> %j", (input, expected) => {
    expect(normalizeRelativePath(input)).toBe(expected);
  });
});

describe("newFileName", () => {
  it.each<[string, string | null]>([
    ["Ideas", "Ideas.md"],
    ["Ideas.MD", "Ideas.MD"],
    ["idea.mdx", "idea.mdx"],
    ["a\\b", "a\\b.md"],
    ["x:y.md", "x:y.md"],
    ["notes.txt", null],
    [".env", null],
    ["notes.", "notes..md"],
    ["a/b", null],
    ["  Read me  ", "Read me.md"],
    ["", null],
    [".", null],
    ["..", null],
    ["two\nlines", null],
    ["tab\there.md", null],
  ])("%j -> %j", (input, expected) => {
    expect(newFileName(input)).toBe(expected);
  });

  it.each([
    ["two\nlines", "A file name cannot contain a line break or a tab."],
    ["cr\r.md", "A file name cannot contain a line break or a tab."],
    ["tab\there", "A file name cannot contain a line break or a tab."],
    ["notes.txt", "Name the file, or end it with .md."],
    ["   ", "Name the file, or end it with .md."],
  ])("refuses %j with %j", (input, message) => {
    expect(refusedFileNameMessage(input)).toBe(message);
  });
});

describe("joinRoot and relativeToRoot", () => {
  it.each([
    ["/home/u", "sub/a.md", "/home/u/sub/a.md"],
    ["/home/u//", "a.md", "/home/u/a.md"],
    ["/home/u/we\\ird", "x.md", "/home/u/we\\ird/x.md"],
    ["/home/u", "a\\b.md", "/home/u/a\\b.md"],
    ["/", "a.md", "/a.md"],
  ])("joinRoot(%j, %j) = %j", (root, rel, expected) => {
    expect(joinRoot(root, rel)).toBe(expected);
  });

  it("refuses a path that leaves the folder", () => {
    expect(() => joinRoot("/home/u", "../a.md")).toThrow("That file is outside the open folder.");
  });

  it.each<[string, string, string | null]>([
    ["/home/u/Notes", "/home/u/Notes/Sub/A.md", "Sub/A.md"],
    ["/home/u/Notes", "/home/u/Notes", ""],
    ["/home/u/Notes/", "/home/u/Notes", ""],
    ["/home/u/we\\ird", "/home/u/we\\ird/x:y.md", "x:y.md"],
    // Another folder: names differing in case, or only in a trailing "\\".
    ["/home/u/Notes", "/home/u/notes/a.md", null],
    ["/home/u/Notes", "/home/u/Notes\\a.md", null],
    ["/home/u/Notes", "/home/u/Notes2/a.md", null],
    ["/home/u", "/home/u/a/../b.md", null],
    ["/", "/a.md", "a.md"],
  ])("relativeToRoot(%j, %j) = %j", (root, path, expected) => {
    expect(relativeToRoot(root, path)).toBe(expected);
  });
});

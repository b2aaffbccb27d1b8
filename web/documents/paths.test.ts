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
  relativeToRoot,
  resolveRelativePath,
  stripOpenableExtension,
} from "./paths";

describe("isAbsolutePath", () => {
  it.each([
    ["C:\\Notes\\a.md", true],
    ["c:/notes/a.md", true],
    ["\\\\server\\share\\a.md", true],
    ["/home/a.md", true],
    ["C:a.md", false],
    ["C:", false],
    ["\\Notes\\a.md", false],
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
    ["C:\\x.md\\photo.png", false, false],
  ])("%j openable %s, listable %s", (name, openable, listable) => {
    expect(isOpenableName(name)).toBe(openable);
    expect(isListableName(name)).toBe(listable);
  });
});

describe("segments and labels", () => {
  it.each([
    ["C:\\Notes\\a.md", "a.md", "C:\\Notes"],
    ["C:\\Notes\\", "C:\\Notes\\", "C:\\Notes"],
    ["a.md", "a.md", ""],
    ["C:\\a.md", "a.md", "C:"],
    ["/a.md", "a.md", ""],
    ["/home/u/a.md", "a.md", "/home/u"],
    ["mixed/dir\\b.md", "b.md", "mixed/dir"],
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
    expect([null, "", GUIDE_PATH, "C:\\a.md"].map(pathLabel)).toEqual(["Not saved", "Not saved", "Sample note", "C:\\a.md"]);
  });
});

describe("resolveRelativePath", () => {
  it.each([
    ["C:\\Notes\\Day\\a.md", "../img/x.png", "C:\\Notes\\img\\x.png"],
    ["C:\\Notes\\Day\\a.md", "./x.png", "C:\\Notes\\Day\\x.png"],
    ["C:\\Notes\\Day\\a.md", "D:\\y.png", "D:\\y.png"],
    ["C:\\Notes\\Day\\a.md", "../../../../x.png", "C:\\x.png"],
    ["C:\\a.md", "../..", "C:"],
    ["/home/u/a.md", "img/x.png", "/home/u/img/x.png"],
    ["/home/u/a.md", "../../../x.png", "/x.png"],
    ["/home/u/a.md", "/etc/x.png", "/etc/x.png"],
    ["notes/a.md", "img//x.png", "notes/img/x.png"],
  ])("%j + %j = %j", (doc, target, expected) => {
    expect(resolveRelativePath(doc, target)).toBe(expected);
  });
});

describe("normalizeRelativePath", () => {
  it.each<[string, string | null]>([
    [" sub\\a.md ", "sub/a.md"],
    ["a b/C.md", "a b/C.md"],
    ["\u00a0a.md\ufeff", "a.md"],
    ["/a.md", null],
    ["C:a.md", null],
    ["a//b.md", null],
    ["sub/", null],
    ["./a.md", null],
    ["a/../b.md", null],
    ["", null],
    ["   ", null],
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
    ["notes.txt", null],
    [".env", null],
    ["notes.", "notes..md"],
    ["a/b", null],
    ["a\\b", null],
    ["  Read me  ", "Read me.md"],
    ["", null],
    [".", null],
    ["..", null],
  ])("%j -> %j", (input, expected) => {
    expect(newFileName(input)).toBe(expected);
  });
});

describe("joinRoot and relativeToRoot", () => {
  it.each([
    ["C:\\Notes\\", "sub/a.md", "C:\\Notes\\sub\\a.md"],
    ["/home/u", "sub\\a.md", "/home/u/sub/a.md"],
    ["/home/u//", "a.md", "/home/u/a.md"],
  ])("joinRoot(%j, %j) = %j", (root, rel, expected) => {
    expect(joinRoot(root, rel)).toBe(expected);
  });

  it("refuses a path that leaves the folder", () => {
    expect(() => joinRoot("/home/u", "../a.md")).toThrow("That file is outside the open folder.");
  });

  it.each<[string, string, string | null]>([
    ["C:\\Notes", "c:\\notes\\Sub\\A.md", "Sub/A.md"],
    ["C:\\Notes", "C:\\Notes", ""],
    ["C:\\Notes\\", "c:\\NOTES", ""],
    ["C:\\Notes", "C:\\Notes2\\a.md", null],
    ["C:\\Notes", "C:\\Notes\\", null],
    ["/home/u", "/home/u/a/../b.md", null],
    ["/home/i̇", "/home/İ/x.md", "x.md"],
  ])("relativeToRoot(%j, %j) = %j", (root, path, expected) => {
    expect(relativeToRoot(root, path)).toBe(expected);
  });
});

import { describe, expect, it } from "vitest";
import { sourceWordOffsets, wordAround } from "./spellSweep";

describe("the word a right click selects", () => {
  it.each<[string, number, string | null]>([
    ["say wrold now", 4, "wrold"],
    ["say wrold now", 6, "wrold"],
    ["say wrold now", 9, "wrold"],
    ["don't go", 2, "don't"],
    ["café au", 1, "café"],
    ["in 2024 then", 5, null],
    ["a  b", 2, null],
    ["", 0, null],
  ])("%j at %i: %j", (text, offset, word) => {
    const found = wordAround(text, offset);
    expect(found && text.slice(found[0], found[1])).toBe(word);
  });
});

// The words of a Markdown source that the sweep visits: prose only, on the lines and columns given.
describe("the prose words of a source", () => {
  const words = (text: string, first = 0, last = 1000, columns = 1000) =>
    sourceWordOffsets(text, first, last, columns).map((at) => /^\p{L}[\p{L}\p{M}\p{N}'’]*/u.exec(text.slice(at))![0]);

  it.each<[string, string, string[]]>([
    ["prose, numbers left out", "Met 12 times in 2024, 3rd of them.", ["Met", "times", "in", "rd", "of", "them"]],
    ["inline code and math", "Use `cde wrold` and $\\pi r^2$ here", ["Use", "and", "here"]],
    ["a link's target and an address", "See [the site](http://exmple.org/pth) or <b>x</b> mail a@b.org ok", ["See", "the", "site", "or", "x", "mail", "ok"]],
    ["a fenced block", "Top\n```js\nconst wrold\n```\nBottom", ["Top", "Bottom"]],
    ["a longer fence holds a shorter one", "A\n````\n```\nin\n```\n````\nB", ["A", "B"]],
    ["a math block", "A\n$$\nx + wrold\n$$\nB", ["A", "B"]],
    ["an indented code line", "A\n\n    cde wrold\nB", ["A", "B"]],
    ["front matter", "---\ntitle: Hlo\n---\nBody", ["Body"]],
    ["a rule first, not front matter", "---\nChapter one\n\n---\nBody", ["Chapter", "one", "Body"]],
  ])("%s", (_name, text, expected) => {
    expect(words(text)).toEqual(expected);
  });

  it("keeps to the lines and columns in view, fences counted from the top", () => {
    const text = "one two\n```\nthree\n```\nfour five six\nseven";
    expect(words(text, 4, 4, 9)).toEqual(["four", "five"]);
    expect(words(text, 2, 3)).toEqual([]);
  });
});

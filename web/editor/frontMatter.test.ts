import { describe, expect, it } from "vitest";
import { splitFrontMatter } from "./frontMatter";

describe("splitFrontMatter", () => {
  it.each([
    ["---\ntitle: a\n---\n\n# A\n", "---\ntitle: a\n---\n", "\n# A\n"],
    ["---\r\ntitle: a\r\n...\r\nText\r\n", "---\r\ntitle: a\r\n...\r\n", "Text\r\n"],
    ["---\n---\nText\n", "---\n---\n", "Text\n"],
    ["---\ntitle: a\n---", "---\ntitle: a\n---", ""],
    // what generators read: comments, quoted keys, lists, nested and folded values, blank lines inside
    [
      '---\n# made by hand\n"my key": 1\ntags:\n  - a\n- b\nnote: >\n  folded\n\n  on\nempty:\n---\nText\n',
      '---\n# made by hand\n"my key": 1\ntags:\n  - a\n- b\nnote: >\n  folded\n\n  on\nempty:\n---\n',
      "Text\n",
    ],
  ])("%j is %j then %j", (text, head, body) => {
    expect(splitFrontMatter(text)).toEqual({ head, body });
  });

  it.each([
    // not at the very start, never closed, or a rule with text on its line
    "\n---\ntitle: a\n---\n",
    "---\ntitle: a\n",
    "--- x\ntitle: a\n---\n",
    "----\na\n----\n",
    // a document that opens with a rule: a heading, a paragraph, a later rule
    "---\n# Chapter one\n\nThe first part, which must show.\n\n---\n\nThe second part.\n",
    "---\n# Chapter one\nThe first part.\n---\n",
    // a blank line right after the opening, headings alone, a list item's text wrapped unindented
    "---\n\ntitle: a\n---\n",
    "---\n# One\n## Two\n---\n",
    "---\n- an item\nwrapped text\n---\n",
    "---\nhttp://example.com\n---\n",
  ])("%j is all Markdown", (text) => {
    expect(splitFrontMatter(text)).toEqual({ head: "", body: text });
  });
});

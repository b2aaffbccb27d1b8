import { describe, expect, it } from "vitest";
import { frontMatterKeys, shownInFormattedView, splitShown } from "./frontMatterNote";

describe("what the formatted view shows of a text with front matter", () => {
  it.each([
    ["blank lines after the front matter are kept aside with it", "---\na: 1\n---\n\n\n# T\n", "---\na: 1\n---\n\n\n", "# T\n"],
    ["CR LF blank lines too", "---\r\na: 1\r\n---\r\n\r\nText\r\n", "---\r\na: 1\r\n---\r\n\r\n", "Text\r\n"],
    ["no front matter: blank lines at the start are the text's own", "\n\nText\n", "", "\n\nText\n"],
  ])("%s", (_, text, head, body) => {
    expect(splitShown(text)).toEqual({ head, body });
    expect(head + body).toBe(text);
  });

  it("leaves out the byte-order mark and the front matter, for the word count", () => {
    expect(shownInFormattedView("\uFEFF---\ntitle: Many words in here\n---\nTwo words\n")).toBe("Two words\n");
  });
});

describe("the front matter's keys", () => {
  it.each([
    ["top-level keys in order, nested ones and list items left out", "---\ntitle: A: B\ntags:\n  - x\n  nested: 1\ndate: 2024\n---\n", ["title", "tags", "date"]],
    ["comments and repeated keys", "---\n# note: no\nkey: 1\nkey: 2\n---\n", ["key"]],
    ["none", "---\n---\n", []],
  ])("%s", (_, head, keys) => {
    expect(frontMatterKeys(head)).toEqual(keys);
  });
});

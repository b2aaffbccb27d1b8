import { describe, expect, it } from "vitest";
import { splitFrontMatter } from "./frontMatter";

describe("splitFrontMatter", () => {
  it.each([
    ["---\ntitle: a\n---\n\n# A\n", "---\ntitle: a\n---\n", "\n# A\n"],
    ["---\r\ntitle: a\r\n...\r\nText\r\n", "---\r\ntitle: a\r\n...\r\n", "Text\r\n"],
    ["---\n---\nText\n", "---\n---\n", "Text\n"],
    ["---\ntitle: a\n---", "---\ntitle: a\n---", ""],
    // not at the very start, never closed, or a rule with text on its line: no front matter
    ["\n---\ntitle: a\n---\n", "", "\n---\ntitle: a\n---\n"],
    ["---\ntitle: a\n", "", "---\ntitle: a\n"],
    ["--- x\ntitle: a\n---\n", "", "--- x\ntitle: a\n---\n"],
    ["----\na\n----\n", "", "----\na\n----\n"],
  ])("%j is %j then %j", (text, head, body) => {
    expect(splitFrontMatter(text)).toEqual({ head, body });
  });
});

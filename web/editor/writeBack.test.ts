import { describe, expect, it } from "vitest";
import { documentText, dropTrailingEmptyLines } from "./writeBack";

describe("write-back text", () => {
  it.each([
    ["* item\n\n\n", "* item\n"],
    ["A\n\n<br />\n\n\n", "A\n"],
    ["```\nx\n```\n\n", "```\nx\n```\n"],
    ["A\n", "A\n"],
    ["A", "A"],
    ["\n", ""],
    ["<br />\n\n", ""],
    ["", ""],
    ["<br />\n\nA\n", "<br />\n\nA\n"],
  ])("dropTrailingEmptyLines(%j) is %j", (input, expected) => {
    expect(dropTrailingEmptyLines(input)).toBe(expected);
  });

  it("gives a CR LF document CR LF back and keeps LF documents LF", () => {
    expect(documentText("A\n\n<br />\n\nB\n\n", "\r\n")).toBe("A\r\n\r\nB\r\n");
    expect(documentText("A\n\n<br />\n\nB\n\n", "\n")).toBe("A\n\nB\n");
  });
});

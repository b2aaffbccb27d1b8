import { describe, expect, it } from "vitest";
import { CODE_CHECK_LIMIT, mayHoldCodeBlock } from "./codeBlockText";

describe("whether a start text may hold a code block", () => {
  it.each([
    // may hold one
    ["a backtick fence", "Text\n\n```js\nlet a;\n```\n", true],
    ["a tilde fence", "~~~\ncode\n~~~\n", true],
    ["a fence in a list item", "- item\n\n  ```\n  code\n  ```\n", true],
    ["a math block", "Sum:\n\n$$\nx^2\n$$\n", true],
    ["a diagram fence", "```mermaid\nflowchart LR\n```\n", true],
    ["an indented block at the start", "    code\n", true],
    ["an indented block after a blank line", "Text\n\n    code\n", true],
    ["a tab-indented block", "Text\n\n\tcode\n", true],
    ["an indented block in a quote", "> Text\n>\n>     code\n", true],
    ["an indented block after CRLF lines", "Text\r\n\r\n    code\r\n", true],
    ["a long text without code", "word ".repeat(CODE_CHECK_LIMIT / 5 + 1), true],
    // holds none
    ["an empty text", "", false],
    ["prose with inline code", "# Notes\n\nPlain *text* with `code` and $x$.\n", false],
    ["a nested list", "- one\n    - two\n        - three\n", false],
    ["a paragraph's indented next line", "Text\n    more text\n", false],
    ["indented blank lines", "Text\n\n    \n\nMore\n", false],
    ["a line of many quote markers", `${"> ".repeat(64)}deep\n`, false],
    ["a line of many list markers", `${"- ".repeat(64)}deep\n`, false],
    ["a text just at the limit", "a".repeat(CODE_CHECK_LIMIT), false],
  ])("%s: %s", (_name, text, expected) => {
    expect(mayHoldCodeBlock(text)).toBe(expected);
  });
});

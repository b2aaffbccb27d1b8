import { describe, expect, it } from "vitest";
import { nestsTooDeep } from "./nesting";

const list = (levels: number, step = "  ") => Array.from({ length: levels }, (_, i) => `${step.repeat(i)}- item ${i}`).join("\n");

describe("nesting depth", () => {
  it.each([
    { name: "quotes beyond the limit", text: `text\n\n${"> ".repeat(101)}deep\n`, deep: true },
    { name: "quotes without blanks", text: `${">".repeat(101)} deep`, deep: true },
    { name: "quotes at the limit", text: `${"> ".repeat(100)}deep`, deep: false },
    { name: "list markers on one line", text: `${"- ".repeat(101)}deep`, deep: true },
    { name: "ordered markers on one line", text: `${"1. ".repeat(101)}deep`, deep: true },
    { name: "a list nested by indentation", text: list(102), deep: true },
    { name: "a list nested by tabs", text: list(102, "\t"), deep: true },
    { name: "an ordinary nested list", text: list(12), deep: false },
    { name: "a long paragraph line", text: `${"word ".repeat(5000)}\n`, deep: false },
    { name: "a rule of dashes and blanks", text: "- - - - - - - -\n", deep: false },
    { name: "open brackets beyond the limit", text: `# Title\n\n${"[".repeat(50_000)}\n`, deep: true },
    { name: "brackets closed as they go", text: `${"[a] ".repeat(1000)}\n`, deep: false },
    { name: "brackets nested to the limit", text: `${"[".repeat(100)}x${"]".repeat(100)}`, deep: false },
    { name: "CR LF lines", text: `a\r\n${"> ".repeat(101)}deep\r\n`, deep: true },
  ])("$name", ({ text, deep }) => {
    expect(nestsTooDeep(text)).toBe(deep);
  });
});

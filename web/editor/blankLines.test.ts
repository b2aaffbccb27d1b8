import { describe, expect, it } from "vitest";
import {
  blankGapText,
  fenceOpening,
  findBlankGaps,
  fromEditorMarkdown,
  isFenceClose,
  safePieceStarts,
  splitLines,
  toEditorMarkdown,
} from "./blankLines";

// "⏎" stands for a line end; each case runs once with LF and once with CR LF.
const lf = (s: string) => s.replaceAll("⏎", "\n");
const crlf = (s: string) => s.replaceAll("⏎", "\r\n");

// document, kit input, kit output, document after the round trip
const table: [string, string, string, string][] = [
  ["A⏎⏎B", "A⏎⏎<br />⏎⏎B", "A⏎⏎<br />⏎⏎B⏎", "A⏎⏎B⏎"],
  ["A⏎⏎⏎B", "A⏎⏎<br />⏎⏎<br />⏎⏎B", "A⏎⏎<br />⏎⏎<br />⏎⏎B⏎", "A⏎⏎⏎B⏎"],
  ["⏎⏎A", "<br />⏎⏎<br />⏎⏎A", "<br />⏎⏎<br />⏎⏎A⏎", "⏎⏎A⏎"],
  ["# H⏎A", "# H⏎A", "# H⏎⏎A⏎", "# H⏎⏎A⏎"],
  ["A⏎<br>⏎B", "A⏎⏎<br />⏎⏎B", "A⏎⏎<br />⏎⏎B⏎", "A⏎⏎B⏎"],
  ["A⏎⏎⏎", "A⏎⏎⏎", "A⏎", "A⏎"],
  // code holding a shorter fence line keeps its empty lines as they are, both ways
  ["````⏎```⏎⏎⏎x⏎````⏎⏎B", "````⏎```⏎⏎⏎x⏎````⏎⏎<br />⏎⏎B", "````⏎```⏎⏎⏎x⏎````⏎⏎<br />⏎⏎B⏎", "````⏎```⏎⏎⏎x⏎````⏎⏎B⏎"],
];

describe("blank-line passes", () => {
  for (const [name, nl] of [
    ["LF", lf],
    ["CR LF", crlf],
  ] as const) {
    it.each(table)(`%j round-trips through the kit (${name})`, (doc, kitIn, kitOut, back) => {
      expect(toEditorMarkdown(nl(doc))).toBe(nl(kitIn));
      expect(fromEditorMarkdown(nl(kitOut))).toBe(nl(back));
    });
  }

  it.each([
    // fenced code is copied untouched, blank and break lines included
    ["```⏎a⏎⏎⏎<br />⏎```⏎⏎<br />⏎", "```⏎a⏎⏎⏎<br />⏎```⏎⏎"],
    // an unclosed fence runs to the end
    ["~~~⏎<br>⏎⏎⏎x", "~~~⏎<br>⏎⏎⏎x"],
    // four backticks close a fence opened with three; a tilde run does not
    ["```⏎~~~⏎<br>⏎````⏎<br>⏎x", "```⏎~~~⏎<br>⏎````⏎⏎x"],
    // a shorter run inside a longer fence is code, not its end
    ["````⏎```⏎<br>⏎⏎⏎````⏎<br>⏎x", "````⏎```⏎<br>⏎⏎⏎````⏎⏎x"],
    // a fence opening line may carry any text after the run
    ["```js title⏎⏎⏎```", "```js title⏎⏎⏎```"],
    // white-space-only lines become empty lines; several blank lines stay several
    ["A⏎   ⏎\t⏎B", "A⏎⏎⏎B"],
    // break lines win over the blank lines around them
    ["A⏎⏎<br />⏎⏎<BR/>⏎⏎B", "A⏎⏎⏎B"],
    // a break line with white space around it is ordinary text
    ["- a⏎  <br />⏎<br /> ⏎", "- a⏎  <br />⏎<br /> ⏎"],
    // a no-break space is text, not white space: "&nbsp;" spacer paragraphs survive
    ["A⏎⏎\u00a0⏎⏎B", "A⏎⏎\u00a0⏎⏎B"],
    // a lone CR is no line end
    ["a\rb⏎", "a\rb⏎"],
    ["", ""],
    ["<br />⏎", "⏎"],
    ["<br />", ""],
    ["⏎", "⏎"],
  ])("fromEditorMarkdown %j", (input, expected) => {
    expect(fromEditorMarkdown(lf(input))).toBe(lf(expected));
    expect(fromEditorMarkdown(crlf(input))).toBe(crlf(expected));
  });

  it("takes CR LF for every line end once the text holds one", () => {
    expect(fromEditorMarkdown("a\nb\r\n\nc\n")).toBe("a\r\nb\r\n\r\nc\r\n");
    expect(toEditorMarkdown("a\n\nb\r\n")).toBe("a\r\n\r\n<br />\r\n\r\nb\r\n");
  });

  it.each([
    // white space only: no blocks, no break lines
    [" ⏎⏎ \t⏎", "⏎⏎⏎"],
    // a line holding only spaces between paragraphs is one empty paragraph
    ["A⏎   ⏎B", "A⏎⏎<br />⏎⏎B"],
    // blocks after an empty line keep their indentation, which the lines after the first rely on
    ["A⏎⏎   # H", "A⏎⏎<br />⏎⏎   # H"],
    ["A⏎⏎  * a⏎  * b", "A⏎⏎<br />⏎⏎  * a⏎  * b"],
    ["A⏎⏎  ```sh⏎  x⏎  ```", "A⏎⏎<br />⏎⏎  ```sh⏎  x⏎  ```"],
    ["⏎⏎ > q⏎ > r", "<br />⏎⏎<br />⏎⏎ > q⏎ > r"],
    ["A⏎⏎⏎    code", "A⏎⏎<br />⏎⏎<br />⏎⏎    code"],
    // a blank line inside indented code keeps the spaces past the indentation, which are code
    ["    a⏎      ⏎      b", "    a⏎      ⏎      b"],
    // fences stay untouched, gaps around them still count
    ["```⏎x⏎⏎⏎y⏎```⏎⏎⏎B", "```⏎x⏎⏎⏎y⏎```⏎⏎<br />⏎⏎<br />⏎⏎B"],
    // a break line directly under a paragraph ends it
    ["A⏎<br />⏎⏎⏎B", "A⏎⏎<br />⏎⏎B"],
    // blank lines inside a list are no gaps between top-level blocks
    ["- a⏎⏎- b⏎⏎⏎C", "- a⏎⏎- b⏎⏎<br />⏎⏎<br />⏎⏎C"],
    ["$$⏎x⏎$$⏎⏎⏎A", "$$⏎x⏎$$⏎⏎<br />⏎⏎<br />⏎⏎A"],
    ["| a |⏎| - |⏎| b |⏎⏎⏎A", "| a |⏎| - |⏎| b |⏎⏎<br />⏎⏎<br />⏎⏎A"],
  ])("toEditorMarkdown %j", (input, expected) => {
    expect(toEditorMarkdown(lf(input))).toBe(lf(expected));
    expect(toEditorMarkdown(crlf(input))).toBe(crlf(expected));
  });

  it("finds the leading stretch and the gaps between blocks, none after the last", () => {
    expect(findBlankGaps("\n \nA\n\n\nB\n\n\n")).toEqual([
      { from: 0, to: 3, blanks: 2, leading: true },
      { from: 4, to: 7, blanks: 2, leading: false },
    ]);
    expect(blankGapText(2, "\n", true)).toBe("<br />\n\n<br />\n\n");
    expect(blankGapText(1, "\r\n", false)).toBe("\r\n\r\n<br />\r\n\r\n");
  });

  it("splits lines and recognises fences", () => {
    expect(splitLines("a\r\nb\n")).toEqual({ lines: ["a", "b"], trailing: true, newline: "\r\n" });
    expect(splitLines("\n")).toEqual({ lines: [], trailing: true, newline: "\n" });
    expect([fenceOpening("  ````js"), fenceOpening("~~~"), fenceOpening("``x"), fenceOpening(""), fenceOpening("```a`b"), fenceOpening("~~~a`b")]).toEqual([
      "````",
      "~~~",
      null,
      null,
      null,
      "~~~",
    ]);
    expect([isFenceClose(" ```` ", "```"), isFenceClose("```", "~~~"), isFenceClose("``` x", "```"), isFenceClose("```", "````")]).toEqual([
      true,
      false,
      false,
      false,
    ]);
  });
});

describe("block positions of a long text, parsed in pieces", () => {
  const whole = (text: string) => findBlankGaps(text, Number.POSITIVE_INFINITY);
  // With a limit of 1 every safe heading starts a piece of its own.
  const pieces = (text: string) => findBlankGaps(text, 1);

  it.each([
    ["fence", "A\n\n```\nx\n\n# not a heading\n\n\ny\n```\n\n\n# H\n\nB\n"],
    ["longer fence holding a shorter one", "````\n```\n\n# in\n\n\n````\n\n\n# H\n"],
    ["tilde fence closed by backticks only later", "~~~\n\n# in\n```\n\n# still in\n~~~\n\n\n# H\n"],
    ["math", "$$\na\n\n# in math\n\n$$\n\n\n# H\n\nB\n"],
    ["one-line math", "$$x$$\n\n\n# H\n\nB\n"],
    ["comment", "<!--\n\n# in comment\n\n-->\n\n\n# H\n"],
    ["one-line comment", "<!-- pagebreak -->\n\n\n# H\n\nB\n"],
    ["script", "<script>\n\n# in script\n\n</script>\n\n\n# H\n"],
    ["list before a heading", "- a\n\n  b\n\n\n# H\n- c\n\n\n\n## I\n"],
    ["no blank line before", "para\n# H\n\n\n# I\n"],
    ["indented heading is no cut", "A\n\n   # H\n\n\n# I\n"],
    ["CR LF", "A\r\n\r\n# H\r\n\r\n\r\n```\r\n\r\n# x\r\n```\r\n\r\n\r\n# I\r\n"],
  ])("%s: same gaps as one parse", (_name, text) => {
    expect(pieces(text)).toEqual(whole(text));
  });

  it("cuts only at headings outside fences, math and raw HTML", () => {
    const text = "A\n\n# H\n\n```\n\n# x\n```\n\n$$\n\n# y\n$$\n\n<!--\n\n# z\n-->\n\n# I\n";
    const cuts = safePieceStarts(text).map((at) => text.slice(at, at + 3));
    expect(cuts).toEqual(["A\n\n", "# H", "# I"]);
  });

  it("finds the same gaps in the corpus and in a generated long document", async () => {
    const { readdirSync, readFileSync } = await import("node:fs");
    const dir = `${process.cwd()}/web/editor/__corpus__/`;
    const texts = readdirSync(dir)
      .filter((f) => f.endsWith(".md"))
      .map((f) => readFileSync(dir + f, "utf8"));
    // @ts-expect-error plain JavaScript module
    const { generateDocument } = await import("../../bench/editor/generate.mjs");
    texts.push(generateDocument(30_000).replaceAll("\n\n## ", "\n\n\n## "));
    for (const text of texts.map(fromEditorMarkdown)) expect(pieces(text)).toEqual(whole(text));
  });
});

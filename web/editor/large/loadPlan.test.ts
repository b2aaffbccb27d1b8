import { describe, expect, it } from "vitest";
import { blockParser, toEditorMarkdown } from "../blankLines";
import { pieceKitText, planLoading, withRest } from "./loadPlan";
// @ts-expect-error plain JavaScript module shared with the benchmark
import { generateDocument } from "../../../bench/large-docs/generate.mjs";

type Tree = { children: unknown[] };

// The top-level blocks a text gives, without their positions.
function blocks(text: string): unknown[] {
  const strip = (node: unknown): unknown => {
    if (Array.isArray(node)) return node.map(strip);
    if (node && typeof node === "object") {
      const out: Record<string, unknown> = {};
      for (const [k, v] of Object.entries(node)) if (k !== "position") out[k] = strip(v);
      return out;
    }
    return node;
  };
  return strip((blockParser.parse(text) as Tree).children) as unknown[];
}

function piecewise(text: string): { count: number; blocks: unknown[] } {
  const plan = planLoading(text, 10, 10);
  const all = [...blocks(plan.first)];
  for (const piece of plan.rest) all.push(...blocks(pieceKitText(piece)));
  return { count: plan.rest.length + 1, blocks: all };
}

const section = (n: number, extra: string) => `# Part ${n}\n\nSome text of part ${n}.\n\n${extra}\n\n`;

describe("planLoading", () => {
  it.each([
    ["plain sections", [1, 2, 3, 4].map((n) => section(n, "- a\n- b")).join(""), 4],
    ["several empty lines before a heading", "Intro text here.\n\n\n\n# One\n\nText one is here.\n\n\n# Two\n\nText\n", 3],
    ["break lines and white space before a heading", "Intro text here.\n<br>\n  \n\n# One\n\nText one here.\n\n<br />\n\n# Two\n\nEnd\n", 3],
    // a shorter run inside a longer fence does not close it
    ["a heading inside a longer fence", "Intro text here.\n\n````\n```\n\n# inside\n\n````\n\n# Out\n\nText after the fence.\n", 2],
    ["a heading inside math and a comment", "Intro text here.\n\n$$\nx\n\n# in math\n$$\n\n<!--\n\n# in comment\n-->\n\n# Out\n\nText\n", 2],
    // beyond the first lines that the first cut is looked for in
    ["a first heading far into the text", "Intro ".repeat(30) + "\n\n# One\n\nText one is here.\n\n# Two\n\nEnd\n", 3],
    ["CR LF line ends", "Intro text here.\r\n\r\n\r\n# One\r\n\r\nText one is here.\r\n\r\n# Two\r\n\r\nEnd\r\n", 3],
  ])("cuts %s only where the blocks stay the same", (_name, text, pieces) => {
    const result = piecewise(text);
    expect(result.count).toBe(pieces);
    expect(result.blocks).toEqual(blocks(toEditorMarkdown(text)));
  });

  it.each([
    ["a short text", "# A\n\ntext\n\n# B\n\ntext\n", 16 * 1024],
    ["a text with reference definitions", section(1, "[a]: https://example.com/").repeat(20), 40],
    ["a text with footnote definitions", section(1, "[^1]: A note.").repeat(20), 40],
  ])("reads %s whole", (_name, text, size) => {
    const plan = planLoading(text, size, size);
    expect(plan.rest).toEqual([]);
    expect(plan.first).toBe(toEditorMarkdown(text));
  });
});

describe("cutting a stretch at a time", () => {
  // Fences, math and comments that hold heading lines, and cuts close together.
  const tricky = Array.from({ length: 40 }, (_, n) =>
    section(n, n % 3 === 0 ? "````\n```\n\n# in fence\n````" : n % 3 === 1 ? "$$\nx\n\n# in math\n$$" : "<!--\n\n# in comment\n-->"),
  ).join("\n\n\n");
  it.each([
    ["a generated document", generateDocument(60_000) as string, 2048, 4096],
    ["fences, math and comments around headings", tricky, 40, 60],
    ["the same with CR LF line ends", tricky.replaceAll("\n", "\r\n"), 40, 60],
    // No line end within a stretch: the stretch grows until it holds a cut.
    ["one long line", "Intro text here.\n\n# A\n\n" + "word ".repeat(400) + "\n\n" + section(1, "text").repeat(200), 10, 100],
  ])("gives %s the pieces of one cut, and the unread text from any piece", (_name, text, pieceSize, stretch) => {
    const whole = planLoading(text, pieceSize, pieceSize, Infinity).rest;
    const plan = planLoading(text, pieceSize, pieceSize, stretch);
    const joined = (from: number) => whole.slice(from).map((p) => p.text).join("");
    let calls = 0;
    while (!plan.allCut) {
      const cutBefore = plan.cut.length;
      const added = plan.cutSome();
      calls++;
      expect(added.length).toBeGreaterThan(0);
      expect(plan.cut.slice(cutBefore)).toEqual(added);
      // From a piece not cut yet, the unread text is the whole rest from there on.
      expect(plan.restFrom(plan.cut.length)).toEqual(plan.allCut ? null : { text: joined(plan.cut.length), blanks: whole[plan.cut.length]!.blanks });
    }
    expect(calls).toBeGreaterThan(1);
    expect(plan.cut).toEqual(whole);
    for (const i of [0, 1, whole.length - 1]) expect(plan.restFrom(i)).toEqual({ text: joined(i), blanks: whole[i]!.blanks });
  });
});

describe("withRest", () => {
  it.each([
    ["A\n", { text: "# H\n", blanks: 1 }, "\n", "A\n\n# H\n"],
    ["A\n\n\n", { text: "# H\n", blanks: 2 }, "\n", "A\n\n\n# H\n"],
    ["A\r\n", { text: "# H\r\n", blanks: 1 }, "\r\n", "A\r\n\r\n# H\r\n"],
    ["", { text: "# H\n", blanks: 3 }, "\n", "# H\n"],
  ] as const)("%j then %j", (editorText, rest, newline, expected) => {
    expect(withRest(editorText, rest, newline)).toBe(expected);
  });
});

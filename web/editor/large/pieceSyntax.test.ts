// A piece read as a worker reads it (syntax tree and the restated passes, handed over as a copy)
// and built into nodes here gives the very document the kit's own reader gives, in the program's
// real editor kit.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { readFileSync, readdirSync } from "node:fs";
import type { Crepe } from "@milkdown/crepe";
import { parserCtx, remarkPluginsCtx, schemaCtx } from "@milkdown/kit/core";
import type { Node, Schema } from "@milkdown/kit/prose/model";
import type { MarkdownNode } from "@milkdown/kit/transformer";
import { createTestKit } from "./testing/testKit";
import { pieceKitText, type Piece } from "./loadPlan";
import { pieceNodes } from "./pieceNodes";
import { READER_PLUGIN_COUNT, readPiece } from "./pieceSyntax";
// @ts-expect-error plain JavaScript module shared with the benchmark
import { generateDocument } from "../../../bench/large-docs/generate.mjs";

let crepe: Crepe;
let schema: Schema;
let kitParse: (markdown: string) => Node;
let kitPlugins: number;

beforeAll(async () => {
  crepe = await createTestKit();
  crepe.editor.action((ctx) => {
    schema = ctx.get(schemaCtx);
    kitParse = ctx.get(parserCtx);
    kitPlugins = ctx.get(remarkPluginsCtx).length;
  });
});
afterAll(() => crepe?.destroy());

// The piece as a worker reads it, against the kit reading the piece's text for the kit.
function expectKitReading(piece: Piece): void {
  const read = structuredClone(readPiece(piece));
  const kitText = pieceKitText(piece);
  expect(read.text).toBe(kitText);
  expect(pieceNodes(schema, read.tree as MarkdownNode).toJSON()).toEqual(kitParse(kitText).toJSON());
}

describe("a piece read off the main thread", () => {
  it("meets the kit's reader plugins one for one", () => {
    expect(READER_PLUGIN_COUNT).toBe(kitPlugins);
  });

  // Each text exercises one of the reader's passes, or a syntax extension.
  it.each([
    ["ordered list labels from its start", "3. three\n4. four\n\n1) one\n"],
    ["line ends inside a paragraph", "first line\nsecond line  \nthird\\\nfourth\n"],
    ["HTML as a block, in a quote, in an item and inline", "<div>box</div>\n\n> <span>q</span>\n\n- <b>x</b>\n\ntext <i>in</i> line\n"],
    ["emphasis markers", "*a* _b_ **c** __d__ ***e***\n"],
    ["empty paragraphs and HTML breaks", "a\n\n<br />\n\nb<br>c\n\n| x |\n| - |\n| y<br/>z |\n\n- i<br >j\n"],
    ["a link without text", "see [](./target.md) and [x](y)\n"],
    ["an image alone and in text", '![alt](pic.png "title")\n\ntext ![in](line.png)\n'],
    ["math in line and as a block", "with $x^2$ in it\n\n$$\n\\int f\n$$\n"],
    ["page breaks", "before\n\n\\pagebreak\n\n<!-- pagebreak -->\n\nafter\n"],
    ["diagrams and code", "```mermaid\ngraph TD; A-->B\n```\n\n```js\nlet a = 1;\n```\n"],
    ["addresses, escaped and plain", "www.example.com and https\\://not.a.link and <https://x.org> and me@example.com\n"],
    ["tables, tasks and strikes", "| a | b |\n|:--|--:|\n| 1 | ~~2~~ |\n\n- [ ] open\n- [x] done\n"],
    ["blank lines around every kind of block", "\n\n# h\n\n\n- a\n- b\n\n\n\n1. x\n\n\n> q\n\n\n    code\n\n\n\n| t |\n| - |\n\n\n<div>\n\n\n```\nf\n\n\n```\n\n\nend\n"],
    ["blank lines, break lines and an indented item", "- a\n\n\n  more of a\n\n<br />\n<br />\n\nnext\n\n\n"],
    ["CR LF line ends", "# h\r\n\r\n\r\n\r\ntext\r\nmore\r\n\r\n\r\n- i\r\n"],
  ])("%s", (_name, text) => {
    for (const blanks of [0, 2]) expectKitReading({ text, blanks });
  });

  it("reads the corpus and a generated long document as the kit does", () => {
    const dir = `${process.cwd()}/web/editor/__corpus__/`;
    const corpus = readdirSync(dir)
      .filter((f) => f.endsWith(".md"))
      .map((f) => readFileSync(dir + f, "utf8"));
    for (const text of [generateDocument(60_000) as string, ...corpus]) expectKitReading({ text, blanks: 0 });
  });
});

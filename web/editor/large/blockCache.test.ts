// The document text that the block cache writes back after a change equals what a cache that has
// seen no earlier document writes for the same document, in the program's real editor kit.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Crepe } from "@milkdown/crepe";
import { editorViewCtx, parserCtx, remarkCtx, schemaCtx } from "@milkdown/kit/core";
import type { Node, Schema } from "@milkdown/kit/prose/model";
import { EditorState, type Transaction } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { createTestKit } from "./testing/testKit";
import { toEditorMarkdown } from "../blankLines";
import { documentText } from "../writeBack";
import { BlockCache } from "./blockCache";
import { LinearSerializerState } from "./serializerState";
import { randomEdit, seeded } from "./testing/edits";
// @ts-expect-error plain JavaScript module shared with the benchmark
import { generateDocument } from "../../../bench/large-docs/generate.mjs";

let crepe: Crepe;
let view: EditorView;
let schema: Schema;
let full: (doc: Node) => string;
let parse: (markdown: string) => Node;

beforeAll(async () => {
  crepe = await createTestKit();
  crepe.editor.action((ctx) => {
    view = ctx.get(editorViewCtx);
    schema = ctx.get(schemaCtx);
    full = LinearSerializerState.create(schema, ctx.get(remarkCtx));
    parse = ctx.get(parserCtx);
  });
});
afterAll(() => crepe?.destroy());

// The kit writes an empty paragraph differently when it is the editor's last block, so the
// documents are the editor's own and change through its dispatch, plugins and all.
const open = (doc: Node) => view.updateState(EditorState.create({ doc, plugins: view.state.plugins }));
const newCache = () => new BlockCache(schema, full, () => view.state.doc.lastChild);

/** What a cache that has seen no other document writes, checked against the whole text's conversion. */
function expected(doc: Node = view.state.doc): string | null {
  const text = newCache().documentText(doc);
  if (text !== null) expect(text).toBe(documentText(full(doc), "\n"));
  return text;
}

const start = (doc: Node, index: number) => {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += doc.child(i).nodeSize;
  return pos;
};
const p = (text = "") => schema.nodes.paragraph!.create(null, text ? schema.text(text) : null);
const list = (name: "bullet_list" | "ordered_list", text: string) =>
  schema.nodes[name]!.create(null, schema.nodes.list_item!.create(null, p(text)));
const fence = (text: string) => schema.nodes.code_block!.create({ language: "" }, schema.text(text));

// Edits that the harness's random ones do not make: code blocks (one holding a shorter fence),
// a paragraph emptied or made text again (which joins or splits segments), a CR typed, and
// typing in the first or the last block.
function extraEdit(state: EditorState, random: () => number): Transaction | null {
  const { doc, tr } = state;
  const index = Math.floor(random() * doc.childCount);
  const block = doc.child(index);
  const at = start(doc, index);
  switch (Math.floor(random() * 6)) {
    case 0:
      return tr.insert(at + block.nodeSize, fence(random() < 0.3 ? "```\nx" : "code"));
    case 1:
      return block.type.name === "paragraph" && block.content.size > 0 ? tr.delete(at + 1, at + 1 + block.content.size) : null;
    case 2:
      return block.type.name === "paragraph" && block.content.size === 0 ? tr.insertText("back", at + 1) : null;
    case 3:
      return random() < 0.1 && block.isTextblock ? tr.insertText("a\r", at + block.nodeSize - 1) : null;
    case 4:
      return doc.firstChild!.isTextblock ? tr.insertText("f", 1) : null;
    default:
      return doc.lastChild!.isTextblock ? tr.insertText("l", doc.content.size - 1) : null;
  }
}

describe("the document text written after a change", () => {
  const documents: [string, () => Node][] = [
    ["a generated document", () => parse(toEditorMarkdown(generateDocument(3000)))],
    [
      "lists side by side, empty paragraphs and fences",
      () => parse("- a\n- b\n\n* c\n\n1. d\n\n1) e\n\nP\n\n<br />\n\n<br />\n\nQ\n\n```js\nx\n```\n\n> q\n\n- z\n\n<br />\n"),
    ],
  ];
  it.each(documents.flatMap(([name, make]) => [1, 2, 3].map((seed) => [name, seed, make] as const)))(
    "%s, random edits from seed %i",
    (_name, seed, make) => {
      const random = seeded(seed);
      open(make());
      const written = newCache();
      for (let step = 0; step < 150; step++) {
        let tr: Transaction | null = null;
        try {
          tr = random() < 0.7 ? (randomEdit(view.state, random)?.tr ?? null) : extraEdit(view.state, random);
          if (tr?.docChanged) view.dispatch(tr);
        } catch {
          // Some random steps do not fit the schema.
        }
        // The editor writes back after most changes; some pass unwritten, and the kit
        // serialises the whole document in between.
        const r = random();
        if (r < 0.1) written.serialize(view.state.doc);
        if (r < 0.2) continue;
        expect(written.documentText(view.state.doc), `step ${step}`).toBe(expected());
      }
    },
  );

  type Case = [name: string, markdown: string, edits: ((tr: Transaction) => Transaction)[]];
  it.each<Case>([
    [
      "a list brought next to lists, and taken away again",
      "- a\n- b\n\nP\n\n* c\n\nQ\n",
      [
        (tr) => tr.delete(start(tr.doc, 1), start(tr.doc, 2)),
        (tr) => tr.insert(start(tr.doc, 1), list("bullet_list", "n")),
        (tr) => tr.insertText("x", start(tr.doc, 2) + 3),
        (tr) => tr.delete(start(tr.doc, 1), start(tr.doc, 2)),
        (tr) => tr.insert(start(tr.doc, 2), list("ordered_list", "o")),
      ],
    ],
    [
      "typing between a bullet and a numbered list",
      "1. a\n\n- b\n\n1) c\n",
      [(tr) => tr.insertText("x", start(tr.doc, 1) + 3), (tr) => tr.insert(start(tr.doc, 1), p("between"))],
    ],
    [
      "an empty last paragraph appearing, typed into and going",
      "A\n\n- b\n",
      [
        (tr) => tr.insert(tr.doc.content.size, p()),
        (tr) => tr.insert(tr.doc.content.size, p()),
        (tr) => tr.insertText("z", tr.doc.content.size - 1),
        (tr) => tr.delete(tr.doc.content.size - 2, tr.doc.content.size - 1),
        (tr) => tr.delete(start(tr.doc, tr.doc.childCount - 1), tr.doc.content.size),
        (tr) => tr.delete(start(tr.doc, tr.doc.childCount - 1), tr.doc.content.size),
      ],
    ],
    [
      "empty paragraphs that join two segments and split them again",
      "A\n\nB\n\n<br />\n\nC\n\nD\n",
      [
        (tr) => tr.delete(start(tr.doc, 1) + 1, start(tr.doc, 1) + 2),
        (tr) => tr.delete(start(tr.doc, 0) + 1, start(tr.doc, 0) + 2),
        (tr) => tr.insertText("b", start(tr.doc, 1) + 1),
        (tr) => tr.insertText("a", 1),
      ],
    ],
    [
      "the first and the last block replaced",
      "A\n\nB\n\nC\n",
      [(tr) => tr.replaceWith(0, tr.doc.child(0).nodeSize, p("new")), (tr) => tr.replaceWith(start(tr.doc, 2), tr.doc.content.size, list("ordered_list", "n"))],
    ],
    [
      "a fence that the text of its block seems to leave open, a CR, and both gone again",
      "AB\n\nC\n",
      [
        (tr) => tr.insert(start(tr.doc, 1), fence("```\nx")),
        (tr) => tr.insertText("\r", 2),
        (tr) => tr.delete(start(tr.doc, 1), start(tr.doc, 2)),
        (tr) => tr.delete(2, 3),
        (tr) => tr.insertText("y", start(tr.doc, 1) + 1),
      ],
    ],
    [
      "one document, then another",
      "A\n\n- b\n",
      [(tr) => tr.replaceWith(0, tr.doc.content.size, parse("X\n\n1. y\n\n<br />\n").content)],
    ],
  ])("%s", (_name, markdown, edits) => {
    open(parse(markdown));
    const written = newCache();
    expect(written.documentText(view.state.doc)).toBe(expected());
    for (const [step, edit] of edits.entries()) {
      view.dispatch(edit(view.state.tr));
      expect(written.documentText(view.state.doc), `edit ${step}`).toBe(expected());
    }
  });

  it("follows the editor's last block in documents other than its own, and a block object found twice", () => {
    open(parse("<br />\n\nA\n\n<br />\n"));
    const written = newCache();
    const shown = view.state.doc;
    const blocks = (...indices: number[]) => schema.topNodeType.create(null, indices.map((i) => shown.child(i)));
    // The editor's last block, an empty paragraph, put first.
    const moved = blocks(2, 1);
    expect(written.documentText(blocks(2, 1))).toBe(expected(moved));
    expect(written.documentText(moved)).toBe(expected(moved));
    // It is no longer the editor's last block.
    view.dispatch(view.state.tr.insert(shown.content.size, p("end")));
    expect(written.documentText(moved)).toBe(expected(moved));
    expect(written.documentText(shown)).toBe(expected(shown));
    expect(written.documentText(blocks(0))).toBe(expected(blocks(0)));
    // The first block's very object becomes the last one too.
    view.dispatch(view.state.tr.insert(view.state.doc.content.size, shown.firstChild!));
    expect(view.state.doc.lastChild).toBe(shown.firstChild);
    expect(written.documentText(view.state.doc)).toBe(expected());
  });
});

describe("priming", () => {
  // Documents whose units a batch writes next to each other: lists and empty paragraphs that
  // join, an empty paragraph as the last block, code after a list, and text like the sentinels.
  it.each([
    ["a generated document", generateDocument(20_000) as string],
    ["lists, empty paragraphs and fences", "- a\n\n<br />\n\n- b\n\n1. c\n\n    code\n\n* d\n\n```\nx\n```\n\n> - q\n\n<br />\n\n1) e\n\n<br />\n"],
    ["text like the writer's own marks", "lumora-block-end-1\n\n- lumora-block-end-0\n\nA\n\nlumora-block-end\n"],
  ])("%s: every block's text as the whole document's writer puts it, from any run of blocks", (_name, markdown) => {
    open(parse(toEditorMarkdown(markdown)));
    const { doc } = view.state;
    for (const stride of [1, 5, 40, doc.childCount]) {
      const primed = newCache();
      for (let i = 0; i < doc.childCount; i += stride) primed.primeChildren(doc, i, i + stride);
      expect(primed.documentText(doc), `runs of ${stride}`).toBe(expected(doc));
      // Priming the whole wrote every unit: the document text took them all from it.
      if (stride === doc.childCount) expect(primed.stats.written).toBe(0);
    }
  });
});

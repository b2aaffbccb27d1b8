import { describe, expect, it } from "vitest";
import { Schema, type Node as ProseNode } from "@milkdown/kit/prose/model";
import { EditorState, type Transaction } from "@milkdown/kit/prose/state";
import { spellcheckOffPlugin, spellcheckOffDecorations } from "./spellcheckOff";

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "inline*" },
    code_block: { group: "block", content: "text*", code: true },
    math_inline: { group: "inline", inline: true, atom: true },
    text: { group: "inline" },
  },
  marks: { inlineCode: {}, strong: {} },
});
const p = (...content: ProseNode[]) => schema.node("paragraph", null, content);
const text = (t: string, code = false) => schema.text(t, code ? [schema.marks.inlineCode.create()] : []);
const code = (t: string) => schema.node("code_block", null, [schema.text(t)]);
const math = () => schema.node("math_inline");

// Where the plugin's decorations are, as [from, to] pairs in order.
function spans(state: EditorState): number[][] {
  const set = spellcheckOffPlugin().getState(state)!;
  return set.find().map((d) => [d.from, d.to]).sort((a, b) => a[0] - b[0] || a[1] - b[1]);
}
function fresh(doc: ProseNode): number[][] {
  return spellcheckOffDecorations(doc, 0, doc.content.size).map((d) => [d.from, d.to]).sort((a, b) => a[0] - b[0] || a[1] - b[1]);
}

describe("spell checking off for code and math", () => {
  const doc = schema.node("doc", null, [p(text("Prose "), text("cde", true), text(" and "), math()), code("const x = 1;"), p(text("More prose"))]);

  it("covers inline code, inline math and code blocks, and no prose", () => {
    const found = fresh(doc);
    const covered = found.map(([from, to]) => doc.textBetween(from, to, "|", "$"));
    expect(covered).toEqual(["cde", "$", "const x = 1;"]);
  });

  // After edits anywhere, the kept decorations are those a fresh look at the document gives.
  it.each<[string, (tr: Transaction) => Transaction]>([
    ["typing in prose", (tr) => tr.insertText("xy", 3)],
    ["typing in inline code", (tr) => tr.insertText("o", 9)],
    ["marking prose as code", (tr) => tr.addMark(1, 6, schema.marks.inlineCode.create())],
    ["unmarking code", (tr) => tr.removeMark(0, tr.doc.content.size, schema.marks.inlineCode)],
    ["a new code block at the end", (tr) => tr.insert(tr.doc.content.size, code("let y"))],
    ["deleting the code block", (tr) => tr.delete(doc.child(0).nodeSize, doc.child(0).nodeSize + doc.child(1).nodeSize)],
    ["joining the paragraphs over the block", (tr) => tr.delete(doc.child(0).nodeSize - 2, doc.content.size - 3)],
    ["several steps", (tr) => tr.insertText("a", 2).insert(0, p(text("new", true))).insertText("b", tr.doc.content.size - 1)],
  ])("%s", (_name, edit) => {
    const state = EditorState.create({ doc, plugins: [spellcheckOffPlugin()] });
    const next = state.apply(edit(state.tr));
    expect(spans(next)).toEqual(fresh(next.doc));
  });
});

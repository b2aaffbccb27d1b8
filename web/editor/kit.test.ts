import { describe, expect, it } from "vitest";
import { Schema } from "@milkdown/kit/prose/model";
import { EditorState, TextSelection } from "@milkdown/kit/prose/state";
import { changesNothing } from "./kit";

const schema = new Schema({
  nodes: { doc: { content: "paragraph+" }, paragraph: { content: "text*" }, text: {} },
  marks: { em: {} },
});
const state = EditorState.create({
  doc: schema.node("doc", null, [schema.node("paragraph", null, [schema.text("hello")])]),
  selection: undefined,
});

describe("the load guard", () => {
  it.each([
    ["a transaction that sets the same selection", (s: EditorState) => s.tr.setSelection(TextSelection.create(s.doc, s.selection.from)), true],
    ["an empty transaction", (s: EditorState) => s.tr, true],
    ["a document change", (s: EditorState) => s.tr.insertText("x", 1), false],
    ["a new selection", (s: EditorState) => s.tr.setSelection(TextSelection.create(s.doc, 3)), false],
    ["stored marks", (s: EditorState) => s.tr.addStoredMark(schema.marks.em.create()), false],
    ["metadata", (s: EditorState) => s.tr.setMeta("addToHistory", false), false],
    ["a scroll request", (s: EditorState) => s.tr.scrollIntoView(), false],
  ])("%s: dropped %s", (_name, make, dropped) => {
    expect(changesNothing(make(state), state)).toBe(dropped);
  });
});

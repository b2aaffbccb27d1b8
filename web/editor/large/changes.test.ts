import { describe, expect, it } from "vitest";
import { Schema, type Node } from "@milkdown/kit/prose/model";
import { EditorState } from "@milkdown/kit/prose/state";
import { changedBlocks } from "./changes";

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "text*" },
    quote: { group: "block", content: "block+" },
    text: {},
  },
});
const p = (text: string) => schema.nodes.paragraph!.create(null, text ? schema.text(text) : null);
const quote = (...blocks: Node[]) => schema.nodes.quote!.create(null, blocks);
const doc = (...blocks: Node[]) => schema.nodes.doc!.create(null, blocks);

// The text of the top-level blocks in [from, to] of `d`.
function blocksIn(d: Node, from: number, to: number): string[] {
  const out: string[] = [];
  d.forEach((block, offset) => {
    if (offset >= from && offset + block.nodeSize <= to) out.push(block.textContent);
  });
  return out;
}

describe("changedBlocks", () => {
  const base = doc(p("a"), p("b"), quote(p("c"), p("d")), p("e"));
  const state = EditorState.create({ doc: base });
  const pos = (index: number) => {
    let at = 0;
    for (let i = 0; i < index; i++) at += base.child(i).nodeSize;
    return at;
  };

  it.each([
    ["typing in a paragraph", state.tr.insertText("x", pos(1) + 2).doc, ["bx"], ["b"]],
    ["typing deep in a quote", state.tr.insertText("x", pos(2) + 3).doc, ["cxd"], ["cd"]],
    ["a new block between two", state.tr.insert(pos(2), p("n")).doc, ["n"], []],
    ["a removed block", state.tr.delete(pos(1), pos(2)).doc, [], ["b"]],
    ["two blocks joined", state.tr.join(pos(1)).doc, ["ab"], ["a", "b"]],
    ["a change at the very end", state.tr.insertText("x", base.content.size - 1).doc, ["ex"], ["e"]],
  ])("%s", (_name, after, changed, changedBefore) => {
    const stretch = changedBlocks(base, after)!;
    expect(stretch).not.toBeNull();
    expect(blocksIn(after, stretch.from, stretch.to)).toEqual(changed);
    expect(blocksIn(base, stretch.fromBefore, stretch.toBefore)).toEqual(changedBefore);
  });

  it("finds no change between equal documents, also when they are different objects", () => {
    expect(changedBlocks(base, base)).toBeNull();
    expect(changedBlocks(base, doc(p("a"), p("b"), quote(p("c"), p("d")), p("e")))).toBeNull();
  });

  it("covers the inserted copy when a block is repeated next to itself", () => {
    const twice = doc(p("a"), p("a"), p("a"));
    const thrice = doc(p("a"), p("a"), p("a"), p("a"));
    const stretch = changedBlocks(twice, thrice)!;
    expect(stretch.to - stretch.from).toBe(p("a").nodeSize);
    expect(stretch.toBefore).toBe(stretch.fromBefore);
  });
});

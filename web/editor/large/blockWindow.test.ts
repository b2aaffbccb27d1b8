import { describe, expect, it } from "vitest";
import { Schema, type Node } from "@milkdown/kit/prose/model";
import { EditorState, TextSelection, type Transaction } from "@milkdown/kit/prose/state";
import { OFF, WINDOW_MIN_BLOCKS, childStart, displayedRanges, hiddenRuns, mapRange, moveWindow, nextField, type BlockRange, type WindowField } from "./blockWindow";

describe("the displayed window through a change of the document", () => {
  // A window of blocks [10, 20) in a document of 100 blocks.
  const window = { first: 10, end: 20 };
  it.each([
    ["a block typed into inside it", { first: 12, end: 13 }, 0, { first: 10, end: 20 }],
    ["a block split inside it", { first: 12, end: 13 }, 1, { first: 10, end: 21 }],
    ["two blocks joined across its end", { first: 19, end: 21 }, -1, { first: 10, end: 20 }],
    ["blocks added before it", { first: 2, end: 2 }, 5, { first: 15, end: 25 }],
    ["blocks removed before it", { first: 2, end: 6 }, -4, { first: 6, end: 16 }],
    ["blocks added after it", { first: 60, end: 60 }, 30, { first: 10, end: 20 }],
    ["its first blocks deleted with some before", { first: 8, end: 14 }, -6, { first: 8, end: 14 }],
    ["everything replaced by one block", { first: 0, end: 100 }, -99, { first: 0, end: 1 }],
  ])("%s", (_name, changed, delta, expected) => {
    expect(mapRange(window, changed, delta, 100 + delta)).toEqual(expected);
  });
});

describe("what is displayed and what is hidden", () => {
  it.each([
    ["the window alone", [], [{ first: 10, end: 20 }], [{ first: 0, end: 10 }, { first: 20, end: 100 }]],
    ["the caret inside the window", [15, 15], [{ first: 10, end: 20 }], [{ first: 0, end: 10 }, { first: 20, end: 100 }]],
    ["the caret far below", [70, 70], [{ first: 10, end: 20 }, { first: 70, end: 71 }], [{ first: 0, end: 10 }, { first: 20, end: 70 }, { first: 71, end: 100 }]],
    ["a selection from the start to just after the window", [0, 20], [{ first: 0, end: 1 }, { first: 10, end: 21 }], [{ first: 1, end: 10 }, { first: 21, end: 100 }]],
    ["a selection from just before the window", [9, 12], [{ first: 9, end: 20 }], [{ first: 0, end: 9 }, { first: 20, end: 100 }]],
    ["a selection from above to the last block", [3, 99], [{ first: 3, end: 4 }, { first: 10, end: 20 }, { first: 99, end: 100 }], [{ first: 0, end: 3 }, { first: 4, end: 10 }, { first: 20, end: 99 }]],
  ])("%s", (_name, pins, shown, hidden) => {
    const ranges = displayedRanges({ first: 10, end: 20 }, pins, 100);
    expect(ranges).toEqual(shown);
    expect(hiddenRuns(ranges, 100)).toEqual(hidden);
  });
});

it("finds where each top-level block starts, blocks of one position and empty ones among them", () => {
  const schema = new Schema({ nodes: { doc: { content: "block+" }, paragraph: { group: "block", content: "text*" }, rule: { group: "block" }, text: {} } });
  const doc = schema.node("doc", null, Array.from({ length: 700 }, (_, i) => (i % 5 === 0 ? schema.node("rule") : schema.node("paragraph", null, i % 3 ? [schema.text("x".repeat((i % 13) + 1))] : []))));
  const expected: number[] = [];
  doc.forEach((_child, offset) => expected.push(offset));
  expected.push(doc.content.size);
  expect(expected.map((_s, i) => childStart(doc, i))).toEqual(expected);
});

describe("the window in the editor's state", () => {
  const schema = new Schema({
    nodes: { doc: { content: "block+" }, paragraph: { group: "block", content: "text*", toDOM: () => ["p", 0] }, text: {} },
  });
  const paragraphs = (count: number) => schema.node("doc", null, Array.from({ length: count }, (_, i) => schema.node("paragraph", null, [schema.text(`block ${i}`)])));
  const start = (doc: Node, index: number) => {
    let pos = 0;
    for (let i = 0; i < index; i++) pos += doc.child(i).nodeSize;
    return pos;
  };
  /** The state after `tr`, with the field carried along as the plugin would. */
  const step = ({ state, field }: { state: EditorState; field: WindowField }, tr: Transaction) => {
    const next = state.apply(tr);
    return { state: next, field: nextField(field, next, tr) };
  };
  const open = (count: number) => {
    const state = EditorState.create({ doc: paragraphs(count) });
    return { state, field: nextField(OFF, state, null) };
  };
  /** Hidden blocks as runs of indices (those without the displayed class), and the blocks that carry a run's height. */
  const classes = ({ state, field }: { state: EditorState; field: WindowField }) => {
    const shown = new Set<number>();
    const gaps: number[] = [];
    for (const d of field.decorations.find()) {
      const index = state.doc.resolve(d.from).index(0);
      if (d.spec.shown) shown.add(index);
      if (d.spec.gap !== undefined) gaps.push(index);
    }
    const runs: BlockRange[] = [];
    if (!field.on) return { runs, gaps };
    for (let i = 0; i < state.doc.childCount; i++) {
      if (shown.has(i)) continue;
      const last = runs[runs.length - 1];
      if (last && last.end === i) last.end++;
      else runs.push({ first: i, end: i + 1 });
    }
    return { runs, gaps: gaps.sort((a, b) => a - b) };
  };

  it("stays off in a short document and displays everything when it comes on", () => {
    expect(open(WINDOW_MIN_BLOCKS - 1).field.on).toBe(false);
    const long = open(600);
    expect(long.field.on).toBe(true);
    expect(classes(long)).toEqual({ runs: [], gaps: [] });
  });

  it("comes on as blocks arrive at the end with only those hidden; a change elsewhere displays everything", () => {
    const short = open(450);
    const more = paragraphs(100).content;
    const appended = step(short, short.state.tr.insert(short.state.doc.content.size, more));
    expect(appended.field.on).toBe(true);
    expect(classes(appended)).toEqual({ runs: [{ first: 450, end: 550 }], gaps: [] });
    const inserted = step(short, short.state.tr.insert(start(short.state.doc, 200), more));
    expect(classes(inserted)).toEqual({ runs: [], gaps: [] });
    // Arriving before a last empty paragraph, after another, and ending with one too.
    const empty = () => schema.node("paragraph");
    const withLast = { state: EditorState.create({ doc: schema.node("doc", null, [...paragraphs(448).content.content, empty(), empty()]) }), field: OFF };
    const piece = [...paragraphs(99).content.content, empty()];
    const arrived = step(withLast, withLast.state.tr.insert(start(withLast.state.doc, 449), piece));
    expect(classes(arrived)).toEqual({ runs: [{ first: 449, end: 550 }], gaps: [] });
  });

  it("hides what lies outside the window and the selection, through typing, splitting and a far selection", () => {
    let s = step(open(600), moveWindow(open(600).state.tr, { first: 100, end: 150 }));
    // The caret sits in block 0, which stays displayed; the run between carries its height on block 100.
    expect(classes(s)).toEqual({ runs: [{ first: 1, end: 100 }, { first: 150, end: 600 }], gaps: [100] });

    // Typing inside the window moves no class and keeps the runs' heights.
    s = step(s, s.state.tr.insertText("typed", start(s.state.doc, 120) + 2));
    expect(classes(s)).toEqual({ runs: [{ first: 1, end: 100 }, { first: 150, end: 600 }], gaps: [100] });
    expect(s.field.runsKept).toBe(true);

    // A block split inside the window: the window grows by it, the blocks after shift.
    s = step(s, s.state.tr.split(start(s.state.doc, 120) + 3));
    expect(classes(s)).toEqual({ runs: [{ first: 1, end: 100 }, { first: 151, end: 601 }], gaps: [100] });
    expect(s.field.runsKept).toBe(false);

    // The caret far below the window: its block is displayed, with the run above it as its gap;
    // block 0 is no longer the caret's, and the first run reaches the top (the editor's spacer).
    const far = start(s.state.doc, 400) + 2;
    s = step(s, s.state.tr.setSelection(TextSelection.create(s.state.doc, far)));
    expect(classes(s)).toEqual({ runs: [{ first: 0, end: 100 }, { first: 151, end: 400 }, { first: 401, end: 601 }], gaps: [400] });
  });

  it("goes off when the document becomes short, and maps its window through a deletion before it", () => {
    let s = step(open(600), moveWindow(open(600).state.tr, { first: 300, end: 350 }));
    s = step(s, s.state.tr.delete(start(s.state.doc, 10), start(s.state.doc, 60)));
    expect([s.field.first, s.field.end]).toEqual([250, 300]);
    expect(classes(s).runs).toEqual([{ first: 1, end: 250 }, { first: 300, end: 550 }]);
    s = step(s, s.state.tr.delete(start(s.state.doc, 10), start(s.state.doc, 200)));
    expect(s.field.on).toBe(false);
    expect(classes(s)).toEqual({ runs: [], gaps: [] });
  });
});

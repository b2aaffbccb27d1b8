import { describe, expect, it } from "vitest";
import { displayedRanges, hiddenRuns, mapRange } from "./blockWindow";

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

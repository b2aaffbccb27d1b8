import { describe, expect, it } from "vitest";
import { columnFloors, headingKeep, paperArea } from "./paperRules";

describe("column floors", () => {
  // Words in em at 10 px type, 5 px at each side of a column.
  it.each<[string, number[], number, number[]]>([
    ["every word fits: each column keeps its longest word", [4, 2, 6], 200, [40, 20, 60]],
    ["one word too long: only it is held, to what the others leave", [4, 2, 30], 150, [40, 20, 60]],
    ["none fits: all share the width alike", [8, 9, 10], 90, [20, 20, 20]],
    ["an empty column takes no room from the others", [0, 5], 80, [0, 50]],
  ])("%s", (_name, words, available, floors) => {
    expect(columnFloors(words, 10, 5, available)).toEqual(floors);
  });
});

describe("room under a heading", () => {
  const page = paperArea("a4", "portrait", 16, 100);

  it("lays a page out 1.25 CSS pixels to the point, smaller by the scale", () => {
    expect(page.width).toBeCloseTo(178 * (90 / 25.4), 5);
    expect(paperArea("a4", "portrait", 16, 150).height).toBeCloseTo(page.height / 1.5, 5);
    expect(paperArea("a4", "landscape", 16, 100).width).toBeCloseTo(265 * (90 / 25.4), 5);
  });

  it.each<[string, { height: number; keep: number }, number | null]>([
    ["a block that may not be split: its height, with a share", { height: 200, keep: 0 }, 250],
    ["a heading: its height and its own room", { height: 40, keep: 64 }, 114],
    ["a block too short to need more than the rule for text", { height: 30, keep: 0 }, null],
    ["a block that cannot share a page with the heading anyway", { height: page.height, keep: 0 }, null],
  ])("%s", (_name, next, keep) => {
    expect(headingKeep(next, 40, page)).toBe(keep);
  });
});

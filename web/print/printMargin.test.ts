import { describe, expect, it } from "vitest";
import {
  PRINT_MARGIN_KEY,
  clampPrintMargin,
  loadPrintMargin,
  parsePrintMargin,
  printMarginLabel,
  savePrintMargin,
} from "./printMargin";

describe("print margin values", () => {
  it.each<[string | null | undefined, number]>([
    [null, 16],
    [undefined, 16],
    ["", 16],
    ["  ", 16],
    ["abc", 16],
    ["16mm", 16],
    ["20", 20],
    [" 21 ", 21],
    ["13", 13], // not snapped to the sliders' 2 mm steps
    ["12.5", 13],
    ["2", 8],
    ["99", 32],
    ["-Infinity", 16],
  ])("parses %j as %d", (stored, expected) => {
    expect(parsePrintMargin(stored)).toBe(expected);
  });

  it("clamps numbers and labels the clamped value", () => {
    expect([clampPrintMargin(Number.NaN), clampPrintMargin(7.5), clampPrintMargin(40)]).toEqual([16, 8, 32]);
    expect([printMarginLabel(16), printMarginLabel(50)]).toEqual(["16 mm", "32 mm"]);
  });
});

describe("stored margin", () => {
  it("stores the clamped bare number and loads it back", () => {
    const data = new Map<string, string>();
    const storage = { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
    savePrintMargin(40, storage);
    expect(data.get(PRINT_MARGIN_KEY)).toBe("32");
    expect(loadPrintMargin(storage)).toBe(32);
  });

  it("gives the default and stays quiet without working storage", () => {
    const failing = {
      getItem: (): string | null => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("quota");
      },
    };
    expect(loadPrintMargin(null)).toBe(16);
    expect(loadPrintMargin(failing)).toBe(16);
    expect(() => savePrintMargin(20, failing)).not.toThrow();
  });
});

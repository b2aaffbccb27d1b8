import { describe, expect, it } from "vitest";
import {
  MEASURE_KEY,
  loadMeasure,
  measureCss,
  measureFromSlider,
  measureLabel,
  measureSliderValue,
  parseMeasure,
  saveMeasure,
  type Measure,
} from "./measure";

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (key: string) => data.get(key) ?? null,
    setItem: (key: string, value: string) => void data.set(key, value),
  };
}

describe("parseMeasure", () => {
  it.each<[string | null | undefined, Measure]>([
    ["full", "full"],
    [null, 120],
    [undefined, 120],
    ["", 120],
    ["   ", 120],
    ["wide", 120],
    ["Full", 120],
    ["50", 68],
    ["999", 180],
    ["120.6", 121],
    ["120.5", 121],
    ["1e2", 100],
    [" 90 ", 90],
    ["Infinity", 120],
  ])("%j gives %j", (stored, expected) => {
    expect(parseMeasure(stored)).toBe(expected);
  });
});

describe("slider positions", () => {
  it.each<[number, Measure]>([
    [68, 68],
    [180, 180],
    [182, 180],
    [184, "full"],
    [300, "full"],
    [Number.NaN, "full"],
    [60, 68],
  ])("position %d gives %j", (position, expected) => {
    expect(measureFromSlider(position)).toBe(expected);
  });

  it("round-trips the value, label and CSS length", () => {
    expect([measureSliderValue("full"), measureLabel("full"), measureCss("full")]).toEqual([184, "Full", "100%"]);
    expect([measureSliderValue(96), measureLabel(96), measureCss(96)]).toEqual([96, "96", "96ch"]);
  });
});

describe("stored width", () => {
  it("writes only the bare form and reads it back", () => {
    const storage = memoryStorage();
    saveMeasure("full", storage);
    expect(storage.data.get(MEASURE_KEY)).toBe("full");
    expect(loadMeasure(storage)).toBe("full");
    saveMeasure(140, storage);
    expect(storage.data.get(MEASURE_KEY)).toBe("140");
    expect(loadMeasure(storage)).toBe(140);
  });

  it("falls back to 120 and stays quiet when storage is missing or failing", () => {
    const failing = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("quota");
      },
    };
    expect(loadMeasure(null)).toBe(120);
    expect(loadMeasure(failing)).toBe(120);
    expect(() => saveMeasure(90, failing)).not.toThrow();
    expect(() => saveMeasure(90, null)).not.toThrow();
  });
});

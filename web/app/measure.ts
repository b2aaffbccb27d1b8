// The page width: how wide the editing column may grow, in characters or the whole stage.
import { pageStorage, type PageStorage } from "./pageStorage";

export type Measure = number | "full";

export const MEASURE_KEY = "ondel.measure.v1";
export const MEASURE_DEFAULT = 120;
export const MEASURE_MIN = 68;
export const MEASURE_MAX = 180;
// Two slider steps past the widest width in characters: the position that means "full".
export const MEASURE_SLIDER_FULL = 184;

export function clampMeasure(value: number): number {
  // Math.round rounds halves upwards, which is the rule here (120.5 -> 121).
  return Math.min(MEASURE_MAX, Math.max(MEASURE_MIN, Math.round(value)));
}

export function parseMeasure(stored: string | null | undefined): Measure {
  if (stored === "full") return "full";
  if (stored == null || stored.trim() === "") return MEASURE_DEFAULT;
  const value = Number(stored);
  return Number.isFinite(value) ? clampMeasure(value) : MEASURE_DEFAULT;
}

export function measureCss(measure: Measure): string {
  return measure === "full" ? "100%" : `${measure}ch`;
}

export function measureLabel(measure: Measure): string {
  return measure === "full" ? "Full" : String(measure);
}

export function measureSliderMax(): number {
  return MEASURE_SLIDER_FULL;
}

export function measureSliderValue(measure: Measure): number {
  return measure === "full" ? MEASURE_SLIDER_FULL : measure;
}

export function measureFromSlider(position: number): Measure {
  if (!Number.isFinite(position) || position >= MEASURE_SLIDER_FULL) return "full";
  return clampMeasure(position);
}

export function loadMeasure(storage: PageStorage | null | undefined = pageStorage()): Measure {
  if (!storage) return MEASURE_DEFAULT;
  try {
    return parseMeasure(storage.getItem(MEASURE_KEY));
  } catch {
    return MEASURE_DEFAULT;
  }
}

export function saveMeasure(measure: Measure, storage: PageStorage | null | undefined = pageStorage()): void {
  if (!storage) return;
  try {
    storage.setItem(MEASURE_KEY, measure === "full" ? "full" : String(measure));
  } catch {
    // A full or refused storage only loses the width for the next start.
  }
}

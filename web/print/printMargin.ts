// The print margin: whole millimetres on every side, shared by the status bar and the print dialog.
import { pageStorage, type PageStorage } from "../app/pageStorage";

export const PRINT_MARGIN_KEY = "ondel.print-margin.v1";
export const PRINT_MARGIN_DEFAULT = 16;
export const PRINT_MARGIN_MIN = 8;
export const PRINT_MARGIN_MAX = 32;

export function clampPrintMargin(value: number): number {
  if (!Number.isFinite(value)) return PRINT_MARGIN_DEFAULT;
  return Math.min(PRINT_MARGIN_MAX, Math.max(PRINT_MARGIN_MIN, Math.round(value)));
}

export function parsePrintMargin(stored: string | null | undefined): number {
  if (stored == null || stored.trim() === "") return PRINT_MARGIN_DEFAULT;
  // Number() allows white space around the figure and yields NaN for anything else.
  return clampPrintMargin(Number(stored));
}

export function loadPrintMargin(storage: PageStorage | null | undefined = pageStorage()): number {
  if (!storage) return PRINT_MARGIN_DEFAULT;
  try {
    return parsePrintMargin(storage.getItem(PRINT_MARGIN_KEY));
  } catch {
    return PRINT_MARGIN_DEFAULT;
  }
}

export function savePrintMargin(margin: number, storage: PageStorage | null | undefined = pageStorage()): void {
  if (!storage) return;
  try {
    storage.setItem(PRINT_MARGIN_KEY, String(clampPrintMargin(margin)));
  } catch {
    // Quota or access refused: the margin still holds for this run.
  }
}

export function printMarginLabel(margin: number): string {
  return `${clampPrintMargin(margin)} mm`;
}

// The print dialog's editable options and the job the host receives.
// Pure functions: no React, no DOM.

export type Orientation = "portrait" | "landscape";
export type ColorMode = "color" | "grayscale";
export type Sides = "one-sided" | "long-edge" | "short-edge";
export type Paper = "default" | "letter" | "a4" | "legal";

export interface PrintOptions {
  printer: string;
  copies: number;
  collate: boolean;
  orientation: string;
  color: string;
  sides: string;
  pages: string;
  paper: string;
  scale: number;
  pagesPerSide: number;
}

/** The wire record of `print_document`; keys in the host's positional order. */
export interface PrintJob {
  printer: string;
  copies: number;
  collate: boolean;
  orientation: Orientation;
  color: ColorMode;
  sides: Sides;
  pages: string;
  paper: Paper;
  scale: number;
  pagesPerSide: number;
}

export const PAGES_PER_SIDE_CHOICES: readonly number[] = [1, 2, 4, 6, 9, 16];

export const COPIES_MIN = 1;
export const COPIES_MAX = 99;
export const SCALE_MIN = 10;
export const SCALE_MAX = 200;
export const PRINTER_NAME_MAX = 220;

export const PAPER_CHOICES: readonly { value: Paper; label: string }[] = [
  { value: "default", label: "Printer default" },
  { value: "letter", label: "Letter" },
  { value: "a4", label: "A4" },
  { value: "legal", label: "Legal" },
];

export const PAGE_RANGE_SHAPE_MESSAGE = "Enter pages like 1-3, 5.";
export const PAGE_RANGE_LOW_MESSAGE = "Page numbers start at 1.";
export const PAGE_RANGE_ORDER_MESSAGE = "A page range has to start at the lower page.";

export function defaultPrintOptions(): PrintOptions {
  return {
    printer: "",
    copies: 1,
    collate: true,
    orientation: "portrait",
    color: "color",
    sides: "one-sided",
    pages: "",
    paper: "default",
    scale: 100,
    pagesPerSide: 1,
  };
}

function clampWhole(value: unknown, fallback: number, min: number, max: number): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return fallback;
  // Math.round takes halves up (2.5 → 3), as the dialog promises.
  return Math.min(max, Math.max(min, Math.round(value)));
}

export function clampCopies(value: number): number {
  return clampWhole(value, 1, COPIES_MIN, COPIES_MAX);
}

export function clampScale(value: number): number {
  return clampWhole(value, 100, SCALE_MIN, SCALE_MAX);
}

export function normalizePagesPerSide(value: unknown): number {
  return typeof value === "number" && PAGES_PER_SIDE_CHOICES.includes(value) ? value : 1;
}

export function normalizePaper(value: unknown): Paper {
  return value === "letter" || value === "a4" || value === "legal" ? value : "default";
}

const PAPER_MM: Record<Paper, { width: number; height: number }> = {
  default: { width: 216, height: 279 },
  letter: { width: 216, height: 279 },
  a4: { width: 210, height: 297 },
  legal: { width: 216, height: 356 },
};

/** Portrait width and height in whole millimetres. */
export function paperSizeMm(paper: string): { width: number; height: number } {
  return { ...PAPER_MM[normalizePaper(paper)] };
}

// One item: digits, optionally a dash with optional white space and digits.
const ITEM = /^([0-9]+)(?:\s*-\s*([0-9]+))?$/;

function isAllPages(trimmed: string): boolean {
  return trimmed === "" || trimmed.toLowerCase() === "all";
}

/** Decimal digits without leading zeros; "0" for zero. Works for any length. */
function stripZeros(digits: string): string {
  const stripped = digits.replace(/^0+/, "");
  return stripped === "" ? "0" : stripped;
}

/** Compares two digit strings numerically without a size limit. */
function compareDigits(a: string, b: string): number {
  const x = stripZeros(a);
  const y = stripZeros(b);
  if (x.length !== y.length) return x.length < y.length ? -1 : 1;
  return x < y ? -1 : x > y ? 1 : 0;
}

/** Returns a message for a page text the dialog must refuse, or null. */
export function validatePageRange(text: string, strict = false): string | null {
  const trimmed = text.trim();
  if (isAllPages(trimmed)) return strict ? PAGE_RANGE_SHAPE_MESSAGE : null;
  for (const raw of trimmed.split(",")) {
    const match = ITEM.exec(raw.trim());
    if (!match) return PAGE_RANGE_SHAPE_MESSAGE;
    const first = match[1];
    const second = match[2] ?? first;
    if (stripZeros(first) === "0" || stripZeros(second) === "0") return PAGE_RANGE_LOW_MESSAGE;
    if (compareDigits(first, second) > 0) return PAGE_RANGE_ORDER_MESSAGE;
  }
  return null;
}

/** The compact form sent to the host ("1-3,5"); callers check the text first. */
export function normalizePageRange(text: string): string {
  const trimmed = text.trim();
  if (isAllPages(trimmed)) return "";
  return trimmed
    .split(",")
    .map((raw) => {
      const item = raw.trim();
      const match = ITEM.exec(item);
      if (!match) return item;
      const first = stripZeros(match[1]);
      const second = match[2] === undefined ? first : stripZeros(match[2]);
      return first === second ? first : `${first}-${second}`;
    })
    .join(",");
}

export function buildPrintJob(options: PrintOptions): PrintJob {
  const pagesText = typeof options.pages === "string" ? options.pages : "";
  const printer = typeof options.printer === "string" ? options.printer.trim() : "";
  return {
    printer: printer.slice(0, PRINTER_NAME_MAX),
    copies: clampCopies(options.copies),
    collate: Boolean(options.collate),
    orientation: options.orientation === "landscape" ? "landscape" : "portrait",
    color: options.color === "grayscale" ? "grayscale" : "color",
    sides: options.sides === "long-edge" || options.sides === "short-edge" ? options.sides : "one-sided",
    pages:
      validatePageRange(pagesText) === null ? normalizePageRange(pagesText) : pagesText.trim(),
    paper: normalizePaper(options.paper),
    scale: clampScale(options.scale),
    pagesPerSide: normalizePagesPerSide(options.pagesPerSide),
  };
}

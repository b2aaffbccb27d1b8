// Print rules that depend on measured sizes, as text. Pure; no DOM. The page measures the
// document on screen just before the engine lays it out for paper (see paperPrep.ts) and
// these functions turn the figures into rules for the blocks at the given positions.

// The engine lays a printed page out at 1.25 CSS pixels to the point (a pixel prints at 0.8 pt).
const PX_PER_MM = (72 * 1.25) / 25.4;

/** Paper the page has no size for ("default") is taken as the smaller of Letter and A4. */
const PAPER_MM: Record<string, { width: number; height: number }> = {
  letter: { width: 216, height: 279 },
  a4: { width: 210, height: 297 },
  legal: { width: 216, height: 356 },
  default: { width: 210, height: 279 },
};

export interface PaperArea {
  /** The page's text column and height inside the margin, in CSS pixels of the layout. */
  width: number;
  height: number;
}

/** The page's text area in the CSS pixels the engine lays the document out in. */
export function paperArea(paper: string, orientation: string, marginMm: number, scalePercent: number): PaperArea {
  const size = PAPER_MM[paper] ?? PAPER_MM.default;
  const [across, down] = orientation === "landscape" ? [size.height, size.width] : [size.width, size.height];
  const factor = PX_PER_MM / (Math.max(10, scalePercent) / 100);
  return { width: (across - 2 * marginMm) * factor, height: (down - 2 * marginMm) * factor };
}

/** Room kept under every heading on paper (print.css): three lines of text and the gap before them. */
export const HEADING_KEEP_PX = 64;

/**
 * How far below a heading the page must still have room for the heading to stay on it, when
 * what follows may not be split (a table, a code block, a picture, a formula) or is another
 * heading: its measured height with a share for the differences between screen and paper. Null
 * when the rule for text holds, or when the two cannot share a page anyway.
 */
export function headingKeep(next: { height: number; keep: number }, headingHeight: number, page: PaperArea): number | null {
  const wanted = Math.ceil(next.height * 1.25 + next.keep);
  if (wanted <= HEADING_KEEP_PX || wanted + headingHeight * 1.25 > page.height) return null;
  return wanted;
}

/**
 * The least width of each table column on paper: its longest word, where the words of all the
 * columns fit the table's width side by side; else the longest words are held to one common
 * width, the largest that lets them fit, so that only words longer than that break. Widths of
 * words are in em of their cell's type, as the same type prints smaller.
 */
export function columnFloors(wordEms: number[], cellFontPx: number, sidePx: number, available: number): number[] {
  const words = wordEms.map((em) => (em > 0 ? em * cellFontPx : 0));
  let room = Math.max(0, available - 2 * sidePx * words.length);
  let cap = Infinity;
  // The narrowest words keep their width while the rest share what is left.
  const ascending = [...words].sort((a, b) => a - b);
  for (let i = 0; i < ascending.length; i += 1) {
    const share = room / (ascending.length - i);
    if (ascending[i] > share) {
      cap = share;
      break;
    }
    room -= ascending[i];
  }
  return words.map((width) => Math.floor(Math.min(width, cap) * 100) / 100);
}

/** The font size a formula of `widthEm` (in em of its own type) prints at to fit `available`. */
export function formulaFontPx(widthEm: number, available: number): number | null {
  if (!(widthEm > 0) || !(available > 0)) return null;
  return Math.floor((available / widthEm) * 100) / 100;
}

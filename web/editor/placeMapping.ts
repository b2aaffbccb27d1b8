// Finding the user's place in the other view of a document: the formatted view and the source
// view share no positions, so a caret is carried as the text around it and its share of the
// document, and looked for in the other view's text near that share.

/** What is carried of a caret: the text just before and after it, and where it was (0 to 1). */
export interface CaretContext {
  before: string;
  after: string;
  share: number;
}

const CONTEXT_CHARS = 40;

// Markup the formatted view does not show: inline marks, and a line's heading, quote and list marks.
const INLINE_MARKS = /[*_`~]/g;
const LINE_MARKS = /^[ \t]*(?:(?:#{1,6}|>+|[-+*]|\d+[.)])[ \t]+)*/;

/** The context of a caret at `offset` in Markdown source, as the formatted view would show it. */
export function sourceCaretContext(text: string, offset: number): CaretContext {
  const lineStart = text.lastIndexOf("\n", offset - 1) + 1;
  let lineEnd = text.indexOf("\n", offset);
  if (lineEnd === -1) lineEnd = text.length;
  const line = text.slice(lineStart, offset);
  const marks = LINE_MARKS.exec(line)?.[0].length ?? 0;
  return {
    before: line.slice(marks).replace(INLINE_MARKS, "").slice(-CONTEXT_CHARS),
    after: text.slice(offset, lineEnd).replace(INLINE_MARKS, "").slice(0, CONTEXT_CHARS),
    share: text.length === 0 ? 0 : offset / text.length,
  };
}

/** The context of a caret in a block of shown text, `offset` into it, at `share` of the document. */
export function shownCaretContext(blockText: string, offset: number, share: number): CaretContext {
  return {
    before: blockText.slice(Math.max(0, offset - CONTEXT_CHARS), offset),
    after: blockText.slice(offset, offset + CONTEXT_CHARS),
    share,
  };
}

const LENGTHS = [CONTEXT_CHARS, 24, 12, 6];
const MAX_MATCHES = 2000;

function nearest(text: string, needle: string, target: number, shift: number): number | null {
  let best: number | null = null;
  let found = text.indexOf(needle);
  for (let n = 0; found !== -1 && n < MAX_MATCHES; n++) {
    const at = found + shift;
    if (best === null || Math.abs(at - target) < Math.abs(best - target)) best = at;
    found = text.indexOf(needle, found + 1);
  }
  return best;
}

/**
 * The offset in `text` that best fits the caret: after the longest piece of its text before it
 * that occurs (the occurrence nearest its share), else before a piece of the text after it; null
 * when neither occurs.
 */
export function findCaret(text: string, caret: CaretContext): number | null {
  const target = caret.share * text.length;
  for (const length of LENGTHS) {
    const piece = caret.before.slice(-length);
    if (piece.trim() === "") break;
    const at = nearest(text, piece, target, piece.length);
    if (at !== null) return at;
  }
  for (const length of LENGTHS) {
    const piece = caret.after.slice(0, length);
    if (piece.trim() === "") break;
    const at = nearest(text, piece, target, 0);
    if (at !== null) return at;
  }
  return null;
}

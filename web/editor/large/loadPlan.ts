// Cuts a long document into pieces that the editor can read one after another, so that the first
// screen shows at once and the rest arrives in short steps. A cut only falls where reading the
// pieces one by one gives the same blocks as reading the whole: before an ATX heading in the
// first column after a blank line, outside fenced code, math and HTML blocks. A document with
// link reference or footnote definitions is read whole, since those reach across the document.
import { BREAK_LINE_PATTERN, safePieceStarts, toEditorMarkdown } from "../blankLines";

export interface Piece {
  /** The document text of the piece; it starts with a heading line. */
  text: string;
  /** Empty lines between the previous piece's last block and this piece's heading. */
  blanks: number;
}

export interface LoadPlan {
  /** The kit's start text: the first piece with the blank-line convention applied. */
  first: string;
  /** Whether pieces follow the first one (known before they are cut). */
  hasRest: boolean;
  /** The pieces still to read, in order; cut on first use, after the first screen. */
  readonly rest: Piece[];
}

export const FIRST_PIECE_SIZE = 8 * 1024;
export const PIECE_SIZE = 4 * 1024;
const DEFINITION = /^ {0,3}\[[^\]\n]+\]:/m;
const CM_FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})(.*)$/;
const CM_FENCE_CLOSE = /^ {0,3}(`{3,}|~{3,})[ \t]*$/;

// Offsets (line starts) that lie inside fenced code as CommonMark reads it, down to the fence's
// indentation of at most three spaces, which the blank-line passes do not ask.
function insideCommonMarkFences(text: string, offsets: number[]): Set<number> {
  const inside = new Set<number>();
  const wanted = new Set(offsets);
  let fence: string | null = null;
  let offset = 0;
  while (offset < text.length) {
    let next = text.indexOf("\n", offset);
    if (next === -1) next = text.length;
    if (fence !== null && wanted.has(offset)) inside.add(offset);
    const line = text.slice(offset, next).replace(/\r$/, "");
    if (fence === null) {
      const open = CM_FENCE_OPEN.exec(line);
      if (open && !(open[1]![0] === "`" && open[2]!.includes("`"))) fence = open[1]!;
    } else {
      const close = CM_FENCE_CLOSE.exec(line);
      if (close && close[1]![0] === fence[0] && close[1]!.length >= fence.length) fence = null;
    }
    offset = next + 1;
  }
  return inside;
}

/**
 * The empty lines that the run of blank and break lines at the end of `text` stands for, as the
 * blank-line pass counts a run: one per break line when it holds any, otherwise one per line.
 */
function trailingEmptyLines(text: string): number {
  let breaks = 0;
  let blanks = 0;
  let end = text.endsWith("\n") ? text.length - 1 : text.length;
  while (end > 0) {
    const start = text.lastIndexOf("\n", end - 1) + 1;
    const line = text.slice(start, end).replace(/\r$/, "");
    if (BREAK_LINE_PATTERN.test(line)) breaks++;
    else if (line.trim() === "") blanks++;
    else break;
    end = start > 0 ? start - 1 : 0;
    if (start === 0) break;
  }
  return breaks >= 1 ? breaks : blanks;
}

// Where to cut `text`: the first cut at least `firstSize` in, each next one at least `pieceSize`
// after the one before, at safe starts only.
function cutOffsets(text: string, firstSize: number, pieceSize: number): number[] {
  const starts = safePieceStarts(text).filter((s) => s > 0);
  const fenced = insideCommonMarkFences(text, starts);
  const cuts: number[] = [];
  let last = 0;
  for (const s of starts) {
    if (fenced.has(s)) continue;
    if (s - last >= (cuts.length === 0 ? firstSize : pieceSize)) {
      cuts.push(s);
      last = s;
    }
  }
  return cuts;
}

function piecesAfter(first: string, text: string, pieceSize: number): Piece[] {
  const cuts = cutOffsets(text, pieceSize, pieceSize);
  const texts: string[] = [];
  let from = 0;
  for (const cut of cuts) {
    texts.push(text.slice(from, cut));
    from = cut;
  }
  texts.push(text.slice(from));
  return texts.map((piece, i) => ({ text: piece, blanks: trailingEmptyLines(i === 0 ? first : texts[i - 1]!) }));
}

export function planLoading(text: string, firstSize = FIRST_PIECE_SIZE, pieceSize = PIECE_SIZE): LoadPlan {
  const whole = (): LoadPlan => ({ first: toEditorMarkdown(text), hasRest: false, rest: [] });
  if (text.length <= firstSize * 2 || DEFINITION.test(text)) return whole();
  // The first cut is looked for in the text's first lines only: a cut leaves no construct open,
  // so the rest can be cut on its own later, when the first screen is already there.
  const prefixEnd = text.lastIndexOf("\n", firstSize * 8) + 1;
  let cut = prefixEnd > firstSize ? cutOffsets(text.slice(0, prefixEnd), firstSize, Infinity)[0] : undefined;
  if (cut === undefined) cut = cutOffsets(text, firstSize, Infinity)[0];
  if (cut === undefined) return whole();
  const firstText = text.slice(0, cut);
  let rest: Piece[] | null = null;
  return {
    first: toEditorMarkdown(firstText),
    hasRest: true,
    get rest() {
      rest ??= piecesAfter(firstText, text.slice(cut), pieceSize);
      return rest;
    },
  };
}

/** The kit's text for a later piece: its leading empty paragraphs, then the piece. */
export function pieceKitText(piece: Piece): string {
  return "<br />\n\n".repeat(piece.blanks) + toEditorMarkdown(piece.text);
}

/**
 * The whole document text when the editor holds only the pieces before `rest`: the editor's
 * text, then the unread rest as the file has it, with its empty lines in between.
 */
export function withRest(editorText: string, rest: Piece, newline: "\n" | "\r\n"): string {
  const head = editorText.replace(/(?:\r?\n)+$/, "");
  if (head === "") return rest.text;
  return head + newline.repeat(1 + rest.blanks) + rest.text;
}

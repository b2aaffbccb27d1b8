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
  /**
   * The kit's start text: the first piece with the blank-line convention applied (made on first
   * use: its blank-line pass parses it, which the opening does in a task of its own).
   */
  readonly first: string;
  /** Whether pieces follow the first one (known before they are cut). */
  hasRest: boolean;
  /** The pieces still to read, in order; those not cut yet are cut on first use. */
  readonly rest: Piece[];
  /** The pieces cut so far, in order: the start of `rest`. */
  readonly cut: readonly Piece[];
  /** Whether `cut` holds every piece. */
  readonly allCut: boolean;
  /** The text after the first piece. */
  readonly restText: string;
  /**
   * Cuts the next pieces, from about CUT_STRETCH of the text not yet cut (all of it when that is
   * less), so that cutting a long text takes several short tasks; returns them.
   */
  cutSome(): Piece[];
  /** The text of the pieces from `index` on, cut or not, as one piece; null when there is none. */
  restFrom(index: number): Piece | null;
}

export const FIRST_PIECE_SIZE = 8 * 1024;
// The text the editor is created with is cut at least this far in: a screen or two of text, so
// that creating the editor with it stays a short task; the rest of the first piece's share comes
// with the next step. Texts up to twice FIRST_PIECE_SIZE are still read whole.
const FIRST_SCREEN_SIZE = 3 * 1024;
export const PIECE_SIZE = 4 * 1024;
// The text looked at by one call of `cutSome`: the cutting of 8 MB took most of a second at once.
const CUT_STRETCH = 256 * 1024;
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

// Cuts the text after the first piece a stretch at a time. A stretch starts at a cut, where no
// construct is open, so its cuts are those that cutting the whole text finds there.
class Cutter {
  readonly pieces: Piece[] = [];
  // The start of each piece in the text.
  private readonly starts: number[] = [];
  // Where the text not yet cut starts (a cut), and the text before it.
  private from = 0;
  private before: string;

  constructor(
    first: string,
    readonly text: string,
    private readonly pieceSize: number,
    private readonly stretch: number,
  ) {
    this.before = first;
  }

  get done(): boolean {
    return this.from >= this.text.length;
  }

  cutSome(): Piece[] {
    const added = this.pieces.length;
    const { text, from } = this;
    for (let stretch = this.stretch; !this.done && this.pieces.length === added; stretch *= 2) {
      // Up to a line's end, so that the last line is seen whole; the last piece waits for the
      // next stretch, as it may go on beyond this one.
      const end = from + stretch >= text.length ? text.length : text.lastIndexOf("\n", from + stretch) + 1;
      if (end <= from) continue;
      const cuts = cutOffsets(text.slice(from, end), this.pieceSize, this.pieceSize).map((c) => from + c);
      if (end === text.length) cuts.push(end);
      for (const cut of cuts) this.add(cut);
    }
    return this.pieces.slice(added);
  }

  restFrom(index: number): Piece | null {
    if (index < this.pieces.length) return { text: this.text.slice(this.starts[index]), blanks: this.pieces[index]!.blanks };
    if (this.done) return null;
    return { text: this.text.slice(this.from), blanks: trailingEmptyLines(this.before) };
  }

  private add(cut: number): void {
    const piece = this.text.slice(this.from, cut);
    this.pieces.push({ text: piece, blanks: trailingEmptyLines(this.before) });
    this.starts.push(this.from);
    this.before = piece;
    this.from = cut;
  }
}

export function planLoading(text: string, firstSize = FIRST_PIECE_SIZE, pieceSize = PIECE_SIZE, cutStretch = CUT_STRETCH): LoadPlan {
  let first: string | null = null;
  const whole = (): LoadPlan => ({
    get first() {
      return (first ??= toEditorMarkdown(text));
    },
    hasRest: false,
    rest: [],
    cut: [],
    allCut: true,
    restText: "",
    cutSome: () => [],
    restFrom: () => null,
  });
  if (text.length <= firstSize * 2 || DEFINITION.test(text)) return whole();
  // The first cut is looked for in the text's first lines only: a cut leaves no construct open,
  // so the rest can be cut on its own later, when the first screen is already there.
  const screen = Math.min(firstSize, FIRST_SCREEN_SIZE);
  const prefixEnd = text.lastIndexOf("\n", screen * 8) + 1;
  let cut = prefixEnd > screen ? cutOffsets(text.slice(0, prefixEnd), screen, Infinity)[0] : undefined;
  if (cut === undefined) cut = cutOffsets(text, screen, Infinity)[0];
  if (cut === undefined) return whole();
  const firstText = text.slice(0, cut);
  let cutter: Cutter | null = null;
  // Made on first use, after the first screen.
  const rest = () => (cutter ??= new Cutter(firstText, text.slice(cut), pieceSize, cutStretch));
  return {
    get first() {
      return (first ??= toEditorMarkdown(firstText));
    },
    hasRest: true,
    get rest() {
      const c = rest();
      while (!c.done) c.cutSome();
      return c.pieces;
    },
    get cut() {
      return rest().pieces;
    },
    get allCut() {
      return rest().done;
    },
    get restText() {
      return rest().text;
    },
    cutSome: () => rest().cutSome(),
    restFrom: (index) => rest().restFrom(index),
  };
}

/**
 * The kit's text for a later piece: its leading empty paragraphs, then the piece (`kitBody`, when
 * the caller has already written it with the kit's blank-line convention).
 */
export function pieceKitText(piece: Piece, kitBody = toEditorMarkdown(piece.text)): string {
  return "<br />\n\n".repeat(piece.blanks) + kitBody;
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

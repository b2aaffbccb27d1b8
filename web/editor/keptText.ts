// The file's own text for what the user did not edit. The writer writes a document in its own
// conventions (list markers, table rules, escapes, spacing); taken whole, saving a file that was
// opened and left alone rewrote much of it. Here the writer's text for the document as it was read
// is kept: at each write-back, the top-level blocks whose written text is unchanged since then
// take the file's own text, with the file's own spacing between two of them, and only the blocks
// in between take the writer's.
import { lineStartOf, topLevelBlocks, type BlockRange } from "./blankLines";
import { blocksLater } from "./keptBlocks";

interface Outline {
  /** The blocks of the writer's text as read. */
  written: BlockRange[];
  /** For each of those, the file's block it stands for, or null when none is known. */
  original: (BlockRange | null)[];
  /** The file's link reference definitions, which the editor holds inside the links. */
  definitions: BlockRange[];
}

const DEFINITION = "definition";
// How far apart two texts' blocks may be found again after blocks that differ.
const RESYNC_SPAN = 8;
// Blocks in a row that must agree for the two texts to be found in step again.
const RESYNC_RUN = 2;
// Neighbours written anew, one at a time on each side, before the writer's whole text is taken.
const MAX_WIDENING = 6;
const CHUNK = 4096;
// Texts up to this length are outlined when first needed, in a few milliseconds; longer ones in
// the background, and until then an edit writes the writer's whole text.
const OUTLINE_NOW_LIMIT = 24 * 1024;
// The text around a change that is read again to check the cut, at most: past it (a change next
// to a block of many pages), the writer's whole text is taken rather than a slow key.
const CHECK_LIMIT = 64 * 1024;

export class KeptText {
  private read: string | null = null;
  private outline: Outline | null = null;
  private newline: "\r\n" | "\n" = "\n";
  private readonly originalBlocks: Promise<BlockRange[]> | null;

  /**
   * @param original the file's text the editor was given
   * @param outlined called when the outline of a long text arrives, from when on edits keep the
   *   file's text of the blocks they did not touch
   */
  constructor(
    readonly original: string,
    private readonly outlined: () => void = () => undefined,
  ) {
    this.originalBlocks = original.length > OUTLINE_NOW_LIMIT ? blocksLater(original) : null;
  }

  /** The writer's text for the document as the editor read it. */
  setRead(written: string): void {
    this.read = written;
    this.outline = null;
    this.newline = written.includes("\r\n") ? "\r\n" : "\n";
    const originalBlocks = this.originalBlocks;
    if (originalBlocks === null) return;
    Promise.all([blocksLater(written), originalBlocks])
      .then(([readBlocks, blocks]) => {
        if (this.read !== written) return;
        this.outline = pairBlocks(readBlocks, blocks);
        this.outlined();
      })
      .catch(() => undefined);
  }

  /** The text to save for the writer's text of the editor's document now. */
  text(written: string): string {
    const read = this.read;
    if (read === null) return written;
    if (written === read) return this.original;
    if (this.outline === null) {
      if (this.originalBlocks !== null) return written;
      this.outline = outlineOf(read, this.original);
    }
    try {
      return this.spliced(read, written) ?? written;
    } catch {
      return written;
    }
  }

  private spliced(read: string, now: string): string | null {
    const { written: w, original: b } = this.outline!;
    const n = w.length;
    if (n === 0) return null;
    const p = commonPrefix(read, now);
    const s = commonSuffix(read, now, Math.min(read.length, now.length) - p);
    const readTail = read.length - s;
    const toNow = (offset: number) => now.length - (read.length - offset);
    // A block is unchanged when its text is and a line still ends after it (before it).
    const lineEndAt = (at: number) => at === now.length || now[at] === "\n" || now[at] === "\r";
    let head = 0;
    while (head < n && b[head] && w[head]!.end <= p && lineEndAt(w[head]!.end)) head++;
    let tail = n;
    while (tail > head && b[tail - 1]) {
      const start = lineStartOf(read, w[tail - 1]!.start);
      if (start < readTail || (toNow(start) > 0 && now[toNow(start) - 1] !== "\n")) break;
      tail--;
    }
    // When in doubt, the neighbours are written anew: one side, the other, then both.
    const down = (at: number) => {
      do at--;
      while (at > 0 && !b[at - 1]);
      return Math.max(0, at);
    };
    const up = (at: number) => {
      do at++;
      while (at < n && !b[at]);
      return Math.min(n, at);
    };
    for (let widened = 0; widened <= MAX_WIDENING; widened++) {
      const tries: [number, number][] = [[head, tail]];
      if (head > 0) tries.push([down(head), tail]);
      if (tail < n) tries.push([head, up(tail)]);
      for (const [h, t] of tries) {
        const text = this.tryCut(read, now, h, t, p, readTail);
        if (text !== null) return text;
      }
      if (head === 0 && tail === n) break;
      head = down(head);
      tail = up(tail);
    }
    return null;
  }

  // The file's text with the blocks [head, tail) of the writer's text as read (and the spacing
  // around them) replaced by the writer's text of now; null when the result would not read as the
  // writer's text does around the cut.
  private tryCut(read: string, now: string, head: number, tail: number, p: number, readTail: number): string | null {
    const { written: w, original: b, definitions } = this.outline!;
    const original = this.original;
    const n = w.length;
    const toNow = (offset: number) => now.length - (read.length - offset);
    // Where the file's text is left and the writer's taken: at the start of the first block written
    // anew when the spacing before it is unchanged, else at the end of the last block kept.
    let cutRead = 0;
    let cutOriginal = 0;
    const next = head < tail ? b[head] : null;
    const nextStart = next ? lineStartOf(read, w[head]!.start) : Infinity;
    if (next && nextStart <= p) {
      cutRead = nextStart;
      cutOriginal = lineStartOf(original, next.start);
    } else if (head > 0) {
      cutRead = w[head - 1]!.end;
      cutOriginal = b[head - 1]!.end;
    }
    // Likewise at the other end: after the last block written anew when the spacing after it
    // (or the file's end) is unchanged, else before the first block kept.
    let endNow = now.length;
    let endOriginal = original.length;
    let endsInBlock = false;
    const previous = tail > head ? b[tail - 1] : null;
    if (previous && w[tail - 1]!.end >= readTail) {
      endNow = toNow(w[tail - 1]!.end);
      endOriginal = previous.end;
      endsInBlock = true;
    } else if (tail < n) {
      endNow = toNow(lineStartOf(read, w[tail]!.start));
      endOriginal = lineStartOf(original, b[tail]!.start);
    }
    if (cutRead > endNow || cutOriginal > endOriginal) return null;
    const newline = this.newline;
    let middle = now.slice(cutRead, endNow);
    // Definitions among the blocks written anew stay: kept blocks may still use them.
    const dropped = definitions.filter((d) => d.start >= cutOriginal && d.end <= endOriginal);
    if (dropped.length > 0) {
      const lines = dropped.map((d) => original.slice(lineStartOf(original, d.start), d.end)).join(newline);
      if (endsInBlock) middle += newline + newline + lines;
      else if (tail === n) middle += newline + lines + newline;
      else middle += lines + newline + newline;
    }
    const result = () => original.slice(0, cutOriginal) + middle + original.slice(endOriginal);
    if (dropped.length === 0 && this.apartAtCut(read, now, head, tail, cutRead, cutOriginal, endNow, endOriginal, middle)) return result();
    // The blocks around the cut must read as they do in the writer's text: a kept list next to a
    // written one could otherwise become one list, a kept line the continuation of a paragraph.
    const fromOriginal = head > 0 ? lineStartOf(original, b[head - 1]!.start) : 0;
    const toOriginal = tail < n ? b[tail]!.end : original.length;
    const mixed = original.slice(fromOriginal, cutOriginal) + middle + original.slice(endOriginal, toOriginal);
    const fromNow = head > 0 ? lineStartOf(read, w[head - 1]!.start) : 0;
    const toNowEnd = tail < n ? toNow(w[tail]!.end) : now.length;
    if (mixed.length > CHECK_LIMIT || toNowEnd - fromNow > CHECK_LIMIT) return null;
    const expected = topLevelBlocks(now.slice(fromNow, toNowEnd)).filter((x) => x.kind !== DEFINITION);
    // The kept blocks must also be whole blocks of the writer's text now (not the start of a list
    // that the edit made longer).
    if (head > 0 && expected[0]?.end !== w[head - 1]!.end - fromNow) return null;
    if (tail < n && expected[expected.length - 1]?.start !== toNow(w[tail]!.start) - fromNow) return null;
    const found = topLevelBlocks(mixed);
    const blocks = found.filter((x) => x.kind !== DEFINITION);
    const definitionsKept = definitions.filter((d) => d.start >= fromOriginal && d.end <= toOriginal).length;
    if (found.length - blocks.length !== definitionsKept) return null;
    if (blocks.length !== expected.length || blocks.some((x, i) => x.kind !== expected[i]!.kind)) return null;
    if (head > 0) {
      const first = blocks[0]!;
      if (first.start !== b[head - 1]!.start - fromOriginal || first.end !== b[head - 1]!.end - fromOriginal) return null;
    }
    if (tail < n) {
      const last = blocks[blocks.length - 1]!;
      const shift = mixed.length - toOriginal;
      if (last.start !== b[tail]!.start + shift || last.end !== b[tail]!.end + shift) return null;
    }
    return result();
  }

  // Whether the kept blocks on both sides of the cut are set apart from the text written anew by
  // an empty line, in the file's text and in the writer's, and are blocks that such a line ends
  // and that start afresh after one: then each reads as it did, whatever the text between, and
  // the texts need not be read again (which costs milliseconds a key in a long document).
  private apartAtCut(
    read: string,
    now: string,
    head: number,
    tail: number,
    cutRead: number,
    cutOriginal: number,
    endNow: number,
    endOriginal: number,
    middle: string,
  ): boolean {
    const { written: w, original: b } = this.outline!;
    const original = this.original;
    const n = w.length;
    // The writer starts every line of a list or of indented code with a marker or indentation: a
    // line of neither on the edge of the text written anew is no such block's.
    const lines = middle.split("\n").filter((line) => !BLANK.test(line));
    const plainEdge = (line: string | undefined) => line !== undefined && !/^[ \t]/.test(line) && !LIST_MARKER.test(line);
    if (head > 0) {
      const kept = b[head - 1]!;
      if (!plainEdge(lines[0]) && !endsAtEmptyLine(kept, original)) return false;
      const keptEnd = w[head - 1]!.end;
      // The empty line: in the file's spacing kept, or at the start of the text written anew.
      const gapOriginal = cutOriginal > kept.end ? original.slice(kept.end, cutOriginal) : null;
      const gapRead = cutRead > keptEnd ? read.slice(keptEnd, cutRead) : null;
      const opening = EMPTY_LINE_AFTER.test(middle);
      if (!(gapOriginal === null ? opening : EMPTY_LINE.test(gapOriginal))) return false;
      if (!(gapRead === null ? opening : EMPTY_LINE.test(gapRead))) return false;
    }
    if (tail < n) {
      const kept = b[tail]!;
      if (!startsAfresh(kept, original, plainEdge(lines[lines.length - 1])) || !startsAfresh(w[tail]!, read, true)) return false;
      const keptStart = lineStartOf(original, kept.start);
      const keptStartNow = now.length - (read.length - lineStartOf(read, w[tail]!.start));
      const gapOriginal = keptStart > endOriginal ? original.slice(endOriginal, keptStart) : null;
      const gapNow = keptStartNow > endNow ? now.slice(endNow, keptStartNow) : null;
      const closing = EMPTY_LINE_BEFORE.test(middle);
      if (!(gapOriginal === null ? closing : EMPTY_LINE.test(gapOriginal))) return false;
      if (!(gapNow === null ? closing : EMPTY_LINE.test(gapNow))) return false;
    }
    return true;
  }
}

const EMPTY_LINE = /\n[ \t]*\r?\n/;
const EMPTY_LINE_AFTER = /^[ \t]*\r?\n[ \t]*\r?\n/;
const EMPTY_LINE_BEFORE = /\r?\n[ \t]*\r?\n[ \t]*$/;
const FENCE = /^ {0,3}(?:`{3,}|~{3,}|\${2,})/;
const BLANK = /^[ \t\r]*$/;
const LIST_MARKER = /^(?:[*+-]|\d{1,9}[.)]|\[\^)/;

// Blocks that an empty line ends, whatever follows: not a list or footnote, whose items go on
// past empty lines, nor indented code, which does.
function endsAtEmptyLine(block: BlockRange, text: string): boolean {
  const kind = block.kind ?? "";
  if (kind.startsWith("list") || kind === "footnoteDefinition") return false;
  return kind !== "code" || FENCE.test(text.slice(lineStartOf(text, block.start), block.end));
}

// Blocks that start afresh after an empty line: in the first column (not a line that would go on
// with a list item before it), and not a list (which would join a list before it) unless no list
// comes before.
function startsAfresh(block: BlockRange, text: string, noListBefore: boolean): boolean {
  const kind = block.kind ?? "";
  if (!noListBefore && (kind.startsWith("list") || kind === "footnoteDefinition")) return false;
  return lineStartOf(text, block.start) === block.start;
}

/** The blocks of the writer's text as read, each with the file's block it stands for. */
export function outlineOf(read: string, original: string): Outline {
  return pairBlocks(topLevelBlocks(read), topLevelBlocks(original));
}

function pairBlocks(written: BlockRange[], all: BlockRange[]): Outline {
  const definitions = all.filter((x) => x.kind === DEFINITION);
  const blocks = all.filter((x) => x.kind !== DEFINITION);
  const paired: (BlockRange | null)[] = new Array(written.length).fill(null);
  const agree = (i: number, j: number) => written[i]!.kind === blocks[j]!.kind;
  let i = 0;
  let j = 0;
  while (i < written.length && j < blocks.length) {
    if (agree(i, j)) {
      paired[i++] = blocks[j++]!;
      continue;
    }
    const step = resync(i, j, written.length, blocks.length, agree);
    if (step === null) break;
    i += step[0];
    j += step[1];
  }
  // Past blocks that could not be put in step, the texts may still end alike.
  for (let a = written.length - 1, c = blocks.length - 1; a >= i && c >= j && agree(a, c); a--, c--) paired[a] = blocks[c]!;
  return { written, original: paired, definitions };
}

// The nearest skip on either side after which the texts' blocks agree again for a few blocks.
function resync(i: number, j: number, n: number, m: number, agree: (i: number, j: number) => boolean): [number, number] | null {
  for (let span = 1; span <= RESYNC_SPAN; span++) {
    for (let di = 0; di <= span; di++) {
      const dj = span - di;
      let run = 0;
      while (run < RESYNC_RUN && i + di + run < n && j + dj + run < m && agree(i + di + run, j + dj + run)) run++;
      if (run === RESYNC_RUN || (run > 0 && (i + di + run === n || j + dj + run === m))) return [di, dj];
    }
  }
  return null;
}

/** The length of the text `a` and `b` begin with. */
export function commonPrefix(a: string, b: string): number {
  const n = Math.min(a.length, b.length);
  let at = 0;
  // Compared a chunk at a time: a slice comparison runs at memory speed.
  while (at + CHUNK <= n && a.slice(at, at + CHUNK) === b.slice(at, at + CHUNK)) at += CHUNK;
  while (at < n && a.charCodeAt(at) === b.charCodeAt(at)) at++;
  return at;
}

/** The length of the text `a` and `b` end with, at most `limit`. */
export function commonSuffix(a: string, b: string, limit: number): number {
  const n = Math.min(a.length, b.length, limit);
  let at = 0;
  while (at + CHUNK <= n && a.slice(a.length - at - CHUNK, a.length - at) === b.slice(b.length - at - CHUNK, b.length - at)) at += CHUNK;
  while (at < n && a.charCodeAt(a.length - 1 - at) === b.charCodeAt(b.length - 1 - at)) at++;
  return at;
}

// The document text of a serialisation made of block texts, converted piece by piece. The
// blank-line pass changes only runs of empty and "<br />" lines (outside fences), and what it
// makes of a run depends on that run alone. So the text may be cut after a block whose last
// line is text, before the next block whose first line is text, as long as the blocks between
// them (empty paragraphs, most often) have no text at either end: the blocks up to the cut form
// a segment, converted on its own, and the blocks between form its gap, converted between two
// stand-in text lines. A keystroke converts only its own segment.
import { BREAK_LINE_PATTERN, fenceOpening, fromEditorMarkdown, isFenceClose } from "../blankLines";
import { dropTrailingEmptyLines } from "../writeBack";

/** A block's text as the kit wrote it, with what the conversion needs to know about it. */
export interface BlockText {
  text: string;
  /** Cached: the first and last lines are text, no fence stays open at the end, no CR. */
  solid?: { start: boolean; end: boolean; fencesClosed: boolean; plain: boolean };
}

const TEXT_LINE = (line: string) => !(line.trim() === "" || BREAK_LINE_PATTERN.test(line));
const SEPARATOR = "\n\n";
// Stands for the text lines around a gap while the gap is converted.
const EDGE = "x";

// What the conversion makes of `blocks` between two text lines: the line ends, empty lines and
// whatever else joins them.
function gapText(blocks: readonly BlockText[]): string {
  const converted = fromEditorMarkdown([EDGE, ...blocks.map((b) => b.text), EDGE].join(SEPARATOR));
  return converted.slice(EDGE.length, converted.length - EDGE.length);
}

function solidity(block: BlockText): NonNullable<BlockText["solid"]> {
  if (block.solid) return block.solid;
  const { text } = block;
  const firstEnd = text.indexOf("\n");
  const first = firstEnd === -1 ? text : text.slice(0, firstEnd);
  const last = text.slice(text.lastIndexOf("\n") + 1);
  let fence: string | null = null;
  if (text.includes("```") || text.includes("~~~")) {
    for (const line of text.split("\n")) {
      if (fence !== null) {
        if (isFenceClose(line, fence)) fence = null;
      } else {
        fence = fenceOpening(line);
      }
    }
  }
  block.solid = { start: TEXT_LINE(first), end: TEXT_LINE(last), fencesClosed: fence === null, plain: !text.includes("\r") };
  return block.solid;
}

/**
 * Keeps the blocks of the last document text, its segments and the converted text of each, so
 * that a change converts only the segments around the blocks it replaced.
 */
export class SegmentCache<B extends BlockText = BlockText> {
  private list: B[] = [];
  /** Index in `list` of each segment's first block, ascending. */
  private starts: number[] = [];
  /** Index in `list` where each segment's gap begins (the list's end for the last segment). */
  private gaps: number[] = [];
  /** Each segment's converted text followed by its converted gap. */
  private pieces: string[] = [];
  private joined = "";
  // The text as a flat string made earlier, with the segments in `window` changed since: a slice
  // of a flat string copies nothing, while one of a joined text copies all of it first. A
  // keystroke then joins only the pieces of the window, which stays where the typing is.
  private base = "";
  private window: { from: number; to: number; baseFrom: number; baseTo: number } | null = null;

  /** The blocks of the last text, in order. */
  get blocks(): readonly B[] {
    return this.list;
  }

  /** The last text given. */
  get text(): string {
    return this.joined;
  }

  /**
   * The document text (LF line ends) for the kit text `blocks.join("\n\n")` plus its final line
   * end, where `blocks` are the last text's blocks with those in [from, to) replaced by `added`.
   * Null when a block leaves a fence open or holds a CR (the caller then converts the whole
   * text); the last text stays as it was then.
   */
  replace(from: number, to: number, added: readonly B[]): string | null {
    // A CR in a block would change how the whole text's lines are joined.
    for (const block of added) {
      const solid = solidity(block);
      if (!solid.fencesClosed || !solid.plain) return null;
    }
    const { list, starts, gaps } = this;
    // A cut depends only on the blocks from the text line before it to the one after it, so the
    // cuts among blocks that stay stay too: from the start of the segment that holds the block
    // before `from`, to the first cut after `to` that the change cannot reach (past the next
    // segment's start when `to` lies in a gap), the blocks are cut afresh; the rest is kept.
    const first = from === 0 || starts.length === 0 ? 0 : runAt(starts, from - 1);
    let end = starts.length;
    if (to < list.length) {
      const holder = runAt(starts, to);
      end = Math.min(starts.length, to < gaps[holder]! ? holder + 1 : holder + 2);
    }
    // Segments follow the blocks cut afresh unless these run to the end.
    const followed = end < starts.length;
    const cutFrom = first < starts.length ? starts[first]! : from;
    const cutTo = followed ? starts[end]! : list.length;
    const members = list.slice(cutFrom, from).concat(added, list.slice(to, cutTo));
    const cut = segmentsOf(members, followed);
    const texts = cut.starts.map((start, k) => {
      const next = cut.starts[k + 1] ?? (followed ? members.length : null);
      if (next === null) return convertLast(members.slice(start));
      const gap = cut.gaps[k]!;
      return convert(members.slice(start, gap)) + gapText(members.slice(gap, next));
    });

    this.joined = this.joinedWith(first, end, texts);
    const shift = added.length - (to - from);
    const moved = (index: number) => cutFrom + index;
    this.list = spliced(list, from, to, added);
    this.starts = spliced(starts, first, end, cut.starts.map(moved));
    this.gaps = spliced(gaps, first, end, cut.gaps.map(moved));
    if (shift !== 0) {
      for (let k = first + cut.starts.length; k < this.starts.length; k++) {
        this.starts[k]! += shift;
        this.gaps[k]! += shift;
      }
    }
    return this.joined;
  }

  // The text with the pieces of segments [first, end) replaced by `texts`, which also replace
  // them in `pieces`. The window grows to hold those segments; the text outside it is `base`.
  private joinedWith(first: number, end: number, texts: string[]): string {
    const { window, base } = this;
    const from = window && window.from <= first ? window : { from: first, baseFrom: this.lengthBefore(first) };
    const to = window && window.to >= end ? window : { to: end, baseTo: base.length - this.lengthFrom(end) };
    const windowEnd = to.to + texts.length - (end - first);
    this.pieces = spliced(this.pieces, first, end, texts);
    const changed = this.pieces.slice(from.from, windowEnd).join("");
    const joined = base.slice(0, from.baseFrom) + changed + base.slice(to.baseTo);
    this.window = { from: from.from, to: windowEnd, baseFrom: from.baseFrom, baseTo: to.baseTo };
    // Once the window holds much of the text, joining it costs as much as starting afresh.
    if (changed.length > Math.max(1 << 16, joined.length >> 3)) {
      this.base = joined;
      this.window = null;
    }
    return joined;
  }

  // The length of the pieces before segment `index`, and of those from it on.
  private lengthBefore(index: number): number {
    let sum = 0;
    for (let k = 0; k < index; k++) sum += this.pieces[k]!.length;
    return sum;
  }

  private lengthFrom(index: number): number {
    let sum = 0;
    for (let k = index; k < this.pieces.length; k++) sum += this.pieces[k]!.length;
    return sum;
  }
}

// The segments of `blocks`: where each starts and where its gap begins. When `followed`, a
// segment starts right after the blocks, and the blocks at their end that may lie in a gap are
// the last gap.
function segmentsOf(blocks: readonly BlockText[], followed: boolean): { starts: number[]; gaps: number[] } {
  const starts = [0];
  const gaps: number[] = [];
  // The last block with text at one of its ends: one that may not lie in a gap.
  let solid = -1;
  for (let i = 0; i < blocks.length; i++) {
    const block = solidity(blocks[i]!);
    if (!block.start && !block.end) continue;
    if (solid >= 0 && solidity(blocks[solid]!).end && block.start) {
      gaps.push(solid + 1);
      starts.push(i);
    }
    solid = i;
  }
  gaps.push(followed ? solid + 1 : blocks.length);
  return { starts, gaps };
}

function convert(blocks: readonly BlockText[]): string {
  return fromEditorMarkdown(blocks.map((b) => b.text).join(SEPARATOR));
}

// The last segment also gets the final line end and loses the empty lines after its last block.
function convertLast(blocks: readonly BlockText[]): string {
  let text = blocks.map((b) => b.text).join(SEPARATOR);
  const end = text.charCodeAt(text.length - 1);
  if (end !== 10 && end !== 13) text += "\n";
  return fromEditorMarkdown(dropTrailingEmptyLines(text));
}

/**
 * The run that holds `index`, for runs given by their first indices (`starts`, ascending, the
 * first one at most `index`).
 */
export function runAt(starts: readonly number[], index: number): number {
  let low = 0;
  let high = starts.length - 1;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (starts[mid]! <= index) low = mid;
    else high = mid - 1;
  }
  return low;
}

/** `list` with [from, to) replaced by `items`: in place, unless there are too many items to pass as arguments. */
export function spliced<T>(list: T[], from: number, to: number, items: readonly T[]): T[] {
  if (items.length > 4096) return list.slice(0, from).concat(items, list.slice(to));
  list.splice(from, to - from, ...items);
  return list;
}

// Serialises a document by its top-level blocks, reusing the text of every block that the last
// serialisation already wrote. ProseMirror keeps unchanged blocks as the very same objects, so a
// keystroke serialises one block and joins the rest, instead of the whole document.
//
// The joined text equals the full serialisation because the writer puts exactly one empty line
// between top-level blocks and writes each one on its own, with two exceptions handled here:
// - neighbouring lists: the writer alternates their markers ("*"/"-", "."/")") so that they stay
//   two lists on the next read, also across empty paragraphs (which become mere empty lines); a
//   run of neighbouring lists and empty paragraphs is therefore one unit;
// - an empty paragraph is written as "<br />" except when it is the editor's last block; whether a
//   unit holds that block is part of its cache key.
import type { Node, Schema } from "@milkdown/kit/prose/model";
import { replacedBlocks } from "./changes";
import { SegmentCache, runAt, spliced, type BlockText } from "./segments";

const LIST_TYPES = new Set(["bullet_list", "ordered_list"]);
// Written after each unit so that the unit's own text ends exactly where the join begins.
const SENTINEL = "lumora-block-end";
const SENTINEL_TAIL = "\n\n" + SENTINEL + "\n";
// Units written in one call of the writer when priming.
const PRIME_BATCH = 32;

interface Entry extends BlockText {
  nodes: readonly Node[];
  holdsLast: boolean;
}

// The document that the last document text was written for, with the child index of each of its
// units' first block (the units themselves are the segment cache's blocks).
interface Written {
  doc: Node;
  last: Node | null;
  unitStarts: number[];
}

// The units that a new document rewrites: those in [from, to) of the last document become the
// units of the new document's children [childFrom, childTo).
interface Rewrite {
  from: number;
  to: number;
  childFrom: number;
  childTo: number;
}

export interface BlockCacheStats {
  /** Units written afresh by the last call. */
  written: number;
  /** Units taken from the cache by the last call. */
  reused: number;
}

export class BlockCache {
  private cache = new Map<Node, Entry>();
  private segments = new SegmentCache<Entry>();
  private written: Written | null = null;
  readonly stats: BlockCacheStats = { written: 0, reused: 0 };

  /**
   * @param full the kit's serialiser of a whole document
   * @param lastBlock the editor's current last top-level block (the one the paragraph writer
   *   compares against), or null when there is no editor yet
   */
  constructor(
    private readonly schema: Schema,
    private readonly full: (doc: Node) => string,
    private readonly lastBlock: () => Node | null,
  ) {}

  serialize(doc: Node): string {
    if (doc.type !== this.schema.topNodeType || doc.childCount === 0) return this.full(doc);
    const walked = this.walk(doc, 0, doc.childCount, this.lastBlock());
    if (walked === null) return this.full(doc);
    const { entries } = walked;
    this.count(walked.written, entries.length);
    this.prune(entries);
    let result = entries.map((e) => e.text).join("\n\n");
    const end = result.charCodeAt(result.length - 1);
    if (result && end !== 10 && end !== 13) result += "\n";
    return result;
  }

  /**
   * The document text with LF line ends (as `documentText` gives it for the serialisation),
   * converted segment by segment; null when only a conversion of the whole text can give it.
   * Only the units and segments that differ from the last document's are written and
   * converted again; the rest of the text is taken from the last one.
   */
  documentText(doc: Node): string | null {
    if (doc.type !== this.schema.topNodeType || doc.childCount === 0) return null;
    const last = this.lastBlock();
    const rewrite = this.rewrite(doc, last);
    if (rewrite === null) {
      this.written = { ...this.written!, doc, last };
      this.count(0, this.segments.blocks.length);
      return this.segments.text;
    }
    const walked = this.walk(doc, rewrite.childFrom, rewrite.childTo, last);
    if (walked === null) return null;
    const text = this.segments.replace(rewrite.from, rewrite.to, walked.entries);
    if (text === null) return null;
    // The units after the rewritten ones keep their blocks, moved by the change in their number.
    const previous = this.written;
    const unitStarts = spliced(previous?.unitStarts ?? [], rewrite.from, rewrite.to, walked.starts);
    const shift = previous ? doc.childCount - previous.doc.childCount : 0;
    if (shift !== 0) for (let k = rewrite.from + walked.starts.length; k < unitStarts.length; k++) unitStarts[k]! += shift;
    this.written = { doc, last, unitStarts };
    const entries = this.segments.blocks;
    this.count(walked.written, entries.length);
    this.prune(entries);
    return text;
  }

  /**
   * Writes the text of the blocks between `from` and `to` (block boundaries) not yet cached,
   * without going through the rest of the document.
   */
  prime(doc: Node, from = 0, to = doc.content.size): void {
    if (doc.type !== this.schema.topNodeType || doc.childCount === 0) return;
    const [first, end] = childrenBetween(doc, from, to);
    this.primeChildren(doc, first, end);
  }

  /**
   * `prime` for the top-level blocks [first, end) by child index. The units not yet cached are
   * written several to one call of the writer, whose cost is mostly per call for a single block.
   */
  primeChildren(doc: Node, first: number, end: number): void {
    if (doc.type !== this.schema.topNodeType) return;
    const last = this.lastBlock();
    let batch: Node[][] = [];
    const write = () => {
      const texts = batch.length > 1 ? this.unitTexts(batch) : null;
      batch.forEach((unit, i) => this.entryFor(unit, last, texts?.[i]));
      batch = [];
    };
    for (const { nodes } of units(doc, Math.max(0, first), Math.min(end, doc.childCount))) {
      const old = this.cache.get(nodes[0]!);
      if (old && old.holdsLast === (last !== null && nodes.includes(last)) && sameNodes(old.nodes, nodes)) continue;
      batch.push(nodes);
      if (batch.length === PRIME_BATCH) write();
    }
    write();
  }

  // Which units of the last document `doc` rewrites: those from the first top-level block that
  // is not the very same object to the last one, widened to whole units; null when there are
  // none. Everything, the first time.
  private rewrite(doc: Node, last: Node | null): Rewrite | null {
    const written = this.written;
    if (written === null) return { from: 0, to: this.segments.blocks.length, childFrom: 0, childTo: doc.childCount };
    const before = written.doc;
    if (doc === before && last === written.last) return null;
    // Whether a unit holds the last block is part of its text: when the last block is another
    // one, the old and the new one are rewritten wherever they are.
    const lastMoved = last !== written.last;
    const kept = (node: Node, old: Node) => node === old && !(lastMoved && (node === last || node === written.last));
    const count = doc.childCount;
    const oldCount = before.childCount;
    const limit = Math.min(count, oldCount);
    let head = 0;
    let tail = 0;
    // A key press replaces a block or two: which ones the model may know without a pass over all.
    const replaced = lastMoved || count !== oldCount ? null : replacedBlocks(before, doc);
    if (replaced) {
      head = replaced.last < replaced.first ? count : replaced.first;
      tail = replaced.last < replaced.first ? 0 : count - 1 - replaced.last;
    } else {
      while (head < limit && kept(doc.child(head), before.child(head))) head++;
      while (tail < limit - head && kept(doc.child(count - 1 - tail), before.child(oldCount - 1 - tail))) tail++;
    }
    if (head === count && count === oldCount) return null;
    const { unitStarts } = written;
    // A list or empty paragraph next to the change may join a list that the change brought, so
    // its whole unit is rewritten; any other block is a unit of its own and a firm boundary.
    let from = 0;
    if (head > 0) {
      const unit = runAt(unitStarts, head - 1);
      from = joins(before.child(head - 1)) ? unit : unit + 1;
    }
    let to = unitStarts.length;
    if (tail > 0) {
      const firstKept = oldCount - tail;
      const unit = runAt(unitStarts, firstKept);
      to = joins(before.child(firstKept)) ? unit + 1 : unit;
    }
    return { from, to, childFrom: unitEnd(written, from), childTo: unitEnd(written, to) + count - oldCount };
  }

  // The units of the children [first, end) with the child index each starts at, cached or written
  // now; null when a unit could not be written on its own.
  private walk(doc: Node, first: number, end: number, last: Node | null): { entries: Entry[]; starts: number[]; written: number } | null {
    const entries: Entry[] = [];
    const starts: number[] = [];
    let written = 0;
    for (const unit of units(doc, first, end)) {
      const entry = this.entryFor(unit.nodes, last);
      if (entry === null) {
        this.cache.clear();
        return null;
      }
      if (entry.nodes === unit.nodes) written++;
      entries.push(entry);
      starts.push(unit.start);
    }
    return { entries, starts, written };
  }

  private count(written: number, units: number): void {
    this.stats.written = written;
    this.stats.reused = units - written;
  }

  // Entries of blocks that have left the document are dropped once they are as many as the
  // document's own, rather than by building a new map on every call.
  private prune(entries: readonly Entry[]): void {
    if (this.cache.size > 2 * entries.length + 64) this.cache = new Map(entries.map((e) => [e.nodes[0]!, e]));
  }

  // The unit's cached entry, or one written now and cached; null when the unit cannot be
  // written on its own. A new entry holds `unit` itself as its nodes.
  private entryFor(unit: Node[], last: Node | null, written?: string | null): Entry | null {
    const first = unit[0]!;
    const holdsLast = last !== null && unit.includes(last);
    const old = this.cache.get(first);
    if (old && old.holdsLast === holdsLast && sameNodes(old.nodes, unit)) return old;
    const text = written ?? this.unitText(unit);
    if (text === null) return null;
    const entry = { nodes: unit, holdsLast, text };
    this.cache.set(first, entry);
    return entry;
  }

  /** Forgets every cached block (for a new document). */
  clear(): void {
    this.cache.clear();
    this.segments = new SegmentCache();
    this.written = null;
  }

  // The unit's text as the writer puts it between its neighbours, or null when the writer did
  // not end it the expected way (the caller then serialises the whole document).
  private unitText(unit: Node[]): string | null {
    const { schema } = this;
    const paragraph = schema.nodes["paragraph"];
    if (!paragraph) return null;
    const doc = schema.topNodeType.create(null, [...unit, paragraph.create(null, schema.text(SENTINEL))]);
    const text = this.full(doc);
    if (!text.endsWith(SENTINEL_TAIL)) return null;
    return text.slice(0, text.length - SENTINEL_TAIL.length);
  }

  // The texts of several units written in one call, each followed by a numbered sentinel
  // paragraph, as `unitText` writes one unit followed by its sentinel: no list or empty paragraph
  // joins across a paragraph with text, so each unit is written as alone. Null when the writer
  // did not put the sentinels on lines of their own with one empty line around each.
  private unitTexts(batch: Node[][]): string[] | null {
    const { schema } = this;
    const paragraph = schema.nodes["paragraph"];
    if (!paragraph) return null;
    const nodes: Node[] = [];
    batch.forEach((unit, i) => nodes.push(...unit, paragraph.create(null, schema.text(`${SENTINEL}-${i}`))));
    const text = this.full(schema.topNodeType.create(null, nodes));
    const texts: string[] = [];
    let at = 0;
    for (let i = 0; i < batch.length; i++) {
      const tail = `\n\n${SENTINEL}-${i}\n`;
      const end = text.indexOf(tail, at);
      if (end === -1) return null;
      const unit = text.slice(at, end);
      // A unit's own text never starts with a line end, nor holds a sentinel.
      if (unit.startsWith("\n") || unit.includes(SENTINEL)) return null;
      texts.push(unit);
      at = end + tail.length;
      if (i < batch.length - 1) {
        if (text[at] !== "\n") return null;
        at++;
      }
    }
    return at === text.length ? texts : null;
  }
}

const joins = (block: Node) => LIST_TYPES.has(block.type.name) || (block.type.name === "paragraph" && block.content.size === 0);

// The child index where unit `index` of the written document starts (its child count past the
// last unit).
function unitEnd(written: Written, index: number): number {
  return index < written.unitStarts.length ? written.unitStarts[index]! : written.doc.childCount;
}

// The indices of the top-level blocks between `from` and `to` (positions), as [first, end).
function childrenBetween(doc: Node, from: number, to: number): [number, number] {
  let first = doc.childCount;
  let end = 0;
  let offset = 0;
  for (let i = 0; i < doc.childCount; i++) {
    const start = offset;
    offset += doc.child(i).nodeSize;
    if (start < from || offset > to) continue;
    first = Math.min(first, i);
    end = i + 1;
  }
  return first < end ? [first, end] : [0, 0];
}

// The units of the top-level blocks [first, end): each block alone, except that a run of
// neighbouring lists and empty paragraphs is one unit.
function* units(doc: Node, first: number, end: number): Generator<{ start: number; nodes: Node[] }> {
  let unit: Node[] = [];
  let start = first;
  for (let i = first; i < end; i++) {
    const block = doc.child(i);
    const previous = unit[unit.length - 1];
    if (previous && !(joins(previous) && joins(block))) {
      yield { start, nodes: unit };
      unit = [];
      start = i;
    }
    unit.push(block);
  }
  if (unit.length > 0) yield { start, nodes: unit };
}

function sameNodes(a: readonly Node[], b: readonly Node[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// Serialises a document by its top-level blocks, reusing the text of every block that the last
// serialisation already wrote. ProseMirror keeps unchanged blocks as the very same objects, so a
// keystroke serialises one block and joins the rest, instead of the whole document.
//
// The joined text equals the full serialisation because the writer puts exactly one empty line
// between top-level blocks and writes each one on its own, with two exceptions handled here:
// - neighbouring lists: the writer alternates their markers ("*"/"-", "."/")") so that they stay
//   two lists on the next read; a run of neighbouring lists is therefore one unit;
// - an empty paragraph is written as "<br />" except when it is the editor's last block; whether a
//   unit holds that block is part of its cache key.
import type { Node, Schema } from "@milkdown/kit/prose/model";
import { SegmentCache, type BlockText } from "./segments";

const LIST_TYPES = new Set(["bullet_list", "ordered_list"]);
// Written after each unit so that the unit's own text ends exactly where the join begins.
const SENTINEL = "lumora-block-end";
const SENTINEL_TAIL = "\n\n" + SENTINEL + "\n";

interface Entry extends BlockText {
  nodes: readonly Node[];
  holdsLast: boolean;
}

export interface BlockCacheStats {
  /** Units written afresh by the last call. */
  written: number;
  /** Units taken from the cache by the last call. */
  reused: number;
}

export class BlockCache {
  private cache = new Map<Node, Entry>();
  private segments = new SegmentCache();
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
    const entries = this.walk(doc);
    if (entries === null) return this.full(doc);
    let result = entries.map((e) => e.text).join("\n\n");
    const end = result.charCodeAt(result.length - 1);
    if (result && end !== 10 && end !== 13) result += "\n";
    return result;
  }

  /**
   * The document text with LF line ends (as `documentText` gives it for the serialisation),
   * converted segment by segment; null when only a conversion of the whole text can give it.
   */
  documentText(doc: Node): string | null {
    if (doc.type !== this.schema.topNodeType || doc.childCount === 0) return null;
    const entries = this.walk(doc);
    return entries === null ? null : this.segments.documentText(entries);
  }

  /**
   * Writes the text of the blocks between `from` and `to` (block boundaries) not yet cached,
   * without going through the rest of the document.
   */
  prime(doc: Node, from = 0, to = doc.content.size): void {
    if (doc.type !== this.schema.topNodeType || doc.childCount === 0) return;
    const last = this.lastBlock();
    for (const unit of units(doc, from, to)) this.entryFor(unit, last);
  }

  // The document's units in order (cached or written now), or null when a unit could not be
  // written on its own.
  private walk(doc: Node): Entry[] | null {
    const last = this.lastBlock();
    const entries: Entry[] = [];
    let written = 0;
    for (const unit of units(doc)) {
      const entry = this.entryFor(unit, last);
      if (entry === null) {
        this.cache.clear();
        return null;
      }
      if (entry.nodes === unit) written++;
      entries.push(entry);
    }
    // Entries of blocks that have left the document are dropped once they are as many as the
    // document's own, rather than by building a new map on every call.
    if (this.cache.size > 2 * entries.length + 64) this.cache = new Map(entries.map((e) => [e.nodes[0]!, e]));
    this.stats.written = written;
    this.stats.reused = entries.length - written;
    return entries;
  }

  // The unit's cached entry, or one written now and cached; null when the unit cannot be
  // written on its own. A new entry holds `unit` itself as its nodes.
  private entryFor(unit: Node[], last: Node | null): Entry | null {
    const first = unit[0]!;
    const holdsLast = last !== null && unit.includes(last);
    const old = this.cache.get(first);
    if (old && old.holdsLast === holdsLast && sameNodes(old.nodes, unit)) return old;
    const text = this.unitText(unit);
    if (text === null) return null;
    const entry = { nodes: unit, holdsLast, text };
    this.cache.set(first, entry);
    return entry;
  }

  /** Forgets every cached block (for a new document). */
  clear(): void {
    this.cache.clear();
    this.segments = new SegmentCache();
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
}

// The units of the top-level blocks between `from` and `to`: each block alone, except that a run
// of neighbouring lists is one unit.
function* units(doc: Node, from = 0, to = doc.content.size): Generator<Node[]> {
  let unit: Node[] = [];
  let offset = 0;
  for (let i = 0; i < doc.childCount; i++) {
    const block = doc.child(i);
    const start = offset;
    offset += block.nodeSize;
    if (start < from || offset > to) continue;
    const previous = unit[unit.length - 1];
    if (previous && !(LIST_TYPES.has(previous.type.name) && LIST_TYPES.has(block.type.name))) {
      yield unit;
      unit = [];
    }
    unit.push(block);
  }
  if (unit.length > 0) yield unit;
}

function sameNodes(a: readonly Node[], b: readonly Node[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

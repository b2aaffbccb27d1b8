// Where two versions of a document differ, found without walking what they share: ProseMirror
// keeps every unchanged node as the very same object, so the comparison skips it at once.
import { Fragment, type Node } from "@milkdown/kit/prose/model";

export interface ChangedBlocks {
  /** Start of the first top-level block that differs, in the newer document. */
  from: number;
  /** End of the last top-level block that differs, in the newer document. */
  to: number;
  /** The same stretch in the older document. */
  fromBefore: number;
  toBefore: number;
}

/**
 * The stretch of whole top-level blocks in which `after` differs from `before`, or null when
 * their content is the same. A stretch that only lost blocks is empty (from === to).
 */
export function changedBlocks(before: Node, after: Node): ChangedBlocks | null {
  if (before === after) return null;
  // Several passes ask about the same change after each transaction; in a long document each
  // answer walks the blocks up to it.
  for (const known of recent) if (known.before === before && known.after === after) return known.result;
  const result = findChangedBlocks(before, after);
  recent.unshift({ before, after, result });
  recent.length = Math.min(recent.length, RECENT);
  return result;
}

const RECENT = 4;
const recent: { before: Node; after: Node; result: ChangedBlocks | null }[] = [];

/** The top-level blocks that one document replaced of another, as indices and positions. */
export interface ReplacedBlocks {
  first: number;
  /** Below `first` when none were replaced. */
  last: number;
  from: number;
  to: number;
  toBefore: number;
}

type Lineage = (before: Fragment, after: Fragment) => ReplacedBlocks | null;
// The editor's build patches the document model to remember, for a long list of top-level blocks
// made by replacing one of them (a key press), the list it came from; elsewhere there is none.
const lineage = (Fragment as unknown as { lumoraReplaced?: Lineage }).lumoraReplaced;

/**
 * The top-level blocks of `before` that `after` replaced when it came from it through
 * replacements of single blocks (a key press, say), found without walking the blocks in
 * between; null when that is not known. Blocks outside them are the very same objects.
 */
export function replacedBlocks(before: Node, after: Node): ReplacedBlocks | null {
  return lineage ? lineage(before.content, after.content) : null;
}

function findChangedBlocks(before: Node, after: Node): ChangedBlocks | null {
  const known = replacedBlocks(before, after);
  if (known) return known.last < known.first ? null : { from: known.from, to: known.to, fromBefore: known.from, toBefore: known.toBefore };
  const start = before.content.findDiffStart(after.content);
  if (start === null) return null;
  const end = after.content.findDiffEnd(before.content);
  // Repeated content lets the two ends cross; the stretch then starts where they met.
  let endAfter = end ? end.a : after.content.size;
  let endBefore = end ? end.b : before.content.size;
  const overlap = Math.max(start - endAfter, start - endBefore, 0);
  endAfter += overlap;
  endBefore += overlap;
  const [from, to] = wholeBlocks(after, start, endAfter);
  const [fromBefore, toBefore] = wholeBlocks(before, start, endBefore);
  // The blocks before the change are the same in both, so both stretches start together.
  const first = Math.min(from, fromBefore);
  return { from: first, to: Math.max(to, first), fromBefore: first, toBefore: Math.max(toBefore, first) };
}

/** [from, to] widened to the top-level blocks it touches. */
export function wholeBlocks(doc: Node, from: number, to: number): [number, number] {
  const $from = doc.resolve(from);
  const $to = doc.resolve(to);
  const start = $from.depth > 0 ? $from.before(1) : from;
  const end = $to.depth > 0 ? $to.after(1) : to;
  return [start, Math.max(start, end)];
}

/**
 * Calls `visit` for each node of the top-level blocks between `from` and `to` (block
 * boundaries), with the same arguments as `Node.descendants`, but enters no textblock or leaf:
 * what it looks for is a block structure (a list, a heading) that those cannot hold.
 */
export function visitBlockStructure(
  doc: Node,
  from: number,
  to: number,
  visit: (node: Node, pos: number, parent: Node, index: number) => boolean | void,
): void {
  doc.nodesBetween(from, to, (node, pos, parent, index) => {
    const descend = visit(node, pos, parent!, index);
    return descend !== false && !node.isTextblock && !node.isLeaf;
  });
}

// Numbered-list labels, heading ids and table cell alignment, kept as the kit keeps them, but
// looked at only where the document changed since the last look. The kit's own passes walk
// every node of the document after every change (twice per keystroke), which alone took tens
// of milliseconds per keystroke in a long document.
import type { Ctx, MilkdownPlugin } from "@milkdown/kit/ctx";
import { editorStateOptionsCtx, type Editor } from "@milkdown/kit/core";
import {
  bulletListSchema,
  headingIdGenerator,
  headingSchema,
  listItemSchema,
  orderedListSchema,
  syncHeadingIdPlugin,
  syncListOrderPlugin,
} from "@milkdown/kit/preset/commonmark";
import { keepTableAlignPlugin } from "@milkdown/kit/preset/gfm";
import type { Node, NodeType } from "@milkdown/kit/prose/model";
import { EditorState, Plugin, PluginKey, type Transaction } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";
import { changedBlocks, visitBlockStructure, wholeBlocks } from "./changes";
import { isLoadingStep } from "./loader";

interface ListTypes {
  bullet: NodeType;
  ordered: NodeType;
  item: NodeType;
}

/**
 * Adds to `tr` the label and list-type fixes that the top-level block `block` at `pos` needs: an
 * item of a numbered list is "ordered" and labelled by its number, and a bullet list whose first
 * item is "ordered" becomes a numbered list. Returns whether it added any.
 */
function fixBlockLabels(doc: Node, block: Node, pos: number, index: number, types: ListTypes, tr: Transaction): boolean {
  const fixer = listLabelFixer(types, tr);
  // What a list is made of: textblocks and leaves hold none.
  const enters = (node: Node) => !node.isTextblock && !node.isLeaf;
  if (fixer.visit(block, pos, doc, index) !== false && enters(block)) {
    block.nodesBetween(0, block.content.size, (node, offset, parent, i) => fixer.visit(node, pos + 1 + offset, parent!, i) !== false && enters(node));
  }
  return fixer.changed();
}

function listLabelFixer(types: ListTypes, tr: Transaction) {
  let changed = false;
  const label = (node: Node, pos: number, number: number, listType: string) => {
    const expected = `${number}.`;
    if (node.attrs.label === expected && node.attrs.listType === listType) return;
    tr.setNodeMarkup(pos, undefined, { ...node.attrs, label: expected, listType });
    changed = true;
  };
  const visit = (node: Node, pos: number, parent: Node, index: number): boolean | void => {
    if (node.type === types.bullet) {
      if (node.firstChild?.type !== types.item || node.firstChild.attrs.listType !== "ordered") return;
      tr.setNodeMarkup(pos, types.ordered, { spread: true });
      changed = true;
      // The kit labels the items of the new numbered list by their place in it, their list type
      // as it was.
      node.forEach((child, offset, i) => {
        if (child.type !== types.item) return;
        const expected = `${i + 1}.`;
        if (child.attrs.label !== expected) tr.setNodeMarkup(pos + 1 + offset, undefined, { ...child.attrs, label: expected });
      });
    } else if (node.type === types.item && parent.type === types.ordered) {
      const order = typeof parent.attrs.order === "number" ? parent.attrs.order : 1;
      label(node, pos, index + order, "ordered");
    }
  };
  return { visit, changed: () => changed };
}

/** A heading with text, where it is, and the id the kit's generator gives it alone. */
export interface HeadingEntry {
  node: Node;
  pos: number;
  base: string;
}

/** The headings with text between `from` and `to` (block boundaries), in order. */
export function collectHeadings(doc: Node, from: number, to: number, heading: NodeType, idOf: (node: Node) => string): HeadingEntry[] {
  const found: HeadingEntry[] = [];
  visitBlockStructure(doc, from, to, (node, pos) => {
    if (node.type === heading && node.textContent.trim().length > 0) found.push({ node, pos, base: idOf(node) });
  });
  return found;
}

// `node` with the node that starts at `offset` of its content given `attrs`.
function withAttrsAt(node: Node, offset: number, attrs: Record<string, unknown>): Node {
  const { node: child, index, offset: start } = node.childAfter(offset);
  if (!child) return node;
  const changed = start === offset ? child.type.create(attrs, child.content, child.marks) : withAttrsAt(child, offset - start - 1, attrs);
  return node.copy(node.content.replaceChild(index, changed));
}

/**
 * Gives every heading its id as the kit names it (a repeated id gets "-#2", "-#3", ...) and
 * returns the fixing transaction, or null when all are right. Updates the entries' nodes.
 *
 * Each step of a transaction copies the document's list of top-level blocks, so many fixes (the
 * headings of a newly read piece) go in as one replacement of the blocks that hold them, unless
 * the selection lies among those blocks and would be moved by it.
 */
export function fixHeadingIds(state: EditorState, headings: HeadingEntry[]): Transaction | null {
  const seen = new Map<string, number>();
  const fixes: { entry: HeadingEntry; id: string }[] = [];
  for (const entry of headings) {
    const count = (seen.get(entry.base) ?? 0) + 1;
    seen.set(entry.base, count);
    const id = count > 1 ? `${entry.base}-#${count}` : entry.base;
    if (entry.node.attrs.id !== id) fixes.push({ entry, id });
  }
  if (fixes.length === 0) return null;
  const tr = state.tr;
  const { doc, selection } = state;
  const lastFix = fixes[fixes.length - 1]!.entry;
  const [start, end] = wholeBlocks(doc, fixes[0]!.entry.pos, lastFix.pos + lastFix.node.nodeSize);
  const selectionInside = selection.to > start && selection.from < end;
  if (fixes.length > 1 && !selectionInside) {
    const blocks: Node[] = [];
    let next = 0;
    doc.nodesBetween(start, end, (block, pos) => {
      let changed = block;
      while (next < fixes.length && fixes[next]!.entry.pos < pos + block.nodeSize) {
        const { entry, id } = fixes[next++]!;
        const attrs = { ...entry.node.attrs, id };
        changed = entry.pos === pos ? changed.type.create(attrs, changed.content, changed.marks) : withAttrsAt(changed, entry.pos - pos - 1, attrs);
      }
      blocks.push(changed);
      return false;
    });
    tr.replaceWith(start, end, blocks);
  } else {
    for (const { entry, id } of fixes) tr.setNodeMarkup(entry.pos, undefined, { ...entry.node.attrs, id });
  }
  for (const { entry } of fixes) entry.node = tr.doc.nodeAt(entry.pos)!;
  return tr;
}

const listOrderKey = new PluginKey("lumora-list-order");
const headingIdKey = new PluginKey("lumora-heading-id");

export const listOrder = $prose((ctx: Ctx) => {
  // The document as it was when its lists were last put right.
  let checked: Node | null = null;
  // Top-level blocks whose lists were found right. A block never changes, and what its labels
  // should be depends on it alone.
  const labelled = new WeakSet<Node>();
  // Adds to `tr` the fixes of the top-level blocks between `from` and `to` not known right.
  const fix = (doc: Node, from: number, to: number, tr: Transaction): boolean => {
    const types = { bullet: bulletListSchema.type(ctx), ordered: orderedListSchema.type(ctx), item: listItemSchema.type(ctx) };
    let changed = false;
    doc.nodesBetween(from, to, (block, pos, _parent, index) => {
      if (labelled.has(block)) return false;
      if (fixBlockLabels(doc, block, pos, index, types, tr)) changed = true;
      else labelled.add(block);
      return false;
    });
    return changed;
  };
  return new Plugin({
    key: listOrderKey,
    appendTransaction: (transactions, old, state) => {
      const { doc } = state;
      // As the kit does: no pass for steps outside the history or with metadata of their own.
      if (transactions.some((tr) => tr.getMeta("addToHistory") === false || !tr.isGeneric)) {
        // The blocks such steps change (a piece of a document arriving, say) are looked over now,
        // so that the first edit after them does not look over the whole document; what they
        // lack is put right at that edit still. Found right, and the rest was right before, the
        // edit starts from this document.
        const loading = transactions.some(isLoadingStep);
        const current = checked === old.doc || (checked === null && loading);
        if (!current && !loading) return null;
        const stretch = checked === null ? { from: 0, to: doc.content.size } : changedBlocks(old.doc, doc);
        const right = stretch === null || !fix(doc, stretch.from, stretch.to, state.tr);
        if (current && right) checked = doc;
        return null;
      }
      const stretch = checked === null ? { from: 0, to: doc.content.size } : changedBlocks(checked, doc);
      checked = doc;
      if (stretch === null || stretch.from === stretch.to) return null;
      const tr = state.tr;
      if (!fix(doc, stretch.from, stretch.to, tr)) return null;
      checked = tr.doc;
      return tr.setMeta("addToHistory", false);
    },
  });
});

export const headingIds = $prose((ctx: Ctx) => {
  // The document as it was at the last look, and its headings then.
  let checked: Node | null = null;
  let headings: HeadingEntry[] = [];
  let editorView: EditorView | null = null;
  const pass = (state: EditorState): Transaction | null => {
    const { doc } = state;
    const heading = headingSchema.type(ctx);
    const idOf = ctx.get(headingIdGenerator.key);
    if (checked === null) {
      headings = collectHeadings(doc, 0, doc.content.size, heading, idOf);
    } else {
      const stretch = changedBlocks(checked, doc);
      if (stretch === null) {
        checked = doc;
        return null;
      }
      // Headings before the change are the same; those after it only moved.
      const shift = stretch.to - stretch.from - (stretch.toBefore - stretch.fromBefore);
      const first = headings.findIndex((e) => e.pos >= stretch.fromBefore);
      const start = first === -1 ? headings.length : first;
      let end = start;
      while (end < headings.length && headings[end]!.pos < stretch.toBefore) end++;
      const middle = collectHeadings(doc, stretch.from, stretch.to, heading, idOf);
      const after = headings.slice(end);
      for (const entry of after) entry.pos += shift;
      const touched = end > start || middle.length > 0;
      headings = headings.slice(0, start).concat(middle, after);
      // Ids follow from the headings alone, in order; a change that touches none keeps them.
      if (!touched) {
        checked = doc;
        return null;
      }
    }
    const tr = fixHeadingIds(state, headings);
    checked = tr ? tr.doc : doc;
    return tr ? tr.setMeta(headingIdKey, true).setMeta("addToHistory", false) : null;
  };
  // The kit sets the ids after each update of the view, in a transaction of their own; here they
  // join the change that called for them, so that the document is not drawn a second time.
  return new Plugin({
    key: headingIdKey,
    view: (view) => {
      editorView = view;
      checked = null;
      const tr = pass(view.state);
      if (tr) view.dispatch(tr);
      return {
        destroy: () => {
          if (editorView === view) editorView = null;
        },
      };
    },
    // Not while a composition is under way: rewriting a heading then would end it.
    appendTransaction: (_transactions, _old, state) =>
      (editorView as (EditorView & { composing?: boolean }) | null)?.composing ? null : pass(state),
  });
});

/**
 * Gives each body cell of the tables between `from` and `to` the alignment of the header cell
 * above it. The kit looked up every cell's row and table from the document's root, a walk
 * along all top-level blocks per cell.
 */
export function fixTableAlignment(doc: Node, from: number, to: number, tr: Transaction): boolean {
  let changed = false;
  visitBlockStructure(doc, from, to, (node, pos) => {
    if (node.type.name !== "table") return true;
    const header = node.firstChild;
    if (!header) return false;
    node.forEach((row, rowOffset) => {
      row.forEach((cell, cellOffset, index) => {
        if (cell.type.name !== "table_cell") return;
        const headerCell = header.maybeChild(index);
        if (!headerCell || headerCell.attrs.alignment === cell.attrs.alignment) return;
        tr.setNodeMarkup(pos + 1 + rowOffset + 1 + cellOffset, undefined, { ...cell.attrs, alignment: headerCell.attrs.alignment });
        changed = true;
      });
    });
    return false;
  });
  return changed;
}

export const tableAlignment = $prose(
  () =>
    new Plugin({
      key: new PluginKey("lumora-table-alignment"),
      appendTransaction: (_transactions, old, state) => {
        const stretch = changedBlocks(old.doc, state.doc);
        if (stretch === null || stretch.from === stretch.to) return null;
        const tr = state.tr;
        return fixTableAlignment(state.doc, stretch.from, stretch.to, tr) ? tr : null;
      },
    }),
);

// The document the editor starts with, its headings named. Named by the heading pass as the view
// is built instead, they took a change of the view inside its creation, which built with it the
// tool views that otherwise wait for the first frame: a third of the editor's creation.
function withNamedHeadings(ctx: Ctx, doc: Node): Node {
  const heading = headingSchema.type(ctx);
  const headings = collectHeadings(doc, 0, doc.content.size, heading, ctx.get(headingIdGenerator.key));
  if (headings.length === 0) return doc;
  return fixHeadingIds(EditorState.create({ doc }), headings)?.doc ?? doc;
}

/** Puts these passes in place of the kit's own; call before the editor is created. */
export function useStructurePasses(editor: Editor): void {
  void editor.remove([syncListOrderPlugin, syncHeadingIdPlugin, keepTableAlignPlugin]);
  editor.use([listOrder, headingIds, tableAlignment] as MilkdownPlugin[]);
  editor.config((ctx) => {
    ctx.update(editorStateOptionsCtx, (override) => (options) => {
      const result = override(options);
      return result.doc ? { ...result, doc: withNamedHeadings(ctx, result.doc) } : result;
    });
  });
}

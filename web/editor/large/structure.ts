// Numbered-list labels and heading ids, kept as the kit keeps them, but looked at only where the
// document changed since the last look. The kit's own passes walk every node of the document
// after every change (twice per keystroke), which alone took tens of milliseconds per
// keystroke in a long document.
import type { Ctx, MilkdownPlugin } from "@milkdown/kit/ctx";
import type { Editor } from "@milkdown/kit/core";
import {
  bulletListSchema,
  headingIdGenerator,
  headingSchema,
  listItemSchema,
  orderedListSchema,
  syncHeadingIdPlugin,
  syncListOrderPlugin,
} from "@milkdown/kit/preset/commonmark";
import type { Node, NodeType } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";
import { changedBlocks, visitBlockStructure } from "./changes";

interface ListTypes {
  bullet: NodeType;
  ordered: NodeType;
  item: NodeType;
}

/**
 * Adds to `tr` the label and list-type fixes that the blocks between `from` and `to` of `doc`
 * need: an item of a numbered list is "ordered" and labelled by its number, and a bullet list
 * whose first item is "ordered" becomes a numbered list. Returns whether it added any.
 */
export function fixListLabels(doc: Node, from: number, to: number, types: ListTypes, tr: Transaction): boolean {
  let changed = false;
  const label = (node: Node, pos: number, number: number, listType: string) => {
    const expected = `${number}.`;
    if (node.attrs.label === expected && node.attrs.listType === listType) return;
    tr.setNodeMarkup(pos, undefined, { ...node.attrs, label: expected, listType });
    changed = true;
  };
  visitBlockStructure(doc, from, to, (node, pos, parent, index) => {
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
  });
  return changed;
}

/** Sets every non-empty heading's id as the kit names it; returns the fixing transaction or null. */
export function fixHeadingIds(state: EditorState, heading: NodeType, idOf: (node: Node) => string): Transaction | null {
  const tr = state.tr;
  let found = false;
  const seen = new Map<string, number>();
  visitBlockStructure(state.doc, 0, state.doc.content.size, (node, pos) => {
    if (node.type !== heading || node.textContent.trim().length === 0) return;
    let id = idOf(node);
    const count = (seen.get(id) ?? 0) + 1;
    seen.set(id, count);
    if (count > 1) id += `-#${count}`;
    if (node.attrs.id !== id) {
      found = true;
      tr.setNodeMarkup(pos, undefined, { ...node.attrs, id });
    }
  });
  return found ? tr : null;
}

function holds(doc: Node, from: number, to: number, type: NodeType): boolean {
  let found = false;
  visitBlockStructure(doc, from, to, (node) => {
    if (node.type === type) found = true;
    return !found;
  });
  return found;
}

const listOrderKey = new PluginKey("lumora-list-order");
const headingIdKey = new PluginKey("lumora-heading-id");

export const listOrder = $prose((ctx: Ctx) => {
  // The document as it was when its lists were last put right.
  let checked: Node | null = null;
  return new Plugin({
    key: listOrderKey,
    appendTransaction: (transactions, _old, state) => {
      // As the kit does: no pass for steps outside the history or with metadata of their own.
      if (transactions.some((tr) => tr.getMeta("addToHistory") === false || !tr.isGeneric)) return null;
      const { doc } = state;
      const stretch = checked === null ? { from: 0, to: doc.content.size } : changedBlocks(checked, doc);
      checked = doc;
      if (stretch === null || stretch.from === stretch.to) return null;
      const types = { bullet: bulletListSchema.type(ctx), ordered: orderedListSchema.type(ctx), item: listItemSchema.type(ctx) };
      const tr = state.tr;
      if (!fixListLabels(doc, stretch.from, stretch.to, types, tr)) return null;
      checked = tr.doc;
      return tr.setMeta("addToHistory", false);
    },
  });
});

export const headingIds = $prose((ctx: Ctx) => {
  let checked: Node | null = null;
  const update = (view: EditorView) => {
    if ((view as EditorView & { composing?: boolean }).composing) return;
    const { doc } = view.state;
    const heading = headingSchema.type(ctx);
    if (checked !== null) {
      const stretch = changedBlocks(checked, doc);
      // Ids follow from the headings alone, in order; a change that touches none keeps them.
      const touches =
        stretch !== null &&
        (holds(checked, stretch.fromBefore, stretch.toBefore, heading) || holds(doc, stretch.from, stretch.to, heading));
      if (!touches) {
        checked = doc;
        return;
      }
    }
    const tr = fixHeadingIds(view.state, heading, ctx.get(headingIdGenerator.key));
    checked = tr ? tr.doc : doc;
    if (tr) view.dispatch(tr.setMeta(headingIdKey, true).setMeta("addToHistory", false));
  };
  return new Plugin({
    key: headingIdKey,
    view: (view) => {
      update(view);
      return { update: (v) => update(v) };
    },
  });
});

/** Puts these passes in place of the kit's own; call before the editor is created. */
export function useStructurePasses(editor: Editor): void {
  void editor.remove([syncListOrderPlugin, syncHeadingIdPlugin]);
  editor.use([listOrder, headingIds] as MilkdownPlugin[]);
}

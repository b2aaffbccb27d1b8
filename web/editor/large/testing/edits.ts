// Random document edits of the kinds a user makes: typing, deleting, splitting and joining
// blocks, marks, headings, lists (also two lists side by side), table rows and cells and empty
// paragraphs (also at the end of the document).
import type { Node, NodeType, Schema } from "@milkdown/kit/prose/model";
import type { EditorState, Transaction } from "@milkdown/kit/prose/state";
import { canJoin, canSplit, findWrapping, liftTarget } from "@milkdown/kit/prose/transform";

/** A repeatable source of numbers in [0, 1) (xorshift32), from `seed`. */
export const seeded = (seed: number) => {
  let state = seed >>> 0 || 1;
  return () => {
    state ^= state << 13;
    state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    return state / 0x100000000;
  };
};

type Random = () => number;
export interface Edit {
  name: string;
  tr: Transaction;
}

const SNIPPETS = ["word", " ", "*", "_", "1. ", "# ", "- ", "`", "$", "\\", "|", "<br>", "[x]", "  ", "**b**", "&amp;", "\u00a0"];

function pick<T>(list: readonly T[], random: Random): T {
  return list[Math.floor(random() * list.length)]!;
}

/** Positions inside textblocks (where text may be typed). */
function textPositions(doc: Node, random: Random, tries = 20): number | null {
  for (let i = 0; i < tries; i++) {
    const pos = Math.floor(random() * (doc.content.size + 1));
    const $pos = doc.resolve(pos);
    if ($pos.parent.inlineContent && $pos.parent.type.spec.code !== true) return pos;
  }
  return null;
}

function topStarts(doc: Node): number[] {
  const starts: number[] = [];
  doc.forEach((_node, offset) => starts.push(offset));
  return starts;
}

function type(schema: Schema, name: string): NodeType | undefined {
  return schema.nodes[name];
}

export function randomEdit(state: EditorState, random: Random): Edit | null {
  const { doc, schema } = state;
  const tr = state.tr;
  const kind = Math.floor(random() * 11);
  switch (kind) {
    case 0:
    case 1: {
      const pos = textPositions(doc, random);
      if (pos === null) return null;
      return { name: "insert", tr: tr.insertText(pick(SNIPPETS, random), pos) };
    }
    case 2: {
      const from = Math.floor(random() * doc.content.size);
      const to = Math.min(doc.content.size, from + 1 + Math.floor(random() * 30));
      return { name: "delete", tr: tr.delete(from, to) };
    }
    case 3: {
      const pos = textPositions(doc, random);
      if (pos === null || !canSplit(doc, pos)) return null;
      return { name: "split", tr: tr.split(pos) };
    }
    case 4: {
      const starts = topStarts(doc);
      if (starts.length < 2) return null;
      const pos = pick(starts.slice(1), random);
      if (canJoin(doc, pos)) return { name: "join", tr: tr.join(pos) };
      // Joins two textblocks the way Backspace at a block's start does.
      const $at = doc.resolve(pos);
      const before = $at.nodeBefore;
      const after = $at.nodeAfter;
      if (before?.isTextblock && after?.isTextblock) return { name: "join-text", tr: tr.delete(pos - 1, pos + 1) };
      return null;
    }
    case 5: {
      const pos = textPositions(doc, random);
      if (pos === null) return null;
      const $pos = doc.resolve(pos);
      const end = Math.min($pos.end(), pos + 1 + Math.floor(random() * 12));
      const markType = schema.marks[pick(["strong", "emphasis", "inlineCode", "strike_through", "link"], random)];
      if (!markType || end <= pos) return null;
      const mark = markType.name === "link" ? markType.create({ href: "https://example.com/a" }) : markType.create();
      return random() < 0.3
        ? { name: "unmark", tr: tr.removeMark(pos, end, markType) }
        : { name: "mark", tr: tr.addMark(pos, end, mark) };
    }
    case 6: {
      const pos = textPositions(doc, random);
      const heading = type(schema, "heading");
      const paragraph = type(schema, "paragraph");
      if (pos === null || !heading || !paragraph) return null;
      return random() < 0.6
        ? { name: "heading", tr: tr.setBlockType(pos, pos, heading, { level: 1 + Math.floor(random() * 6) }) }
        : { name: "paragraph", tr: tr.setBlockType(pos, pos, paragraph) };
    }
    case 7: {
      // Wraps a top-level textblock in a list, or lifts a list item out of its list.
      const pos = textPositions(doc, random);
      if (pos === null) return null;
      const $pos = doc.resolve(pos);
      const range = $pos.blockRange();
      if (!range) return null;
      if ($pos.depth > 1 && random() < 0.5) {
        const target = liftTarget(range);
        return target === null ? null : { name: "lift", tr: tr.lift(range, target) };
      }
      const list = type(schema, random() < 0.5 ? "bullet_list" : "ordered_list");
      const wrapping = list && findWrapping(range, list);
      return wrapping ? { name: "wrap-list", tr: tr.wrap(range, wrapping) } : null;
    }
    case 8: {
      // A new list right after a top-level list, or an empty paragraph between two blocks.
      const starts = topStarts(doc);
      const index = Math.floor(random() * starts.length);
      const block = doc.child(index);
      const at = starts[index]! + block.nodeSize;
      const paragraph = type(schema, "paragraph")!;
      const item = type(schema, "list_item");
      if (block.type.name.endsWith("_list") && item) {
        const list = type(schema, random() < 0.5 ? "bullet_list" : "ordered_list")!;
        const node = list.create(null, item.create(null, paragraph.create(null, schema.text("next list"))));
        return { name: "adjacent-list", tr: tr.insert(at, node) };
      }
      return { name: "empty-paragraph", tr: tr.insert(at, paragraph.create()) };
    }
    case 9: {
      // The document's end: add or remove an empty paragraph, or remove the last block.
      const last = doc.lastChild;
      if (!last) return null;
      const paragraph = type(schema, "paragraph")!;
      const r = random();
      if (r < 0.4) return { name: "end-empty", tr: tr.insert(doc.content.size, paragraph.create()) };
      if (doc.childCount > 1) return { name: "end-remove", tr: tr.delete(doc.content.size - last.nodeSize, doc.content.size) };
      return null;
    }
    default: {
      // Adds a row of cells with no alignment of their own below a table's header, or types
      // into a table cell.
      if (random() < 0.3) {
        let row: { at: number; node: Node } | null = null;
        doc.descendants((node, pos) => {
          if (row) return false;
          if (node.type.name !== "table" || !node.firstChild) return true;
          row = { at: pos + 1 + node.firstChild.nodeSize, node: node.firstChild };
          return false;
        });
        const cellType = type(schema, "table_cell");
        const rowType = type(schema, "table_row");
        const found = row as { at: number; node: Node } | null;
        if (found && cellType && rowType) {
          const cells: Node[] = [];
          found.node.forEach(() => cells.push(cellType.createAndFill()!));
          return { name: "table-row", tr: tr.insert(found.at, rowType.create(null, cells)) };
        }
      }
      const cells: number[] = [];
      doc.descendants((node, pos) => {
        if (cells.length > 50) return false;
        if (node.type.name === "table_cell" || node.type.name === "table_header") cells.push(pos + 2);
        return true;
      });
      if (cells.length === 0) return null;
      return { name: "table-cell", tr: tr.insertText(pick(SNIPPETS, random), pick(cells, random)) };
    }
  }
}

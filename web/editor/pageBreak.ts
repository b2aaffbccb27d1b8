// The page-break block: "\pagebreak" (or <!-- pagebreak -->) on a top-level line of its own.
import { $command, $inputRule, $nodeSchema, $remark } from "@milkdown/kit/utils";
import { InputRule } from "@milkdown/kit/prose/inputrules";
import { TextSelection, type Command } from "@milkdown/kit/prose/state";
import type { Node as ProseNode, NodeType, Schema } from "@milkdown/kit/prose/model";
import { PAGE_BREAK_MARKDOWN, convertPageBreaks, type MdNode } from "./readerPasses";

export { PAGE_BREAK_MARKDOWN, convertPageBreaks, isPageBreakText, toPageBreakNode, type MdNode } from "./readerPasses";

export const remarkPageBreak = $remark("remark-page-break", () => () => (tree: unknown) => {
  convertPageBreaks(tree as MdNode);
});

export const pageBreakSchema = $nodeSchema("page_break", () => ({
  group: "block",
  atom: true,
  selectable: true,
  parseDOM: [{ tag: "div[data-page-break]" }],
  toDOM: () => ["div", { class: "page-break", "data-page-break": "true" }, "Page break"],
  parseMarkdown: {
    match: (node) => node.type === "pageBreak",
    runner: (state, _node, type) => {
      state.addNode(type);
    },
  },
  toMarkdown: {
    match: (node) => node.type.name === "page_break",
    runner: (state) => {
      state.addNode("html", undefined, PAGE_BREAK_MARKDOWN);
    },
  },
}));

export const pageBreakInputRule = $inputRule(
  (ctx) =>
    new InputRule(/^\\pagebreak$/, (state, _match, start, end) => {
      const $start = state.doc.resolve(start);
      if ($start.depth !== 1) return null;
      return state.tr.replaceWith(start - 1, end, pageBreakSchema.type(ctx).create());
    }),
);

// Shared by the page-break and diagram insert commands: the block at the selection, then an
// empty paragraph after it holding the cursor. Replacing the selection leaves a node selection
// on an atom block, so the paragraph is placed after the block itself, not at the selection's
// start (which would put it, and the cursor, above the new block).
export function insertBlockWithParagraph(makeBlock: (schema: Schema) => ProseNode | null): Command {
  return (state, dispatch) => {
    if (!dispatch) return true;
    const paragraph: NodeType | undefined = state.schema.nodes.paragraph;
    const block = makeBlock(state.schema);
    if (!block || !paragraph) return false;
    const tr = state.tr.replaceSelectionWith(block);
    let after = tr.selection.to;
    const from = Math.min(tr.mapping.map(state.selection.from, -1), tr.selection.from);
    tr.doc.nodesBetween(from, Math.min(tr.doc.content.size, tr.selection.to + 1), (node, pos) => {
      if (node === block) after = pos + node.nodeSize;
      return node !== block;
    });
    const next = tr.doc.resolve(after).nodeAfter;
    if (!(next?.type === paragraph && next.content.size === 0)) tr.insert(after, paragraph.create());
    const found = TextSelection.findFrom(tr.doc.resolve(after), 1, true);
    if (found) tr.setSelection(found);
    dispatch(tr.scrollIntoView());
    return true;
  };
}

export const insertPageBreakCommand = $command("InsertPageBreak", () => () =>
  insertBlockWithParagraph((schema) => schema.nodes.page_break?.create() ?? null),
);

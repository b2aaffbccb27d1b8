// Fixes where the kit would lose or change what a document says on a plain open and save.
//
// The kit reads a "<br />" that stands for an empty paragraph by deleting every HTML node
// that reads <br>, <br/>, <br /> or <br >, wherever it stands. That also deleted line breaks
// written as HTML inside text ("a<br>b", table cells, list items), and a "<br />" line inside
// a paragraph then left two line ends behind, which split the paragraph in two on saving.
// Here such breaks are hidden from the kit's reader under another node type and handed back
// as ordinary inline HTML afterwards, so they are kept byte for byte.
import { InitReady, remarkPluginsCtx } from "@milkdown/kit/core";
import type { MilkdownPlugin } from "@milkdown/kit/ctx";
import { $remark } from "@milkdown/kit/utils";
import type { MdNode } from "./pageBreak";

const HIDDEN_BREAK = "lumoraInlineBreak";
const BREAK_VALUES = new Set(["<br />", "<br>", "<br >", "<br/>"]);
// Parents whose HTML children the kit turns into paragraphs of their own.
const BLOCK_PARENTS = new Set(["root", "blockquote", "listItem"]);

function isBreakHtml(node: MdNode): boolean {
  return node.type === "html" && typeof node.value === "string" && BREAK_VALUES.has(node.value.trim());
}

/** Gives inline HTML line breaks another type; the empty-paragraph form stays as it is. */
export function hideInlineBreaks(node: MdNode): void {
  const children = node.children;
  if (!children) return;
  const emptyParagraph = node.type === "paragraph" && children.length === 1;
  for (const child of children) {
    if (isBreakHtml(child) && !emptyParagraph && !BLOCK_PARENTS.has(node.type)) child.type = HIDDEN_BREAK;
    else hideInlineBreaks(child);
  }
}

export function restoreInlineBreaks(node: MdNode): void {
  if (node.type === HIDDEN_BREAK) node.type = "html";
  for (const child of node.children ?? []) restoreInlineBreaks(child);
}

const hideBreaksPlugin = () => (tree: unknown) => hideInlineBreaks(tree as MdNode);

// Must run before every remark step of the kit, so it goes to the front of the list.
const hideInlineBreaksFirst: MilkdownPlugin = (ctx) => async () => {
  await ctx.wait(InitReady);
  const entry = { plugin: hideBreaksPlugin, options: {} };
  ctx.update(remarkPluginsCtx, (list) => [entry, ...list]);
  return () => {
    ctx.update(remarkPluginsCtx, (list) => list.filter((x) => x !== entry));
  };
};

const remarkRestoreInlineBreaks = $remark("remark-restore-inline-breaks", () => () => (tree: unknown) => {
  restoreInlineBreaks(tree as MdNode);
});

export const fidelityExtensions: MilkdownPlugin[] = [hideInlineBreaksFirst, ...remarkRestoreInlineBreaks];

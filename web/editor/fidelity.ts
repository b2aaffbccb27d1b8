// Fixes where the kit would lose or change what a document says on a plain open and save.
//
// The kit reads a "<br />" that stands for an empty paragraph by deleting every HTML node
// that reads <br>, <br/>, <br /> or <br >, wherever it stands. That also deleted line breaks
// written as HTML inside text ("a<br>b", table cells, list items), and a "<br />" line inside
// a paragraph then left two line ends behind, which split the paragraph in two on saving.
// Here such breaks are hidden from the kit's reader under another node type and handed back
// as ordinary inline HTML afterwards, so they are kept byte for byte.
import { InitReady, remarkPluginsCtx, remarkStringifyOptionsCtx } from "@milkdown/kit/core";
import { imageBlockSchema } from "@milkdown/kit/component/image-block";
import type { Ctx, MilkdownPlugin } from "@milkdown/kit/ctx";
import { emphasisSchema, strongSchema } from "@milkdown/kit/preset/commonmark";
import type { MarkType } from "@milkdown/kit/prose/model";
import type { MarkSchema, NodeSchema, ParserState } from "@milkdown/kit/transformer";
import { defaultHandlers, type Handle } from "mdast-util-to-markdown";
import { $remark } from "@milkdown/kit/utils";
import { hideInlineBreaks, isBreakHtml, keepEmptyLinks, restoreInlineBreaks, type MdNode } from "./readerPasses";
import { addressesBySyntaxOnly } from "./addressText";

export { hideInlineBreaks, keepEmptyLinks, restoreInlineBreaks };

const hideBreaksPlugin = () => (tree: unknown, file: { value?: unknown }) => {
  hideInlineBreaks(tree as MdNode);
  keepEmptyLinks(tree as MdNode, String(file?.value ?? ""));
};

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


// ---- Writing ----------------------------------------------------------------------------

/** The kit's written form of an empty paragraph. */
function isEmptyParagraph(node: MdNode | undefined): boolean {
  const only = node?.type === "paragraph" && node.children?.length === 1 ? node.children[0] : undefined;
  return only !== undefined && isBreakHtml(only);
}

const OTHER_MARKER = "lumoraOtherMarker";

/**
 * Tidies the tree the serialiser built before it becomes text. The editor needs a paragraph where
 * the file has none: at the start of a list item that opens with another block, and as the only
 * content of an empty item, quote or table cell. Written as "<br />", these would put HTML into
 * the file; left out, the file reads back as it was. Lists that only empty paragraphs keep apart
 * at the top level stand next to each other once the blank-line pass has turned those into empty
 * lines, so the later one takes the other marker, as neighbouring lists do.
 */
export function tidyWrittenTree(root: MdNode): MdNode {
  tidyChildren(root);
  const children = root.children ?? [];
  let lastList: MdNode | null = null;
  let apart = false;
  for (const child of children) {
    if (child.type === "list") {
      if (lastList && apart && Boolean(lastList.ordered) === Boolean(child.ordered)) {
        child.data = { ...(child.data as object | undefined), [OTHER_MARKER]: true };
      }
      lastList = child;
      apart = false;
    } else if (isEmptyParagraph(child)) apart = true;
    else lastList = null;
  }
  return root;
}

// The serialiser hands line ends over as text nodes of their own, which the kit's text writer
// passes through unescaped; a run that makes an empty line (text from "&#10;" references) would
// end the paragraph, so it is joined into one text, which the writer escapes as a whole.
function joinEmptyLineTexts(children: MdNode[]): void {
  for (let i = 0; i < children.length; i++) {
    if (children[i]!.type !== "text") continue;
    let end = i + 1;
    while (end < children.length && children[end]!.type === "text") end++;
    if (end - i < 2) continue;
    const value = children.slice(i, end).map((c) => String(c.value ?? "")).join("");
    if (!/\n[ \t]*\n/.test(value)) continue;
    children.splice(i, end - i, { type: "text", value });
  }
}

// The HTML that starts a block even on the line after a paragraph's (a comment, a block tag, ...).
const HTML_BLOCK_START = new RegExp(
  "^ {0,3}(?:<(?:script|pre|style|textarea)(?:\\s|>|$)|<!--|<\\?|<![A-Za-z]|<!\\[CDATA\\[|</?(?:" +
    "address|article|aside|base|basefont|blockquote|body|caption|center|col|colgroup|dd|details|dialog|dir|div|dl|dt|" +
    "fieldset|figcaption|figure|footer|form|frame|frameset|h[1-6]|head|header|hr|html|iframe|legend|li|link|main|menu|" +
    "menuitem|nav|noframes|ol|optgroup|option|p|param|search|section|summary|table|tbody|td|tfoot|th|thead|title|tr|track|ul" +
    ")(?:\\s|/?>|$))",
  "i",
);

// The editor holds an HTML block as a paragraph of HTML. Written as one, it is set apart from the
// paragraph before it by an empty line, which in a tight list item makes the whole list loose;
// written as the block it is, it follows that paragraph's line as in the file.
function unwrapHtmlBlocks(children: MdNode[]): void {
  for (let i = 1; i < children.length; i++) {
    const child = children[i]!;
    const only = child.type === "paragraph" && child.children?.length === 1 ? child.children[0] : undefined;
    if (only?.type === "html" && HTML_BLOCK_START.test(String(only.value ?? "")) && !isBreakHtml(only)) children[i] = only;
  }
}

function tidyChildren(node: MdNode): void {
  const children = node.children;
  if (!children) return;
  for (const child of children) tidyChildren(child);
  joinEmptyLineTexts(children);
  // White space at the start of a paragraph or heading (a Tab pressed there) shows on no
  // rendered page; the writer would keep it as a character reference in the file.
  const first = children[0];
  if ((node.type === "paragraph" || node.type === "heading") && first?.type === "text") {
    first.value = String(first.value ?? "").replace(/^[ \t]+/, "");
    if (first.value === "") children.shift();
  }
  if (node.type === "listItem") unwrapHtmlBlocks(children);
  if (node.type === "listItem" && isEmptyParagraph(children[0])) children.shift();
  else if ((node.type === "blockquote" || node.type === "tableCell") && children.length === 1 && isEmptyParagraph(children[0])) {
    children.length = 0;
  }
}

interface ListState {
  bulletLastUsed?: string;
}

/**
 * The list writer, with the marker of the last list written remembered past the blocks in
 * between for a list marked by `tidyWrittenTree`.
 */
export function listHandler(): Handle {
  let lastBullet: string | undefined;
  const list = defaultHandlers.list as unknown as (node: MdNode, parent: MdNode | undefined, state: ListState, info: unknown) => string;
  return ((node: MdNode, parent: MdNode | undefined, state: ListState, info: unknown) => {
    if ((node.data as Record<string, unknown> | undefined)?.[OTHER_MARKER] && lastBullet) state.bulletLastUsed = lastBullet;
    const text = list(node, parent, state, info);
    if (parent?.type === "root") lastBullet = state.bulletLastUsed;
    return text;
  }) as unknown as Handle;
}

/**
 * Text as the kit writes it, without the escape it puts into "ftp://": the editor's reader never
 * links that address, so the escape is not needed to keep it text there, while other readers
 * that link it would no longer do so.
 */
export function mendWrittenText(text: string): string {
  return text.replace(/(^|[^A-Za-z0-9])(ftp)\\:\/\//gi, "$1$2://");
}

// The kit's text writer passes a text of no emphasis characters that ends in white space (the
// text before a mark) through unescaped; at the start of a list item's paragraph a literal
// "[ ] " there then became a task box.
const TASK_BOX = /^\[[ xX]\]/;

function textHandler(kitText: Handle | undefined): Handle {
  const text = kitText ?? (defaultHandlers.text as unknown as Handle);
  return ((node: MdNode, parent: MdNode | undefined, state: never, info: never) => {
    let written = mendWrittenText(text(node as never, parent as never, state, info));
    if (TASK_BOX.test(written) && parent?.children?.[0] === node) written = "\\" + written;
    return written;
  }) as unknown as Handle;
}

// ---- Images -----------------------------------------------------------------------------

// The kit's image block reads a numeric alternative text as its display size ratio and writes
// the ratio there. A text alternative is the user's and is written back as it was; a number is
// written back as written while the ratio is unchanged, and no text when the ratio is 1.
export function imageAltText(alt: string, ratio: number): string {
  const asNumber = Number(alt);
  if (alt !== "" && (Number.isNaN(asNumber) || asNumber === ratio)) return alt;
  return ratio === 1 ? "" : Number(ratio).toFixed(2);
}

type SchemaFactory = (ctx: Ctx) => NodeSchema;
interface MdImage {
  url: string;
  title?: string | null;
  alt?: string | null;
}

// ---- Nested emphasis --------------------------------------------------------------------

// Emphasis inside emphasis ("*(*a*)*", "****a****") is a page element of its own, but the editor
// holds one mark per type on a piece of text, so the inner one merged into the outer and the
// file lost its markers. Each level gets its own mark, told apart by its depth, and the reader
// closes only the innermost level (the kit's reader closes every mark of the type at once).
type MarkFactory = (ctx: Ctx) => MarkSchema;

// The editor holds a link and the emphasis over the same text as two marks of one text, in no
// order; whether the file had the emphasis around the link ("**[a](u)**") or inside it
// ("[**a**](u)") is kept on the emphasis, for the writer.
function holdsLink(node: MdNode): boolean {
  return (node.children ?? []).some((c) => c.type === "link" || c.type === "linkReference" || holdsLink(c));
}

function nestingMark(factory: MarkFactory): MarkFactory {
  return (inner: Ctx) => {
    const spec = factory(inner);
    const open: Record<string, unknown>[] = [];
    return {
      ...spec,
      excludes: "",
      attrs: { ...spec.attrs, nest: { default: 0, validate: "number" }, aroundLink: { default: false, validate: "boolean" } },
      parseMarkdown: {
        match: spec.parseMarkdown.match,
        runner: (state: ParserState, node, markType: MarkType) => {
          const attrs = { marker: (node as { marker?: string }).marker, nest: open.length, aroundLink: holdsLink(node as MdNode) };
          open.push(attrs);
          state.openMark(markType, attrs);
          try {
            state.next(node.children);
          } finally {
            open.pop();
            state.closeMark(markType);
            for (const outer of open) state.openMark(markType, outer);
          }
        },
      },
    };
  };
}

/** The writing options and the image block that keep what files say; runs in the editor's configuration. */
export function configureFidelity(ctx: Ctx): void {
  ctx.update(emphasisSchema.key, nestingMark);
  ctx.update(strongSchema.key, nestingMark);
  ctx.update(imageBlockSchema.key, (factory: SchemaFactory) => (inner: Ctx) => {
    const spec = factory(inner);
    return {
      ...spec,
      attrs: { ...spec.attrs, alt: { default: "", validate: "string" } },
      parseMarkdown: {
        match: spec.parseMarkdown.match,
        runner: (state, node, type) => {
          const image = node as unknown as MdImage;
          let ratio = Number(image.alt || 1);
          if (Number.isNaN(ratio) || ratio === 0) ratio = 1;
          state.addNode(type, { src: image.url, caption: image.title ?? "", ratio, alt: image.alt ?? "" });
        },
      },
      toMarkdown: {
        match: spec.toMarkdown.match,
        runner: (state, node) => {
          state.openNode("paragraph");
          state.addNode("image", undefined, undefined, {
            title: node.attrs.caption,
            url: node.attrs.src,
            alt: imageAltText(String(node.attrs.alt ?? ""), Number(node.attrs.ratio)),
          });
          state.closeNode();
        },
      },
    };
  });
  ctx.update(remarkStringifyOptionsCtx, (options) => ({
    ...options,
    handlers: { ...options.handlers, list: listHandler(), text: textHandler(options.handlers?.text) },
  }));
}

// ---- Addresses in text ------------------------------------------------------------------

export { withoutAddressTextPass } from "./addressText";

const remarkAddressesBySyntaxOnly = $remark("remark-addresses-by-syntax-only", () => addressesBySyntaxOnly);

export const fidelityExtensions: MilkdownPlugin[] = [hideInlineBreaksFirst, ...remarkRestoreInlineBreaks, ...remarkAddressesBySyntaxOnly];

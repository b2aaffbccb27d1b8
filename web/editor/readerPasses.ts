// The program's own passes over the reader's syntax tree, with no editor in them, so that a worker
// reading pieces of a document for the editor runs the very same ones.

export const PAGE_BREAK_MARKDOWN = "\\pagebreak";
const PAGE_BREAK_COMMENT = /^<!--\s*pagebreak\s*-->$/i;

export function isPageBreakText(text: string): boolean {
  const t = text.trim();
  return t === PAGE_BREAK_MARKDOWN || PAGE_BREAK_COMMENT.test(t);
}

export interface MdNode {
  type: string;
  value?: string;
  lang?: string | null;
  children?: MdNode[];
  [key: string]: unknown;
}

export function toPageBreakNode(node: MdNode): MdNode {
  if (node.type === "html" && typeof node.value === "string" && isPageBreakText(node.value)) {
    return { type: "pageBreak" };
  }
  if (node.type === "paragraph" && node.children?.length === 1) {
    const only = node.children[0];
    if ((only.type === "text" || only.type === "html") && typeof only.value === "string" && isPageBreakText(only.value)) {
      return { type: "pageBreak" };
    }
  }
  return node;
}

export function convertPageBreaks(tree: MdNode): void {
  if (tree.children) tree.children = tree.children.map(toPageBreakNode);
}

const HIDDEN_BREAK = "lumoraInlineBreak";
const BREAK_VALUES = new Set(["<br />", "<br>", "<br >", "<br/>"]);
// Parents whose HTML children the kit turns into paragraphs of their own.
const BLOCK_PARENTS = new Set(["root", "blockquote", "listItem"]);

export function isBreakHtml(node: MdNode): boolean {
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

interface Positioned {
  position?: { start?: { offset?: number }; end?: { offset?: number } };
}

/**
 * Keeps links without text as the inline HTML of their source: the editor holds a link only as
 * a mark on text, so a link with none ("[](./target.md)") would vanish with its address.
 */
export function keepEmptyLinks(node: MdNode, source: string): void {
  const children = node.children;
  if (!children) return;
  for (let i = 0; i < children.length; i++) {
    const child = children[i]!;
    const { start, end } = (child as Positioned).position ?? {};
    const empty = child.type === "link" && (child.children ?? []).length === 0;
    if (empty && typeof start?.offset === "number" && typeof end?.offset === "number") {
      children[i] = { type: "html", value: source.slice(start.offset, end.offset) };
    } else keepEmptyLinks(child, source);
  }
}

export function isDiagramLanguage(lang: string | null | undefined): boolean {
  return typeof lang === "string" && lang.trim().toLowerCase() === "mermaid";
}

export function convertDiagramFences(node: MdNode): void {
  if (!node.children) return;
  for (const child of node.children) convertDiagramFences(child);
  node.children = node.children.map((child) =>
    child.type === "code" && isDiagramLanguage(child.lang)
      ? { type: "mermaid", lang: child.lang || "mermaid", value: child.value ?? "" }
      : child,
  );
}


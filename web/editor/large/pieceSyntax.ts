// The editor's reading of Markdown up to the syntax tree its node builder takes, without the
// editor: the same syntax extensions and then the same tree passes, in the same order, as the
// kit's reader has (only the building of the editor's nodes needs the editor and stays with it).
// The kit's own passes are closures inside its editor plugins, out of a worker's reach; they are
// restated here, and pieceSyntax.test.ts holds this reading to the kit's on every pass.
import { unified, type Plugin } from "unified";
import remarkParse from "remark-parse";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import remarkInlineLinks from "remark-inline-links";
import { visit as visitTyped } from "unist-util-visit";
import { visitParents as visitParentsTyped } from "unist-util-visit-parents";
import { addressesBySyntaxOnly } from "../addressText";
import { blankGapsBetween, fromEditorMarkdown, withBlankGaps } from "../blankLines";
import { pieceKitText, type Piece } from "./loadPlan";
import { convertDiagramFences, convertPageBreaks, hideInlineBreaks, keepEmptyLinks, restoreInlineBreaks, type MdNode } from "../readerPasses";

type Tree = MdNode & { children: MdNode[] };
type Pass = (tree: Tree, file: { value: unknown }) => void;
const pass = (run: Pass): Plugin => (() => run) as unknown as Plugin;
// The tree walkers the kit's passes use, over this module's loose node type.
type Walk = (tree: MdNode, test: string | ((node: MdNode) => boolean), visitor: (node: MdNode, ...rest: never[]) => unknown, reverse?: boolean) => void;
const visit = visitTyped as unknown as Walk;
const visitParents = visitParentsTyped as unknown as Walk;

// The kit's passes, as its presets and components define them.
const addOrderInList = pass((tree) =>
  visit(tree, "list", (node: MdNode) => {
    if (!node.ordered) return;
    const start = (node.start as number | null | undefined) ?? 1;
    node.children!.forEach((child, index) => (child.label = index + start));
  }),
);

const lineBreak = pass((tree) => {
  const find = /[\t ]*(?:\r?\n|\r)/g;
  visit(tree, "text", (node: MdNode, index: number | undefined, parent: MdNode | undefined) => {
    if (!node.value || typeof node.value !== "string") return;
    const result: MdNode[] = [];
    let start = 0;
    find.lastIndex = 0;
    let match = find.exec(node.value);
    while (match) {
      if (start !== match.index) result.push({ type: "text", value: node.value.slice(start, match.index) });
      result.push({ type: "break", data: { isInline: true } });
      start = match.index + match[0].length;
      match = find.exec(node.value);
    }
    if (!(result.length > 0 && parent && typeof index === "number")) return;
    if (start < node.value.length) result.push({ type: "text", value: node.value.slice(start) });
    parent.children!.splice(index, 1, ...result);
    return index + result.length;
  });
});

// HTML directly in a block container becomes a paragraph holding it.
const HTML_BLOCK_PARENTS = ["root", "blockquote", "listItem"];
const htmlTransformer = pass((tree) => {
  const transform = (node: MdNode, parent: MdNode | null): void => {
    for (const child of node.children ?? []) transform(child, node);
    if (node.type === "html" && parent && HTML_BLOCK_PARENTS.includes(parent.type)) {
      node.children = [{ ...node }];
      delete node.value;
      node.type = "paragraph";
    }
  };
  transform(tree, null);
});

const marker = pass((tree, file) =>
  visit(
    tree,
    (node: MdNode) => ["strong", "emphasis"].includes(node.type),
    (node: MdNode) => {
      node.marker = (file.value as string).charAt((node.position as { start: { offset: number } }).start.offset);
    },
  ),
);

const BR_VALUES = ["<br />", "<br>", "<br >", "<br/>"];
const preserveEmptyLine = pass((tree) =>
  visitParents(
    tree,
    (node: MdNode) => node.type === "html" && BR_VALUES.includes((node.value as string | undefined)?.trim() as string),
    (node: MdNode, parents: MdNode[]) => {
      const parent = parents[parents.length - 1];
      if (!parent) return;
      const index = parent.children!.indexOf(node);
      if (index !== -1) parent.children!.splice(index, 1);
    },
    true,
  ),
);

const imageBlock = pass((tree) =>
  visit(tree, "paragraph", (node: MdNode, index: number | undefined, parent: MdNode | undefined) => {
    if (node.children?.length !== 1) return;
    const first = node.children[0];
    if (!first || first.type !== "image") return;
    parent!.children!.splice(index!, 1, { type: "image-block", url: first.url, alt: first.alt, title: first.title });
  }),
);

const mathBlock = pass((tree) =>
  visit(tree, "math", (node: MdNode, index: number | undefined, parent: MdNode | undefined) => {
    parent!.children!.splice(index!, 1, { type: "code", lang: "LaTeX", value: node.value });
  }),
);

/** The reader's syntax alone (the blank-line pass reads blocks with it). */
export const pieceSyntax = unified().use(remarkParse).use(remarkGfm).use(remarkMath).use(addressesBySyntaxOnly);

// The passes in the order of the kit's list of reader plugins (those that only add syntax, as
// remark-gfm and remark-math do, hold their place in it with no pass).
const READER_PLUGINS: Plugin[] = [
  pass((tree, file) => {
    hideInlineBreaks(tree);
    keepEmptyLinks(tree, String(file.value ?? ""));
  }),
  addOrderInList,
  remarkInlineLinks as unknown as Plugin,
  lineBreak,
  htmlTransformer,
  marker,
  preserveEmptyLine,
  remarkGfm as Plugin,
  imageBlock,
  remarkMath as Plugin,
  mathBlock,
  pass((tree) => restoreInlineBreaks(tree)),
  addressesBySyntaxOnly as Plugin,
  pass((tree) => convertPageBreaks(tree)),
  pass((tree) => convertDiagramFences(tree)),
];

/** How many plugins the kit's reader has when it reads as `readPieceTree` does. */
export const READER_PLUGIN_COUNT = READER_PLUGINS.length;

const reader = unified().use(remarkParse);
for (const plugin of READER_PLUGINS) reader.use(plugin);

const EMPTY_PARAGRAPH_HTML = "<br />";

/**
 * A piece's text for the kit (`pieceKitText`) and the syntax tree the kit's node builder takes for
 * that text, without source positions (no later step reads them, and they are half of what a
 * worker hands back). One parse gives both: the text's own blocks tell where the blank-line
 * convention writes its empty paragraphs, and each of those, a line of its own between blocks,
 * reads as an HTML node there and changes nothing around it.
 */
export function readPiece(piece: Piece): { text: string; tree: unknown } {
  const body = fromEditorMarkdown(piece.text);
  const tree = reader.parse(body) as unknown as Tree;
  const offsets = tree.children.map((child) => (child.position as { start: { offset: number }; end: { offset: number } } | undefined));
  if (offsets.some((o) => o === undefined)) throw new Error("a top-level block without its place in the text");
  const gaps = blankGapsBetween(
    body,
    offsets.map((o) => ({ start: o!.start.offset, end: o!.end.offset })),
  );
  // Empty paragraphs before each block, by its index.
  const before = new Map<number, number>([[0, piece.blanks]]);
  const afterBlock = new Map(offsets.map((o, k) => [o!.end.offset, k + 1]));
  for (const gap of gaps) {
    const at = gap.leading ? 0 : afterBlock.get(gap.from);
    if (at === undefined) throw new Error("a blank gap that ends no block");
    before.set(at, (before.get(at) ?? 0) + gap.blanks);
  }
  const children: MdNode[] = [];
  tree.children.forEach((child, k) => {
    for (let n = before.get(k) ?? 0; n > 0; n--) children.push({ type: "html", value: EMPTY_PARAGRAPH_HTML });
    children.push(child);
  });
  tree.children = children;
  reader.runSync(tree as never, body);
  dropPositions(tree);
  return { text: pieceKitText(piece, withBlankGaps(body, gaps)), tree };
}

function dropPositions(node: MdNode): void {
  delete node.position;
  if (node.children) for (const child of node.children) dropPositions(child);
}

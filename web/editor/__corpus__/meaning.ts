// What a Markdown text means, as a plain tree: two texts with the same tree render the same
// HTML. Used to check that the formatted editor's normalisation keeps every document's content.
import { unified } from "unified";
import remarkParse from "remark-parse";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import { isPageBreakText } from "../pageBreak";
import { isDiagramLanguage } from "../diagram";

interface Md {
  type: string;
  children?: Md[];
  value?: string;
  [key: string]: unknown;
}

const parser = unified().use(remarkParse).use(remarkGfm).use(remarkMath);
const DROPPED_KEYS = new Set(["position", "data", "spread", "identifier", "label", "referenceType"]);

function collectDefinitions(node: Md, into: Map<string, Md>): void {
  if (node.type === "definition" && typeof node.identifier === "string" && !into.has(node.identifier)) {
    into.set(node.identifier, node);
  }
  node.children?.forEach((c) => collectDefinitions(c, into));
}

function normalise(node: Md, defs: Map<string, Md>): Md | null {
  if (node.type === "definition") return null;
  if (node.type === "linkReference" || node.type === "imageReference") {
    const def = defs.get(String(node.identifier));
    if (def) {
      node =
        node.type === "linkReference"
          ? { type: "link", url: def.url, title: def.title ?? null, children: node.children }
          : { type: "image", url: def.url, title: def.title ?? null, alt: node.alt };
    }
  }
  const out: Md = { type: node.type };
  for (const [key, value] of Object.entries(node)) {
    if (key === "children" || key === "type" || DROPPED_KEYS.has(key)) continue;
    out[key] = value ?? null;
  }
  if (node.type === "list") {
    out.start = node.ordered ? (node.start ?? 1) : null;
    out.loose = Boolean(node.spread) || (node.children ?? []).some((item) => Boolean(item.spread));
  }
  if (node.type === "code" && isDiagramLanguage(node.lang as string)) delete out.meta;
  if (node.children) {
    const kids: Md[] = [];
    for (const child of node.children) {
      const n = normalise(child, defs);
      if (!n) continue;
      const last = kids[kids.length - 1];
      if (n.type === "text" && last?.type === "text") last.value = String(last.value) + String(n.value);
      else kids.push(n);
    }
    for (const k of kids) if (k.type === "text") k.value = String(k.value).replace(/[ \t\r\n]+/g, " ");
    const first = kids[0];
    const last = kids[kids.length - 1];
    if (first?.type === "text") first.value = String(first.value).replace(/^ /, "");
    if (last?.type === "text") last.value = String(last.value).replace(/ $/, "");
    out.children = kids.filter((k) => !(k.type === "text" && k.value === ""));
  }
  return out;
}

export function meaningOf(markdown: string): Md {
  const tree = parser.parse(markdown) as unknown as Md;
  tree.children = (tree.children ?? []).map((child) => {
    const only = child.type === "paragraph" && child.children?.length === 1 ? child.children[0] : child;
    const isBreak =
      (child.type === "html" || only.type === "text" || only.type === "html") && isPageBreakText(String(only.value ?? ""));
    return isBreak ? { type: "pageBreak" } : child;
  });
  const defs = new Map<string, Md>();
  collectDefinitions(tree, defs);
  return normalise(tree, defs)!;
}

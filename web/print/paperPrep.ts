// Readies the formatted document for paper at the engine's beforeprint, where the print rules
// alone fall short in this engine: it keeps no heading with what follows it by itself, cannot
// fit a formula's drawing to the column, and its narrow table columns would split short words.
// The document is measured on screen and the figures become print-only rules in one style
// element, addressed by position; the editor's own elements are never changed (the editor would
// take such a change for an edit). The rules go at afterprint.
import { columnFloors, formulaFontPx, headingKeep, HEADING_KEEP_PX, paperArea, type PaperArea } from "./paperRules";

export interface PaperSettings {
  paper: string;
  orientation: string;
  margin: number;
  scale: number;
}

const STYLE_ID = "print-measured";
const MARK = "data-paper-prep";
const MEASURING = "lumora-measuring-words";
const HEADING = /^H[1-4]$/;
// Blocks that the print rules keep whole on one page.
const UNSPLIT = "pre, table, blockquote, .milkdown-code-block, .milkdown-table-block, .milkdown-image-block, .mermaid-block";
// Table cells on paper (print.css): 10pt type, 5 px at each side and a 1 px border.
const CELL_FONT_PX = (10 * 96) / 72;
const CELL_SIDE_PX = 6;

let settings: PaperSettings = { paper: "default", orientation: "portrait", margin: 16, scale: 100 };

/** The position of `element` below `root` as a chain of child selectors. */
function pathFrom(root: Element, element: Element): string | null {
  const steps: string[] = [];
  for (let node: Element = element; node !== root; ) {
    const parent = node.parentElement;
    if (!parent) return null;
    steps.unshift(`:nth-child(${Array.prototype.indexOf.call(parent.children, node) + 1})`);
    node = parent;
  }
  return steps.join(" > ");
}

/** How far `element` is indented within its top-level block (a list's or a quote's indent). */
function indentIn(root: Element, element: Element): number {
  let top = element;
  while (top.parentElement && top.parentElement !== root) top = top.parentElement;
  return Math.max(0, element.getBoundingClientRect().left - top.getBoundingClientRect().left);
}

function isBlankLine(element: Element): boolean {
  return element.tagName === "P" && (element.textContent ?? "") === "" && !element.querySelector("img");
}

function keepRules(root: HTMLElement, scope: string, area: PaperArea): string[] {
  const rules: string[] = [];
  const children = Array.from(root.children);
  const keeps = new Map<number, number>();
  for (let i = children.length - 2; i >= 0; i -= 1) {
    const heading = children[i];
    if (!HEADING.test(heading.tagName)) continue;
    // Blank lines kept as empty paragraphs take room on paper but hold nothing to keep with.
    let j = i + 1;
    let blank = 0;
    while (j < children.length - 1 && isBlankLine(children[j])) blank += children[j++].getBoundingClientRect().height;
    const next = children[j];
    let keep: number;
    if (HEADING.test(next.tagName)) keep = keeps.get(j) ?? HEADING_KEEP_PX;
    else if (next.matches(UNSPLIT)) keep = 0;
    else if (blank > 0) keep = HEADING_KEEP_PX;
    else continue;
    const height = blank + (keep === HEADING_KEEP_PX && !HEADING.test(next.tagName) ? 0 : next.getBoundingClientRect().height);
    const extent = headingKeep({ height, keep }, heading.getBoundingClientRect().height, area);
    if (extent === null) continue;
    keeps.set(i, extent);
    rules.push(`${scope} > :nth-child(${i + 1}) { padding-bottom: ${extent}px !important; margin-bottom: -${extent}px !important; }`);
  }
  return rules;
}

function formulaRules(root: HTMLElement, scope: string, area: PaperArea): string[] {
  const rules: string[] = [];
  for (const formula of root.querySelectorAll<HTMLElement>(".milkdown-code-block .preview .katex")) {
    const drawing = formula.querySelector(".katex-html") ?? formula;
    const range = document.createRange();
    range.selectNodeContents(drawing);
    const width = range.getBoundingClientRect().width;
    const own = parseFloat(getComputedStyle(formula).fontSize);
    const parent = formula.parentElement ? parseFloat(getComputedStyle(formula.parentElement).fontSize) : own;
    const size = formulaFontPx(width / own, (area.width - indentIn(root, formula.closest(".milkdown-code-block") ?? formula)) * 0.98);
    const path = pathFrom(root, formula);
    if (size === null || !path || !(parent > 0)) continue;
    rules.push(`${scope} > ${path} { font-size: min(${(own / parent).toFixed(3)}em, ${size}px) !important; }`);
  }
  return rules;
}

function tableRules(root: HTMLElement, scope: string, area: PaperArea): string[] {
  // The table itself, not the copy the table block keeps for dragging.
  const tables = Array.from(root.querySelectorAll<HTMLTableElement>(".milkdown-table-block table")).filter(
    (table) => !table.closest(".drag-preview") && table.rows.length > 0,
  );
  if (tables.length === 0) return [];
  // Each cell's text as narrow as its longest word, for a moment.
  const html = document.documentElement;
  html.classList.add(MEASURING);
  const words = tables.map((table) => {
    const ems: number[] = [];
    for (const row of Array.from(table.rows)) {
      Array.from(row.cells).forEach((cell, column) => {
        const text = cell.querySelector("p") ?? cell;
        const font = parseFloat(getComputedStyle(text).fontSize);
        const em = font > 0 ? text.getBoundingClientRect().width / font : 0;
        ems[column] = Math.max(ems[column] ?? 0, em);
      });
    }
    return ems;
  });
  html.classList.remove(MEASURING);
  const rules: string[] = [];
  tables.forEach((table, t) => {
    const path = pathFrom(root, table);
    if (!path) return;
    const available = area.width - indentIn(root, table) - 2;
    columnFloors(words[t], CELL_FONT_PX, CELL_SIDE_PX, available).forEach((floor, column) => {
      if (floor <= 0) return;
      rules.push(`${scope} > ${path} tr > :nth-child(${column + 1}) > p { min-width: ${floor}px !important; }`);
    });
  });
  return rules;
}

function styleElement(): HTMLStyleElement {
  const found = document.getElementById(STYLE_ID);
  if (found instanceof HTMLStyleElement) return found;
  const element = document.createElement("style");
  element.id = STYLE_ID;
  document.head.append(element);
  return element;
}

function clear(): void {
  document.getElementById(STYLE_ID)?.remove();
  for (const root of document.querySelectorAll(`[${MARK}]`)) root.removeAttribute(MARK);
}

function onBeforePrint(): void {
  clear();
  const area = paperArea(settings.paper, settings.orientation, settings.margin, settings.scale);
  const rules: string[] = [];
  document.querySelectorAll<HTMLElement>(".editor-frame .milkdown .ProseMirror").forEach((root, index) => {
    if (root.getClientRects().length === 0) return;
    // The editor root's own attributes are not part of the document.
    root.setAttribute(MARK, String(index));
    const scope = `.editor-frame .milkdown .ProseMirror[${MARK}="${index}"]`;
    rules.push(...keepRules(root, scope, area), ...formulaRules(root, scope, area), ...tableRules(root, scope, area));
  });
  if (rules.length > 0) styleElement().textContent = `@media print {\n${rules.join("\n")}\n}`;
}

/**
 * Measures the document at the next beforeprint for paper with these settings. Called when a
 * print is submitted: the listener then comes after those of the editor, which build every
 * block for paper first.
 */
export function preparePaper(next: PaperSettings): void {
  settings = { ...next };
  window.removeEventListener("beforeprint", onBeforePrint);
  window.removeEventListener("afterprint", clear);
  window.addEventListener("beforeprint", onBeforePrint);
  window.addEventListener("afterprint", clear);
}

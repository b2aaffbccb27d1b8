// The generated page rule: paper, orientation, margin, white page and the
// page number at the bottom right. It lives in one style element of the head
// that is rewritten in place, so the next print picks it up without a reload.

import { clampPrintMargin } from "./printMargin";

export const PRINT_LAYOUT_ID = "print-layout";
const XHTML = "http://www.w3.org/1999/xhtml";

/** The `size` value of the page rule for a paper and an orientation. */
export function pageSizeCss(paper: string, orientation: string): string {
  if (paper === "default") return orientation === "landscape" ? "landscape" : "auto";
  const keyword = paper === "a4" ? "A4" : paper === "legal" ? "legal" : "letter";
  return `${keyword} ${orientation}`;
}

const EMPTY_MARGIN_BOXES = ["top-left", "top-center", "top-right", "bottom-left", "bottom-center"];

export function printPageCss(margin: number, paper = "default", orientation = "portrait"): string {
  const lines = [
    "@media print {",
    "  @page {",
    `    size: ${pageSizeCss(paper, orientation)};`,
    `    margin: ${clampPrintMargin(margin)}mm;`,
    "    background: #ffffff;",
    ...EMPTY_MARGIN_BOXES.map((box) => `    @${box} { content: none; }`),
    "    @bottom-right {",
    '      content: counter(page) " / " counter(pages);',
    '      font-family: "Segoe UI", sans-serif;',
    "      font-size: 9pt;",
    "      color: #3d4a44;",
    "    }",
    "  }",
    "}",
  ];
  return lines.join("\n");
}

export function applyPrintPageCss(
  margin: number,
  paper = "default",
  orientation = "portrait",
  doc: Document | null = typeof document === "undefined" ? null : document,
): void {
  if (!doc) return;
  // Looked up among style elements, so that a stray element holding the same id
  // cannot make every apply add one more style element.
  let element = Array.from(doc.getElementsByTagName("style")).find(
    (candidate) => candidate.id === PRINT_LAYOUT_ID && candidate.namespaceURI === XHTML,
  );
  if (!element) {
    element = doc.createElement("style");
    element.id = PRINT_LAYOUT_ID;
    doc.head.appendChild(element);
  }
  element.textContent = printPageCss(margin, paper, orientation);
}

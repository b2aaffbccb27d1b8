// Display text derived from a document: its tab title, the file name proposed by save-as and
// its word count. Pure functions.
import { GUIDE_PATH, baseName, stripOpenableExtension, isOpenableName, visibleName } from "../documents/paths";

export const APP_NAME = "Lumora";

const HEADING_LINE = /^\s{0,3}#{1,6}\s+(.+?)\s*#*\s*$/m;
const TITLE_LIMIT = 48;
// The heading is looked for in ever longer starts of the text, so that finding one near the top
// costs the same in a long text as in a short one. A text joined from pieces (as the editor
// writes a long document back on every key) is copied whole by the first pattern run over it;
// a slice of its start, where the typing is not, is not.
const HEADING_SEARCH_CHARS = [4096, 65_536, 1 << 20];

/** The first heading line's match in `text`, looking no further into it than needed. */
function firstHeading(text: string): RegExpExecArray | null {
  for (const chars of HEADING_SEARCH_CHARS) {
    if (text.length <= chars) break;
    // Cut at a line's end: a heading line cut short would match as a shorter heading.
    const head = text.slice(0, chars);
    const match = HEADING_LINE.exec(head.slice(0, head.lastIndexOf("\n") + 1));
    if (match) return match;
  }
  return HEADING_LINE.exec(text);
}

export function tabTitle(path: string | null, text: string): string {
  if (path === GUIDE_PATH) return "Guide";
  if (path) {
    const name = visibleName(stripOpenableExtension(baseName(path))).trim();
    if (name !== "") return name;
  }
  const match = firstHeading(text);
  if (match) {
    const heading = match[1].replace(/[*_`~[\]]/g, "").trim();
    if (heading !== "") return heading.slice(0, TITLE_LIMIT);
  }
  return "Untitled";
}

export function suggestedFileName(path: string | null, text: string): string {
  if (path && path !== GUIDE_PATH) {
    const name = baseName(path);
    if (isOpenableName(name)) return name;
  }
  const slug = tabTitle(null, text)
    .toLowerCase()
    .normalize("NFKD")
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, TITLE_LIMIT);
  return (slug === "" ? "untitled" : slug) + ".md";
}

export function countWords(text: string): number {
  const plain = text
    .replace(/```[\s\S]*?```/g, " ")
    .replace(/`[^`\r\n]+`/g, " ")
    // A link's text holds no bracket: one that did let each of many unclosed brackets scan the
    // rest of the text, quadratic in their number.
    .replace(/!\[[^[\]]*\]\([^)]*\)/g, " ")
    .replace(/\[([^[\]]*)\]\([^)]*\)/g, " $1 ")
    .replace(/^\s{0,3}#{1,6}\s*/gm, " ")
    .replace(/^\s{0,3}>\s?/gm, " ")
    .replace(/^\s*[-*+]\s+\[[ xX]\]\s*/gm, " ")
    .replace(/^\s*(?:[-*+]|\d+\.)\s*/gm, " ")
    .replace(/https?:\/\/\S*/g, " ");
  let count = 0;
  // A piece is a word when a letter or digit remains once its punctuation is trimmed off, that
  // is, when it holds one (trimming a long run from its end was quadratic in its length).
  for (const piece of plain.split(/\s+/)) {
    if (/[A-Za-z0-9]/.test(piece)) count++;
  }
  return count;
}

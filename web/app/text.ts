// Display text derived from a document: its tab title, the file name proposed by save-as and
// its word count. Pure functions.
import { GUIDE_PATH, baseName, stripOpenableExtension, isOpenableName } from "../documents/paths";

export const APP_NAME = "Lumora";

const HEADING_LINE = /^\s{0,3}#{1,6}\s+(.+?)\s*#*\s*$/m;
const TITLE_LIMIT = 48;

export function tabTitle(path: string | null, text: string): string {
  if (path === GUIDE_PATH) return "Guide";
  if (path) {
    const name = stripOpenableExtension(baseName(path)).trim();
    if (name !== "") return name;
  }
  const match = HEADING_LINE.exec(text);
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
    .replace(/!\[[^\]]*\]\([^)]*\)/g, " ")
    .replace(/\[([^\]]*)\]\([^)]*\)/g, " $1 ")
    .replace(/^\s{0,3}#{1,6}\s*/gm, " ")
    .replace(/^\s{0,3}>\s?/gm, " ")
    .replace(/^\s*[-*+]\s+\[[ xX]\]\s*/gm, " ")
    .replace(/^\s*(?:[-*+]|\d+\.)\s*/gm, " ")
    .replace(/https?:\/\/\S*/g, " ");
  let count = 0;
  for (const piece of plain.split(/\s+/)) {
    if (piece.replace(/^[^A-Za-z0-9]+|[^A-Za-z0-9]+$/g, "") !== "") count++;
  }
  return count;
}

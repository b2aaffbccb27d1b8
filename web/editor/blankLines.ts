// The document's blank-line convention on the way into and out of the editor kit.
// The kit writes one empty line between blocks and "<br />" for an empty paragraph; the
// document instead keeps one empty line per empty paragraph and never a "<br />" line.
import { unified } from "unified";
import remarkParse from "remark-parse";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";

export type Newline = "\r\n" | "\n";

export interface SplitText {
  lines: string[];
  trailing: boolean;
  newline: Newline;
}

export interface BlankGap {
  from: number;
  to: number;
  blanks: number;
  leading: boolean;
}

export const BREAK_LINE_PATTERN = /^<br\s*\/?\s*>$/i;
export const FENCE_OPEN_PATTERN = /^(`{3,}|~{3,})/;
export const FENCE_CLOSE_PATTERN = /^(`{3,}|~{3,})$/;

const GAP_TEXT = /^[ \t\r\n]*$/;
// Only spaces and tabs make a line blank: a line holding a no-break space is a paragraph
// (the usual "&nbsp;" spacer) and must not turn into an empty line.
const BLANK_LINE = /^[ \t]*$/;
const INDENTED_CODE_LINE = /^(?: {4}|\t| {1,3}\t)/;

export function newlineOf(text: string): Newline {
  return text.includes("\r\n") ? "\r\n" : "\n";
}

export function countNewlines(text: string): number {
  let n = 0;
  for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) === 10) n++;
  return n;
}

export function splitLines(text: string): SplitText {
  const newline = newlineOf(text);
  let body = text;
  let trailing = false;
  if (body.endsWith("\r\n")) {
    body = body.slice(0, -2);
    trailing = true;
  } else if (body.endsWith("\n")) {
    body = body.slice(0, -1);
    trailing = true;
  }
  const lines = body === "" ? [] : body.split(/\r?\n/);
  return { lines, trailing, newline };
}

/** The marker run that opens a code fence on `line` ("```", "~~~~", ...), or null. */
export function fenceOpening(line: string): string | null {
  const trimmed = line.trim();
  const m = FENCE_OPEN_PATTERN.exec(trimmed);
  // A backtick run followed by more backticks on its line is inline code, not a fence.
  if (!m || (m[1][0] === "`" && trimmed.indexOf("`", m[1].length) !== -1)) return null;
  return m[1];
}

/** Whether `line` closes the fence opened by `fence`: a run of its character at least as long. */
export function isFenceClose(line: string, fence: string): boolean {
  const m = FENCE_CLOSE_PATTERN.exec(line.trim());
  return m !== null && m[1][0] === fence[0] && m[1].length >= fence.length;
}

export function fromEditorMarkdown(text: string): string {
  const { lines, trailing, newline } = splitLines(text);
  const out: string[] = [];
  let fence: string | null = null;
  let i = 0;
  while (i < lines.length) {
    const line = lines[i];
    if (fence !== null) {
      out.push(line);
      if (isFenceClose(line, fence)) fence = null;
      i++;
      continue;
    }
    const opening = fenceOpening(line);
    if (opening !== null) {
      fence = opening;
      out.push(line);
      i++;
      continue;
    }
    const isBreak = BREAK_LINE_PATTERN.test(line);
    if (!isBreak && !BLANK_LINE.test(line)) {
      out.push(line);
      i++;
      continue;
    }
    let breaks = 0;
    let blanks = 0;
    const runStart = i;
    while (i < lines.length) {
      const l = lines[i];
      if (BREAK_LINE_PATTERN.test(l)) breaks++;
      else if (BLANK_LINE.test(l)) blanks++;
      else break;
      i++;
    }
    // Inside indented code a blank line's spaces past the indentation are code.
    if (breaks === 0 && runStart > 0 && INDENTED_CODE_LINE.test(lines[runStart - 1])) {
      out.push(...lines.slice(runStart, i));
      continue;
    }
    const count = breaks >= 1 ? breaks : blanks;
    for (let k = 0; k < count; k++) out.push("");
  }
  let result = out.join(newline);
  if (trailing) result += newline;
  return result;
}

interface PositionedNode {
  type?: string;
  depth?: number;
  ordered?: boolean;
  children?: unknown[];
  position?: { start?: { offset?: number }; end?: { offset?: number } };
}

export const blockParser = unified().use(remarkParse).use(remarkGfm).use(remarkMath);

// The block parser's cost grows faster than the text (about 20 s for 1 MB here), so a long
// text is parsed in pieces that start at an ATX heading in the first column after a blank
// line. Such a line ends every open block except fenced code, math blocks and the HTML blocks
// that run to an end marker; those are followed line by line and never split.
export const WHOLE_PARSE_LIMIT = 64 * 1024;
const HEADING_START = /^#{1,6}(?:[ \t]|$)/;
const MATH_FENCE = /^\${2,}/;
const MATH_CLOSE = /^\${2,}$/;
const RAW_HTML_STARTS: [RegExp, string][] = [
  [/^<(?:script|pre|style|textarea)(?:[\s>]|$)/i, "</"],
  [/^<!--/, "-->"],
  [/^<\?/, "?>"],
  [/^<!\[CDATA\[/, "]]>"],
  [/^<![A-Za-z]/, ">"],
];

/** Offsets where the text may be cut into independently parsed pieces (0 always first). */
export function safePieceStarts(text: string): number[] {
  const starts = [0];
  let fence: string | null = null;
  let math = false;
  let htmlEnd: string | null = null;
  let previousBlank = true;
  let offset = 0;
  while (offset < text.length) {
    let next = text.indexOf("\n", offset);
    if (next === -1) next = text.length;
    const line = text.slice(offset, next).replace(/\r$/, "");
    const trimmed = line.trim();
    if (fence !== null) {
      if (isFenceClose(line, fence)) fence = null;
    } else if (math) {
      if (MATH_CLOSE.test(trimmed)) math = false;
    } else if (htmlEnd !== null) {
      if (htmlEnd === "</" ? /<\/(?:script|pre|style|textarea)>/i.test(line) : line.includes(htmlEnd)) htmlEnd = null;
    } else {
      if (previousBlank && offset > 0 && HEADING_START.test(line)) starts.push(offset);
      const opening = fenceOpening(line);
      if (opening !== null) fence = opening;
      else if (MATH_FENCE.test(trimmed) && !(trimmed.length > 2 && trimmed.endsWith("$$") && /[^$]/.test(trimmed))) math = true;
      else {
        for (const [start, end] of RAW_HTML_STARTS) {
          if (!start.test(trimmed)) continue;
          const closedOnSameLine =
            end === "</" ? /<\/(?:script|pre|style|textarea)>/i.test(trimmed) : trimmed.slice(1).includes(end);
          if (!closedOnSameLine) htmlEnd = end;
          break;
        }
      }
    }
    previousBlank = fence === null && !math && htmlEnd === null && BLANK_LINE.test(line);
    offset = next + 1;
  }
  return starts;
}

export interface BlockRange {
  start: number;
  end: number;
  /** What the block is, enough to tell two texts' blocks apart: its type and shape. */
  kind?: string;
}

function kindOf(node: PositionedNode): string {
  const type = node.type ?? "";
  if (type === "heading") return `heading ${node.depth}`;
  if (type === "list") return `list ${node.ordered ? "ordered" : "bullet"} ${node.children?.length ?? 0}`;
  if (type === "table") return `table ${node.children?.length ?? 0}`;
  return type;
}

function parseBlocks(text: string, base: number, into: BlockRange[]): void {
  const tree = blockParser.parse(text) as { children: PositionedNode[] };
  for (const c of tree.children) {
    const start = c.position?.start?.offset;
    const end = c.position?.end?.offset;
    if (typeof start === "number" && typeof end === "number") into.push({ start: base + start, end: base + end, kind: kindOf(c) });
  }
}

/** The top-level blocks of the text with their offsets, as one parse of the whole text gives them. */
export function topLevelBlocks(text: string, wholeParseLimit = WHOLE_PARSE_LIMIT): BlockRange[] {
  const blocks: BlockRange[] = [];
  if (text.length <= wholeParseLimit) {
    parseBlocks(text, 0, blocks);
    return blocks;
  }
  const starts = safePieceStarts(text);
  // Pieces of about the limit's size keep each parse small without parsing thousands of tiny texts.
  let pieceStart = 0;
  for (let i = 1; i <= starts.length; i++) {
    const at = i < starts.length ? starts[i] : text.length;
    if (i < starts.length && at - pieceStart < wholeParseLimit / 4) continue;
    parseBlocks(text.slice(pieceStart, at), pieceStart, blocks);
    pieceStart = at;
  }
  return blocks;
}

// A block's indentation belongs to it, not to the gap before it: the first line of an indented
// list or fence that lost its spaces would no longer line up with the lines after it.
export function lineStartOf(text: string, offset: number): number {
  let start = offset;
  while (start > 0 && (text[start - 1] === " " || text[start - 1] === "\t")) start--;
  return start === 0 || text[start - 1] === "\n" ? start : offset;
}

export function findBlankGaps(text: string, wholeParseLimit = WHOLE_PARSE_LIMIT): BlankGap[] {
  return blankGapsBetween(text, topLevelBlocks(text, wholeParseLimit));
}

/** The gaps between the top-level blocks `found` of the text (as `topLevelBlocks` gives them). */
export function blankGapsBetween(text: string, found: readonly BlockRange[]): BlankGap[] {
  const blocks = found.map((b) => ({
    position: { start: { offset: lineStartOf(text, b.start) }, end: { offset: b.end } },
  }));
  const gaps: BlankGap[] = [];
  if (blocks.length === 0) return gaps;
  const first = blocks[0].position!.start!.offset!;
  if (first > 0) {
    const lead = text.slice(0, first);
    const blanks = countNewlines(lead);
    if (GAP_TEXT.test(lead) && blanks >= 1) gaps.push({ from: 0, to: first, blanks, leading: true });
  }
  for (let k = 1; k < blocks.length; k++) {
    const e = blocks[k - 1].position!.end!.offset!;
    const s = blocks[k].position!.start!.offset!;
    if (s <= e) continue;
    const gap = text.slice(e, s);
    const blanks = Math.max(0, countNewlines(gap) - 1);
    if (blanks >= 1 && GAP_TEXT.test(gap)) gaps.push({ from: e, to: s, blanks, leading: false });
  }
  return gaps;
}

export function blankGapText(blanks: number, newline: Newline, leading: boolean): string {
  if (leading) return ("<br />" + newline + newline).repeat(blanks);
  return (newline + newline + "<br />").repeat(blanks) + newline + newline;
}

export function expandBlankGaps(text: string): string {
  return withBlankGaps(text, findBlankGaps(text));
}

/** The text with each of its blank gaps `found` written as the kit's empty paragraphs. */
export function withBlankGaps(text: string, found: readonly BlankGap[]): string {
  const newline = newlineOf(text);
  const gaps = [...found].sort((a, b) => b.from - a.from);
  if (gaps.length === 0) return text;
  // Built front to back from the descending list so the cost stays linear in the text.
  const pieces: string[] = [];
  let end = text.length;
  for (const gap of gaps) {
    pieces.push(text.slice(gap.to, end));
    pieces.push(blankGapText(gap.blanks, newline, gap.leading));
    end = gap.from;
  }
  pieces.push(text.slice(0, end));
  return pieces.reverse().join("");
}

export function toEditorMarkdown(text: string): string {
  return expandBlankGaps(fromEditorMarkdown(text));
}

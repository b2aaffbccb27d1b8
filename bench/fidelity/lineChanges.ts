// How many lines one text changes of another, and whether they all lie in one block.
import { topLevelBlocks } from "../../web/editor/blankLines";

export interface LineChange {
  /** Lines of the original removed or rewritten, or lines added, whichever are more. */
  lines: number;
  /** The original's lines removed or rewritten all lie in one top-level block (or none). */
  oneBlock: boolean;
}

const CELLS_LIMIT = 16_000_000;

/** Indices of the lines of `a` that a shortest line diff to `b` removes, and the count it adds. */
function lineDiff(a: string[], b: string[]): { removed: number[]; added: number } {
  let head = 0;
  while (head < a.length && head < b.length && a[head] === b[head]) head++;
  let tail = 0;
  while (tail < a.length - head && tail < b.length - head && a[a.length - 1 - tail] === b[b.length - 1 - tail]) tail++;
  const n = a.length - head - tail;
  const m = b.length - head - tail;
  const range = (from: number, length: number) => Array.from({ length }, (_, i) => from + i);
  // Too many to compare line by line: everything between the common ends counts.
  if (n * m > CELLS_LIMIT || n === 0 || m === 0) return { removed: range(head, n), added: m };
  const width = m + 1;
  const lcs = new Uint32Array((n + 1) * width);
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) {
      lcs[i * width + j] =
        a[head + i] === b[head + j] ? lcs[(i + 1) * width + j + 1]! + 1 : Math.max(lcs[(i + 1) * width + j]!, lcs[i * width + j + 1]!);
    }
  }
  const removed: number[] = [];
  let added = 0;
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    if (a[head + i] === b[head + j]) {
      i++;
      j++;
    } else if (lcs[(i + 1) * width + j]! >= lcs[i * width + j + 1]!) removed.push(head + i++);
    else {
      added++;
      j++;
    }
  }
  while (i < n) removed.push(head + i++);
  added += m - j;
  return { removed, added };
}

export function lineChange(original: string, saved: string): LineChange {
  const a = original.split("\n");
  const { removed, added } = lineDiff(a, saved.split("\n"));
  if (removed.length === 0) return { lines: added, oneBlock: true };
  const lineStarts: number[] = [];
  let offset = 0;
  for (const line of a) {
    lineStarts.push(offset);
    offset += line.length + 1;
  }
  const first = lineStarts[removed[0]!]!;
  const last = lineStarts[removed[removed.length - 1]!]!;
  const oneBlock = topLevelBlocks(original).some((b) => {
    const from = original.lastIndexOf("\n", b.start - 1) + 1;
    return from <= first && last <= b.end;
  });
  return { lines: Math.max(removed.length, added), oneBlock };
}

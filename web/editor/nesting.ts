// How deeply a text nests, read from its line starts and its brackets alone. The formatted view
// builds one element inside another for every quote and list level; past a few hundred levels
// reading and drawing them takes the page's thread for seconds to minutes, deeper still overflows
// the stack, and tens of thousands of open brackets hold it for seconds. Nobody writes such a
// file by hand: a tool's fault does.

/** Deeper than this, the formatted view is not started; the markdown view shows the text. */
export const NESTING_LIMIT = 100;

const SPACE = 32;
const TAB = 9;
const QUOTE = 62; // >
const DIGIT_0 = 48;
const DIGIT_9 = 57;

function isBlank(code: number): boolean {
  return code === SPACE || code === TAB;
}

// The levels the line at `start` opens: each quote marker and list marker of its container
// prefix, and its indentation in steps of two columns (a nested list item's indentation).
function lineDepth(text: string, start: number, end: number): number {
  let depth = 0;
  let columns = 0;
  let i = start;
  while (i < end) {
    const code = text.charCodeAt(i);
    if (code === SPACE) {
      columns++;
      i++;
    } else if (code === TAB) {
      columns += 4;
      i++;
    } else if (code === QUOTE) {
      // the blank after a quote marker is the marker's
      depth++;
      i += i + 1 < end && isBlank(text.charCodeAt(i + 1)) ? 2 : 1;
    } else if ((code === 45 || code === 42 || code === 43) && i + 1 < end && isBlank(text.charCodeAt(i + 1))) {
      // -, * or + and a blank
      depth++;
      i += 2;
    } else if (code >= DIGIT_0 && code <= DIGIT_9) {
      let k = i;
      while (k < end && k - i < 9 && text.charCodeAt(k) >= DIGIT_0 && text.charCodeAt(k) <= DIGIT_9) k++;
      const mark = text.charCodeAt(k);
      if ((mark !== 46 && mark !== 41) || k + 1 >= end || !isBlank(text.charCodeAt(k + 1))) break;
      depth++;
      i = k + 2;
    } else {
      break;
    }
  }
  return depth + Math.floor(columns / 2);
}

// How deep the line from `start` to `end` nests square brackets: the parser takes every one
// not yet closed as the start of a link's text, and the formatted view escapes each on saving.
function bracketDepth(text: string, start: number, end: number): number {
  let depth = 0;
  let deepest = 0;
  for (let i = start; i < end; i++) {
    const code = text.charCodeAt(i);
    if (code === 91) deepest = Math.max(deepest, ++depth);
    else if (code === 93 && depth > 0) depth--;
  }
  return deepest;
}

function bracketsTooDeep(text: string, limit: number): boolean {
  let at = text.indexOf("[");
  while (at >= 0) {
    let end = text.indexOf("\n", at);
    if (end < 0) end = text.length;
    if (end - at > limit && bracketDepth(text, at, end) > limit) return true;
    at = text.indexOf("[", end);
  }
  return false;
}

/** Whether some line of the text nests its blocks, or its brackets, deeper than `limit` levels. */
export function nestsTooDeep(text: string, limit = NESTING_LIMIT): boolean {
  if (bracketsTooDeep(text, limit)) return true;
  let start = 0;
  while (start < text.length) {
    let end = text.indexOf("\n", start);
    if (end < 0) end = text.length;
    // A line too short to hold the levels passes at a glance (a tab, the widest, is two levels).
    if ((end - start) * 2 > limit && lineDepth(text, start, end) > limit) return true;
    start = end + 1;
  }
  return false;
}

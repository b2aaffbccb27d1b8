// Whether a start text may hold a code block, so that the editor waits for the code blocks' own
// editor before drawing it. A wrong "yes" only costs that wait; a wrong "no" draws a code block
// plainly for a moment, then again in its editor.

/** Longer texts arrive in pieces while the user works: any of them may hold a code block. */
export const CODE_CHECK_LIMIT = 16 * 1024;

// A fence of either kind, or a math block (the kit's math blocks are code blocks), anywhere.
const FENCE_OR_MATH = /```|~~~|\$\$/;
// A line indented by four columns (a tab counts as enough) once the quote and list markers
// before it are taken off; its text is what follows. A blank after a marker is left to the next
// marker's leading blanks or to the indentation (which may then count it as a column, a "yes"
// that only waits): a blank that either could take made a line of many markers take time
// exponential in their number.
const INDENTED = /^(?:[ ]{0,3}(?:>|[-+*]|\d{1,9}[.)]))*(?:\t|[ ]{4})[ \t]*(\S?)/;

/** True when `text` may hold a fenced, indented or math code block, or is too long to tell. */
export function mayHoldCodeBlock(text: string): boolean {
  if (text.length > CODE_CHECK_LIMIT) return true;
  if (FENCE_OR_MATH.test(text)) return true;
  // An indented code block cannot interrupt a paragraph: it follows a blank line (or starts
  // the text). Lines indented inside a list item's paragraph are its text.
  let previousBlank = true;
  for (const line of text.split(/\r\n|\r|\n/)) {
    const indented = INDENTED.exec(line);
    if (indented && indented[1] !== "" && previousBlank) return true;
    previousBlank = /^[ \t>]*$/.test(line);
  }
  return false;
}

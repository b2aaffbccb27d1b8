// The kit's serialisation turned into document text.
import { BREAK_LINE_PATTERN, fromEditorMarkdown, type Newline } from "./blankLines";

/**
 * Drops empty lines and "<br />" lines after the last block. The kit writes the empty paragraph
 * that it keeps after a closing list, table, code block or diagram, so every edit would
 * otherwise add empty lines at the end that the next opening removes again.
 */
export function dropTrailingEmptyLines(text: string): string {
  let end = text.length;
  while (end > 0) {
    const lineEnd = text[end - 1] === "\n" ? end - 1 : end;
    if (lineEnd === 0) {
      end = 0;
      break;
    }
    const lineStart = text.lastIndexOf("\n", lineEnd - 1) + 1;
    const line = text.slice(lineStart, lineEnd).replace(/\r$/, "");
    if (!(line.trim() === "" || BREAK_LINE_PATTERN.test(line))) break;
    end = lineStart;
  }
  return end === text.length ? text : text.slice(0, end);
}

/**
 * The document text for a serialisation. The kit writes LF only; a document that used CR LF
 * gets CR LF back, so opening and saving it does not rewrite every line.
 */
export function documentText(kitText: string, newline: Newline): string {
  let text = dropTrailingEmptyLines(kitText);
  if (newline === "\r\n") text = text.replace(/\r?\n/g, "\r\n");
  return fromEditorMarkdown(text);
}

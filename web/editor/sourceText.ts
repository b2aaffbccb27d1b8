// The source view's text area and the document it edits. A text area holds LF line ends only (its
// value turns CR LF and a lone CR into LF), and a byte-order mark in it is an invisible character
// that one key removes. Both belong to the file: the area shows the text between them, and an edit
// changes only the stretch it touched, so every line end outside it keeps its bytes.

import { changedStretch } from "./sourceHistory";

const BYTE_ORDER_MARK = "\uFEFF";

/** What the text area shows for a document: no byte-order mark, LF line ends. */
export function areaText(document: string): string {
  const body = document.startsWith(BYTE_ORDER_MARK) ? document.slice(1) : document;
  return body.includes("\r") ? body.replace(/\r\n?/g, "\n") : body;
}

/** The line end a new line gets: the document's own (CR LF wherever it has any). */
function lineEndOf(body: string): string {
  if (body.includes("\r\n")) return "\r\n";
  if (body.includes("\n") || !body.includes("\r")) return "\n";
  return "\r";
}

/** The offset in `body` of the area's offset `at`: each CR LF before it is one character there. */
function bodyOffset(body: string, at: number): number {
  let pairs = 0;
  for (let from = 0; ; ) {
    const crlf = body.indexOf("\r\n", from);
    if (crlf < 0 || crlf - pairs >= at) return at + pairs;
    pairs++;
    from = crlf + 2;
  }
}

/**
 * The document after its text area, showing `shown` (`areaText(document)`), came to hold `value`.
 * Only the stretch between what the two share at either end is replaced.
 */
export function editedDocument(document: string, shown: string, value: string): string {
  const mark = document.startsWith(BYTE_ORDER_MARK) ? BYTE_ORDER_MARK : "";
  const body = mark ? document.slice(1) : document;
  if (!body.includes("\r")) return mark + value;

  const { at: head, removedEnd } = changedStretch(shown, value);
  const tail = shown.length - removedEnd;
  const start = bodyOffset(body, head);
  const end = bodyOffset(body, shown.length - tail);

  const lineEnd = lineEndOf(body);
  let before = body.slice(0, start);
  let rest = value.slice(head, value.length - tail).replace(/\n/g, lineEnd) + body.slice(end);
  // A lone CR meeting an LF would make one CR LF of two line ends: it takes the text's line end.
  while (before.endsWith("\r") && rest.startsWith("\n")) {
    before = before.slice(0, -1);
    rest = lineEnd + rest;
  }
  return mark + before + rest;
}

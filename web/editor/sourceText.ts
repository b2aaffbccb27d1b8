// The source view's text area and the document it edits. A text area holds LF line ends only (its
// value turns CR LF and a lone CR into LF), and a byte-order mark in it is an invisible character
// that one key removes. Both belong to the file: the area shows the text between them, and an edit
// changes only the stretch it touched, so every line end outside it keeps its bytes.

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

/** The document after its text area, showing `areaText(document)`, came to hold `value`. */
export function editedDocument(document: string, value: string): string {
  const mark = document.startsWith(BYTE_ORDER_MARK) ? BYTE_ORDER_MARK : "";
  const body = mark ? document.slice(1) : document;
  if (!body.includes("\r")) return mark + value;

  // The unchanged start: a CR LF or a lone CR of the document stands for one LF of the area.
  let start = 0;
  let at = 0;
  while (at < value.length && start < body.length) {
    const c = body.charCodeAt(start);
    if (c === 13) {
      if (value.charCodeAt(at) !== 10) break;
      start += body.charCodeAt(start + 1) === 10 ? 2 : 1;
    } else {
      if (value.charCodeAt(at) !== c) break;
      start++;
    }
    at++;
  }
  // The unchanged end, not reaching back into the start.
  let end = body.length;
  let valueEnd = value.length;
  while (valueEnd > at && end > start) {
    const c = body.charCodeAt(end - 1);
    const crlf = c === 10 && end - 2 >= start && body.charCodeAt(end - 2) === 13;
    if (crlf || c === 13) {
      if (value.charCodeAt(valueEnd - 1) !== 10) break;
      end -= crlf ? 2 : 1;
    } else {
      if (value.charCodeAt(valueEnd - 1) !== c) break;
      end--;
    }
    valueEnd--;
  }

  const lineEnd = lineEndOf(body);
  let head = body.slice(0, start);
  let rest = value.slice(at, valueEnd).replace(/\n/g, lineEnd) + body.slice(end);
  // A lone CR meeting an LF would make one CR LF of two line ends: it takes the text's line end.
  while (head.endsWith("\r") && rest.startsWith("\n")) {
    head = head.slice(0, -1);
    rest = lineEnd + rest;
  }
  return mark + head + rest;
}

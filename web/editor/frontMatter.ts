// A YAML front-matter block at the very start of a file belongs to the tools that read the file
// (static-site generators), not to its Markdown: read as Markdown it is a rule and a heading
// underline, which the editor would rewrite. The formatted view leaves it out and puts it back,
// byte for byte, in front of every text it writes; the source view shows and edits it.
//
// A file may as well open with a rule of its own: only an opening line followed at once by lines
// such tools read (keys, list items, comments, indented continuations) and a closing line is
// taken for front matter; anything else is the document's Markdown.

export interface FrontMatterSplit {
  /** The front matter with its closing line and line end, or "" when the text has none. */
  head: string;
  body: string;
}

const OPENING = /^---[ \t]*\r?\n/;
const CLOSING = /^(?:---|\.\.\.)[ \t]*$/;
// `key:` or `key: value`, the key plain or quoted; a list item; a comment.
const KEY = /^(?:"[^"]*"|'[^']*'|[^\s#:'"-][^:]*?|-[^\s:][^:]*?)[ \t]*:(?:[ \t]|$)/;
const ITEM = /^-(?:[ \t]|$)/;
const COMMENT = /^#/;
const CONTINUED = /^[ \t]+\S/;

export function splitFrontMatter(text: string): FrontMatterSplit {
  const opening = OPENING.exec(text);
  if (!opening) return { head: "", body: text };
  let offset = opening[0].length;
  // Comments alone read as headings: a key or an item must be among the lines.
  let data = false;
  let first = true;
  while (offset <= text.length) {
    let end = text.indexOf("\n", offset);
    if (end === -1) end = text.length;
    const line = text.slice(offset, end).replace(/\r$/, "");
    if (CLOSING.test(line)) {
      if (!data && !first) break;
      const cut = Math.min(end + 1, text.length);
      return { head: text.slice(0, cut), body: text.slice(cut) };
    }
    if (KEY.test(line) || ITEM.test(line)) data = true;
    else if (line.trim() === "") {
      if (first) break;
    } else if (!COMMENT.test(line) && !(data && CONTINUED.test(line))) break;
    first = false;
    if (end === text.length) break;
    offset = end + 1;
  }
  return { head: "", body: text };
}

// A YAML front-matter block at the very start of a file belongs to the tools that read the file
// (static-site generators), not to its Markdown: read as Markdown it is a rule and a heading
// underline, which the editor would rewrite. The formatted view leaves it out and puts it back,
// byte for byte, in front of every text it writes; the source view shows and edits it.

export interface FrontMatterSplit {
  /** The front matter with its closing line and line end, or "" when the text has none. */
  head: string;
  body: string;
}

const OPENING = /^---[ \t]*\r?\n/;
const CLOSING = /^(?:---|\.\.\.)[ \t]*$/;

export function splitFrontMatter(text: string): FrontMatterSplit {
  const opening = OPENING.exec(text);
  if (!opening) return { head: "", body: text };
  let offset = opening[0].length;
  while (offset <= text.length) {
    let end = text.indexOf("\n", offset);
    if (end === -1) end = text.length;
    const line = text.slice(offset, end).replace(/\r$/, "");
    if (CLOSING.test(line)) {
      const cut = Math.min(end + 1, text.length);
      return { head: text.slice(0, cut), body: text.slice(cut) };
    }
    if (end === text.length) break;
    offset = end + 1;
  }
  return { head: "", body: text };
}

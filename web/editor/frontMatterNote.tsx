// The formatted view leaves a file's front matter out (it belongs to the tools that read the
// file) but says that it is there, with its keys, and leads to the source view, where it is edited.
import { splitFrontMatter } from "./frontMatter";

const BYTE_ORDER_MARK = "\uFEFF";
// Blank lines between the front matter and the text would show as an empty first paragraph.
const LEADING_BLANK_LINES = /^(?:[ \t]*\r?\n)+/;

export interface ShownSplit {
  /** What the formatted view keeps aside and writes back unchanged: front matter, blank lines after it. */
  head: string;
  /** What it shows. */
  body: string;
}

/** Splits a text (without its byte-order mark) into what the formatted view keeps aside and what it shows. */
export function splitShown(text: string): ShownSplit {
  const { head, body } = splitFrontMatter(text);
  if (head === "") return { head, body };
  const blank = LEADING_BLANK_LINES.exec(body)?.[0] ?? "";
  return { head: head + blank, body: body.slice(blank.length) };
}

/** The text the formatted view shows of a document: no byte-order mark, no front matter. */
export function shownInFormattedView(text: string): string {
  const unmarked = text.startsWith(BYTE_ORDER_MARK) ? text.slice(1) : text;
  return splitShown(unmarked).body;
}

/** The names of the front matter's top-level keys, in order. */
export function frontMatterKeys(head: string): string[] {
  const keys: string[] = [];
  for (const line of head.split(/\r?\n/).slice(1)) {
    const key = /^([^\s:#'"][^:]*?)\s*:(?:\s|$)/.exec(line)?.[1];
    if (key && !keys.includes(key)) keys.push(key);
  }
  return keys;
}

export interface FrontMatterNoteProps {
  keys: string[];
  onShowSource?: () => void;
}

export function FrontMatterNote({ keys, onShowSource }: FrontMatterNoteProps) {
  const listed = keys.join(", ");
  return (
    <div className="editor-column front-matter-bar">
      <button
        type="button"
        className="front-matter"
        data-testid="front-matter"
        title="Front matter is edited in the markdown view"
        onClick={onShowSource}
      >
        <span className="front-matter-label">Front matter</span>
        {listed !== "" && <span className="front-matter-keys">{listed}</span>}
        <span className="front-matter-hint">Show markdown</span>
      </button>
    </div>
  );
}

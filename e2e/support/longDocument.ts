// A long document for printing tests: about 1 MB of numbered paragraphs ("M00001"…), a
// heading every 100th and a code block every 50th, so that every block can be looked for on
// paper. The window keeps the blocks far from the screen out of the page, and a document this
// long arrives in pieces after its first screen.
import { execFileSync } from "node:child_process";

export function longDocument(): { markdown: string; marks: string[] } {
  const parts: string[] = [];
  const marks: string[] = [];
  // The length of the parts joined by blank lines, kept as they are added.
  let length = 0;
  for (let n = 1; length < 1_000_000 || n <= 600; n += 1) {
    const mark = `M${String(n).padStart(5, "0")}`;
    marks.push(mark);
    if (n % 100 === 0) parts.push(`## Part ${mark}`);
    else if (n % 50 === 0) parts.push("```\ncode " + mark + "\n```");
    else parts.push(`${mark} is a paragraph of the long document, with enough words to wrap over a line or two on paper, and then some more words.`);
    length += (parts.length > 1 ? 2 : 0) + parts[parts.length - 1]!.length;
  }
  return { markdown: parts.join("\n\n") + "\n", marks };
}

/**
 * Page expression: whether the formatted editor holds the document's last mark (the pieces
 * arrive in order). Not a count of blocks: the editor holds more blocks than the text has marks.
 */
export function arrivedScript(marks: string[]): string {
  return `(() => {
    const doc = document.querySelector(".ProseMirror")?.pmViewDesc?.node;
    for (let i = (doc?.childCount ?? 0) - 1; i >= 0; i--) {
      const text = doc.child(i).textContent;
      if (text.trim() !== "") return text.includes(${JSON.stringify(marks[marks.length - 1])});
    }
    return false;
  })()`;
}

/** The marks missing from a printed PDF's text, and its pages without any mark. */
export function readPaper(file: string, marks: string[]): { missing: string[]; blankPages: number } {
  const text = execFileSync("pdftotext", ["-raw", file, "-"], { encoding: "utf8", maxBuffer: 64 << 20 });
  const printed = new Set(text.match(/M\d{5}/g));
  const pages = text.split("\f").slice(0, -1);
  return { missing: marks.filter((mark) => !printed.has(mark)), blankPages: pages.filter((page) => !/M\d{5}/.test(page)).length };
}

/** The headings ("Part M…") that end a page of a printed PDF, their text starting the next page. */
export function headingsAtPageFoot(file: string): string[] {
  const text = execFileSync("pdftotext", ["-raw", file, "-"], { encoding: "utf8", maxBuffer: 64 << 20 });
  const pages = text.split("\f").slice(0, -1);
  return pages
    .slice(0, -1)
    .map((page) => page.split("\n").filter((line) => line.trim() !== "" && !/^\d+ \/ \d+$/.test(line.trim())))
    .map((lines) => lines[lines.length - 1] ?? "")
    .filter((line) => /^Part M\d{5}$/.test(line.trim()));
}

// What a Markdown text means, as an independent renderer (cmark-gfm, GFM extensions on) writes
// it in HTML, with whitespace normalised outside <pre>.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

const EXTENSIONS = ["table", "strikethrough", "autolink", "tagfilter", "tasklist", "footnotes"];
const BLOCK_TAGS = "p|li|ul|ol|blockquote|h[1-6]|hr|table|thead|tbody|tr|td|th|pre|div|section|input";

/**
 * The HTML of each text. One shell runs cmark-gfm over files: starting a process from the test
 * runner costs a hundred times more than the rendering itself.
 */
export function renderAll(texts: string[]): string[] {
  const folder = mkdtempSync(path.join(tmpdir(), "lumora-judge-"));
  try {
    texts.forEach((t, i) => writeFileSync(path.join(folder, `${i}.md`), t));
    const options = ["--unsafe", ...EXTENSIONS.flatMap((e) => ["-e", e])].join(" ");
    const script = `for i in $(seq 0 ${texts.length - 1}); do cmark-gfm ${options} "$i.md" > "$i.html" || exit 1; done`;
    const result = spawnSync("sh", ["-c", texts.length ? script : "true"], { cwd: folder, encoding: "utf8" });
    if (result.status !== 0) throw new Error(`cmark-gfm failed: ${result.stderr || result.error?.message}`);
    return texts.map((_, i) => readFileSync(path.join(folder, `${i}.html`), "utf8"));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

export function normaliseHtml(html: string): string {
  const pieces = html.split(/(<pre[\s>][\s\S]*?<\/pre>)/);
  const around = new RegExp(`\\s*(</?(?:${BLOCK_TAGS})(?:\\s[^>]*)?/?>)\\s*`, "g");
  return pieces
    .map((piece, i) => (i % 2 === 1 ? piece : piece.replace(/\s+/g, " ").replace(around, "$1")))
    .join("")
    .trim();
}

/** The normalised HTML of each text. */
export function meanings(texts: string[]): string[] {
  return renderAll(texts).map(normaliseHtml);
}

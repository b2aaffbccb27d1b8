// Real Markdown files found on this machine: package READMEs, docs and changelogs under the
// project's node_modules and /usr/share/doc, a fixed choice spread evenly over all found.
import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { gunzipSync } from "node:zlib";
import type { Example } from "./examples";

const ROOTS = [fileURLToPath(new URL("../../node_modules", import.meta.url)), "/usr/share/doc"];
const NAME = /\.(?:md|markdown)(?:\.gz)?$/i;
const MIN_SIZE = 300;
const MAX_SIZE = 64 * 1024;

function* markdownFiles(folder: string): Generator<string> {
  let entries;
  try {
    entries = readdirSync(folder, { withFileTypes: true });
  } catch {
    return;
  }
  for (const entry of entries) {
    const at = path.join(folder, entry.name);
    if (entry.isDirectory()) yield* markdownFiles(at);
    else if (entry.isFile() && NAME.test(entry.name)) yield at;
  }
}

function textOf(file: string): string | null {
  try {
    if (statSync(file).size > MAX_SIZE * 4) return null;
    const bytes = readFileSync(file);
    const text = (file.endsWith(".gz") ? gunzipSync(bytes) : bytes).toString("utf8");
    return text.length >= MIN_SIZE && text.length <= MAX_SIZE && !text.includes("\uFFFD") ? text : null;
  } catch {
    return null;
  }
}

/** Up to `count` files, each text once, in path order. */
export function realFiles(count = 300): Example[] {
  const found: { file: string; text: string }[] = [];
  const seen = new Set<string>();
  for (const root of ROOTS) {
    for (const file of [...markdownFiles(root)].sort()) {
      const text = textOf(file);
      if (text === null || seen.has(text)) continue;
      seen.add(text);
      found.push({ file, text });
    }
  }
  const step = Math.max(1, found.length / count);
  const chosen: Example[] = [];
  for (let k = 0; k < count && Math.floor(k * step) < found.length; k++) {
    const { file, text } = found[Math.floor(k * step)]!;
    chosen.push({ id: file, section: file.startsWith("/usr/share/doc") ? "Debian docs" : "npm packages", markdown: text });
  }
  return chosen;
}

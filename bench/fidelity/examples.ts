// The examples of the benchmark: every CommonMark spec example (npm commonmark-spec) and the GFM
// extension examples of the spec that Debian's cmark-gfm package ships.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { gunzipSync } from "node:zlib";

export interface Example {
  /** "cm 123" or "gfm 201". */
  id: string;
  section: string;
  markdown: string;
}

const GFM_SPEC = "/usr/share/doc/cmark-gfm/spec.txt.gz";
const FENCE = "`".repeat(32);

// Both spec texts write a tab as "→" inside their examples.
const untab = (s: string) => s.replace(/→/g, "\t");

/** Examples of a spec text; with `extensionsOnly`, only those marked with an extension name. */
export function specExamples(text: string, prefix: string, extensionsOnly: boolean): Example[] {
  const examples: Example[] = [];
  let section = "";
  let number = 0;
  const body = text.replace(/\r\n?/g, "\n").replace(/^<!-- END TESTS -->[\s\S]*/m, "");
  const pattern = new RegExp(`^${FENCE} example( [a-z]+)?\\n([\\s\\S]*?)^\\.\\n[\\s\\S]*?^${FENCE}$|^#{1,6} *(.*)$`, "gm");
  for (const m of body.matchAll(pattern)) {
    if (m[3] !== undefined) {
      section = m[3];
      continue;
    }
    number++;
    if (extensionsOnly && !m[1]) continue;
    examples.push({ id: `${prefix} ${number}`, section: extensionsOnly ? `${section} (GFM)` : section, markdown: untab(m[2]!) });
  }
  return examples;
}

export function allExamples(): Example[] {
  const require = createRequire(import.meta.url);
  const { text } = require("commonmark-spec") as { text: string };
  const gfm = gunzipSync(readFileSync(GFM_SPEC)).toString("utf8");
  return [...specExamples(text, "cm", false), ...specExamples(gfm, "gfm", true)];
}

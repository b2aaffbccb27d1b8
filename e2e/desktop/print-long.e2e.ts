// A long document printed from the real window: from 500 top-level blocks the window keeps
// the blocks far from the screen as stand-ins out of the page, and everything must be on paper
// all the same. Prints through the dialog into the private CUPS server (scripts/test.sh).
import { execFileSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { DesktopApp } from "../support/desktop";
import { chooseAndPrint, haveCups, jobs, nextJob, openDialog, openWindow } from "../support/printDesktop";

/** About 1 MB: numbered paragraphs, with a heading and a code block now and then. */
function longDocument(): { markdown: string; marks: string[] } {
  const parts: string[] = [];
  const marks: string[] = [];
  for (let n = 1; parts.join("\n\n").length < 1_000_000 || n <= 600; n += 1) {
    const mark = `M${String(n).padStart(5, "0")}`;
    marks.push(mark);
    if (n % 100 === 0) parts.push(`## Part ${mark}`);
    else if (n % 50 === 0) parts.push("```\ncode " + mark + "\n```");
    else parts.push(`${mark} is a paragraph of the long document, with enough words to wrap over a line or two on paper, and then some more words.`);
  }
  return { markdown: parts.join("\n\n") + "\n", marks };
}

// The editor's views of its top-level blocks (stand-ins included, which are not in the page).
const BLOCKS = `(document.querySelector(".ProseMirror")?.pmViewDesc?.children ?? [])`;
const UNBUILT = `${BLOCKS}.filter((v) => v.dom.classList?.contains("lumora-unbuilt-block")).length`;

describe.skipIf(!haveCups)("a long document on paper", () => {
  let app: DesktopApp;
  const { markdown, marks } = longDocument();

  beforeAll(async () => {
    app = await openWindow(markdown);
    // Every block in: the loader appends the rest in pieces, so the count holds still a while.
    await app.waitFor(
      `const n = ${BLOCKS}.length;
      const seen = (window.__blocks ??= { n: 0, at: 0 });
      if (n !== seen.n) Object.assign(seen, { n, at: Date.now() });
      return n >= ${marks.length} && Date.now() - seen.at > 1500;`,
      180_000,
    );
  }, 240_000);

  afterAll(async () => {
    await app?.dispose();
  });

  it("prints every block, with none of the stand-ins left blank", async () => {
    const unbuilt = await app.evaluate<number>(`return ${UNBUILT};`);
    expect(unbuilt).toBeGreaterThan(0);
    const before = jobs();
    await openDialog(app);
    await chooseAndPrint(app, { "print-printer": "Lumora_Office", "print-paper": "a4" });
    const file = await nextJob(before, 300_000);
    const text = execFileSync("pdftotext", ["-raw", file, "-"], { encoding: "utf8", maxBuffer: 64 << 20 });
    const printed = new Set(text.match(/M\d{5}/g));
    expect(marks.filter((mark) => !printed.has(mark))).toEqual([]);
    // No page without text: a blank run of stand-ins would leave empty pages.
    const pages = text.split("\f").slice(0, -1);
    expect(pages.filter((page) => !/M\d{5}/.test(page)).length).toBe(0);
    // The window goes back to keeping far blocks as stand-ins.
    await app.waitFor(`return ${UNBUILT} > 0`, 60_000);
  }, 420_000);
});

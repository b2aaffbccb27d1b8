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

/** Page script: whether the editor holds the document's last mark (the pieces arrive in order). */
function hasArrived(marks: string[]): string {
  return `(() => {
    const doc = document.querySelector(".ProseMirror")?.pmViewDesc?.node;
    for (let i = (doc?.childCount ?? 0) - 1; i >= 0; i--) {
      const text = doc.child(i).textContent;
      if (text.trim() !== "") return text.includes(${JSON.stringify(marks[marks.length - 1])});
    }
    return false;
  })()`;
}

/** The marks missing from the job's text, and its pages without any. */
function readPaper(file: string, marks: string[]): { missing: string[]; blankPages: number } {
  const text = execFileSync("pdftotext", ["-raw", file, "-"], { encoding: "utf8", maxBuffer: 64 << 20 });
  const printed = new Set(text.match(/M\d{5}/g));
  const pages = text.split("\f").slice(0, -1);
  return { missing: marks.filter((mark) => !printed.has(mark)), blankPages: pages.filter((page) => !/M\d{5}/.test(page)).length };
}

describe.skipIf(!haveCups)("a long document on paper", () => {
  let app: DesktopApp;
  const { markdown, marks } = longDocument();

  beforeAll(async () => {
    app = await openWindow(markdown);
  }, 240_000);

  afterAll(async () => {
    await app?.dispose();
  });

  // A user may press Print at any moment after the first screen shows, on a busy machine long
  // before the last piece is in: the dialog says it is preparing and waits for the rest.
  it("prints the whole document when Print is pressed while its pieces are still arriving", async () => {
    const before = jobs();
    await openDialog(app);
    const arriving = await app.evaluate<boolean>(`
      window.__preparingShown = false;
      new MutationObserver(() => {
        if (document.querySelector("[data-testid=print-preparing]")) window.__preparingShown = true;
      }).observe(document.body, { childList: true, subtree: true });
      return !${hasArrived(marks)};`);
    expect(arriving).toBe(true);
    await chooseAndPrint(app, { "print-printer": "Lumora_Office", "print-paper": "a4" });
    const file = await nextJob(before, 300_000);
    expect(readPaper(file, marks)).toEqual({ missing: [], blankPages: 0 });
    expect(await app.evaluate<boolean>("return window.__preparingShown")).toBe(true);
    await app.waitFor("return !document.querySelector('[data-testid=print-dialog]')", 60_000);
  }, 420_000);

  it("prints every block, with none of the stand-ins left blank", async () => {
    // Every block in and the window back to keeping far blocks as stand-ins.
    await app.waitFor(`return ${hasArrived(marks)} && ${UNBUILT} > 0;`, 180_000);
    const before = jobs();
    await openDialog(app);
    await chooseAndPrint(app, { "print-printer": "Lumora_Office", "print-paper": "a4" });
    const file = await nextJob(before, 300_000);
    // No page without text: a blank run of stand-ins would leave empty pages.
    expect(readPaper(file, marks)).toEqual({ missing: [], blankPages: 0 });
    // The window goes back to keeping far blocks as stand-ins.
    await app.waitFor(`return ${UNBUILT} > 0`, 60_000);
  }, 420_000);
});

// A long document printed from the real window: from 500 top-level blocks the window keeps
// the blocks far from the screen as stand-ins out of the page, and everything must be on paper
// all the same. Prints through the dialog into the private CUPS server (scripts/test.sh).
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { DesktopApp } from "../support/desktop";
import { arrivedScript, headingsAtPageFoot, longDocument, readPaper } from "../support/longDocument";
import { chooseAndPrint, haveCups, jobs, nextJob, openDialog, openWindow } from "../support/printDesktop";

// The editor's views of its top-level blocks (stand-ins included, which are not in the page).
const BLOCKS = `(document.querySelector(".ProseMirror")?.pmViewDesc?.children ?? [])`;
const UNBUILT = `${BLOCKS}.filter((v) => v.dom.classList?.contains("lumora-unbuilt-block")).length`;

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
  // before the last piece is in: the dialog stays busy until the rest is in.
  it("prints the whole document when Print is pressed while its pieces are still arriving", async () => {
    const before = jobs();
    await openDialog(app);
    const arriving = await app.evaluate<boolean>(`return !${arrivedScript(marks)};`);
    expect(arriving).toBe(true);
    await chooseAndPrint(app, { "print-printer": "Lumora_Office", "print-paper": "a4" });
    const file = await nextJob(before, 300_000);
    expect(readPaper(file, marks)).toEqual({ missing: [], blankPages: 0 });
    await app.waitFor("return !document.querySelector('[data-testid=print-dialog]')", 60_000);
  }, 420_000);

  it("prints every block, with none of the stand-ins left blank", async () => {
    // Every block in and the window back to keeping far blocks as stand-ins.
    await app.waitFor(`return ${arrivedScript(marks)} && ${UNBUILT} > 0;`, 180_000);
    const before = jobs();
    await openDialog(app);
    await chooseAndPrint(app, { "print-printer": "Lumora_Office", "print-paper": "a4" });
    const file = await nextJob(before, 300_000);
    // No page without text: a blank run of stand-ins would leave empty pages.
    expect(readPaper(file, marks)).toEqual({ missing: [], blankPages: 0 });
    // Every heading on the page of the paragraph after it.
    expect(headingsAtPageFoot(file)).toEqual([]);
    // The window goes back to keeping far blocks as stand-ins.
    await app.waitFor(`return ${UNBUILT} > 0`, 60_000);
  }, 420_000);
});

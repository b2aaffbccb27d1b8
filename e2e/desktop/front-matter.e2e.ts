// A file that opens with front matter in the real window: the formatted view says it is there
// (with its keys) instead of an empty first line, leads to the source view, counts only the words
// it shows, and saves the front matter byte for byte.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { type DesktopApp } from "../support/desktop";
import { launchWithCleanTab } from "../support/session";

const scratch = mkdtempSync(join(tmpdir(), "lumora-front-matter-"));
const path = join(scratch, "harbour.md");
const HEAD = "---\r\ntitle: Harbour notes\r\ntags: [boats, tides]\r\ndraft: true\r\n---\r\n\r\n";
const BODY = "# Harbour\r\n\r\nSix words make up this body.\r\n";
let app: DesktopApp;

beforeAll(async () => {
  writeFileSync(path, HEAD + BODY);
  app = await launchWithCleanTab(join(scratch, "data"), path, HEAD + BODY);
  await app.waitForShown();
  await app.waitFor(`return document.querySelector(".ProseMirror h1") !== null`, 60_000);
}, 120_000);

afterAll(async () => {
  await app?.dispose();
  rmSync(scratch, { recursive: true, force: true });
});

const words = () => app.evaluate<string>(`return [...document.querySelectorAll(".status-meta span")].at(-1).textContent`);

describe("a file with front matter", () => {
  it("says so above the text, without an empty first line, and counts only the words shown", async () => {
    const seen = await app.evaluate<{ note: string; editable: boolean; first: string }>(`
      const note = document.querySelector("[data-testid=front-matter]");
      return {
        note: note?.textContent ?? "",
        editable: !!note?.closest("[contenteditable=true]"),
        // The first block of the text (the editor's own drawn caret aside).
        first: [...document.querySelector(".ProseMirror").children].find((e) => e.contentEditable !== "false").tagName,
      };`);
    expect(seen).toEqual({ note: "Front mattertitle, tags, draftShow markdown", editable: false, first: "H1" });
    await app.waitFor(`return document.querySelector(".status-meta")?.textContent.includes("7 words")`);
    expect(await words()).toBe("7 words");
  });

  it("leads to the source view, where the front matter shows", async () => {
    const box = await app.evaluate<{ x: number; y: number }>(`
      const r = document.querySelector("[data-testid=front-matter]").getBoundingClientRect();
      return { x: Math.round(r.left + 20), y: Math.round(r.top + r.height / 2) };`);
    await app.click(box.x, box.y);
    await app.waitFor(`return document.querySelector("[data-testid=source-editor]")?.value.startsWith("---\\ntitle: Harbour notes")`);
    await app.key("ctrl+slash");
    await app.waitFor(`return document.querySelector(".ProseMirror h1") !== null`);
  });

  it("saves the front matter exactly as read after an edit of the text", async () => {
    await app.evaluate(`
      const view = document.querySelector(".ProseMirror");
      const last = view.querySelector("p:last-of-type");
      const range = document.createRange();
      range.selectNodeContents(last);
      range.collapse(false);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      view.focus();
      return true;`);
    await app.type(" More");
    await app.waitFor(`return document.querySelector("[role=tab][aria-selected=true] .tab-dirty") !== null`);
    await app.key("ctrl+s");
    await app.waitFor(`return document.querySelector("[role=tab][aria-selected=true] .tab-dirty") === null`);
    const saved = readFileSync(path, "utf8");
    expect(saved.startsWith(HEAD + "# Harbour\r\n")).toBe(true);
    expect(saved).toContain("this body. More");
  });
});

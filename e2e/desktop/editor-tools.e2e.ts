// The formatted editor's tools that show only on use (slash menu, block handle, link preview,
// selection tool bar) in the real window, used from the moment the editor takes input: they are
// built after the first screen, and must be there whenever the user reaches for them.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";
import { launchWithCleanTab, seedSession } from "../support/session";

const TEXT = "Harbour notes\n\nSee the [tide chart](https://example.com/tides) first.\n";

describe("the formatted editor's tools right after the start", () => {
  let app: DesktopApp;
  const dataHome = join(mkdtempSync(join(tmpdir(), "lumora-tools-")), "profile");

  beforeAll(async () => {
    await seedSession(dataHome, [{ id: "notes", path: null, markdown: TEXT, savedMarkdown: "", mode: "rich" }]);
    app = await launchDesktop({ dataHome });
    await app.waitForShown();
  }, 120_000);

  afterAll(async () => {
    await app?.dispose();
    rmSync(join(dataHome, ".."), { recursive: true, force: true });
  });

  /** Window coordinates of the middle of the first element matching `selector`. */
  const middle = (selector: string) =>
    app.waitFor<{ x: number; y: number }>(`
      const r = document.querySelector(${JSON.stringify(selector)})?.getBoundingClientRect();
      return r && r.width > 0 ? { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } : null;`);
  const shown = (selector: string) =>
    app.waitFor<boolean>(`return document.querySelector(${JSON.stringify(selector + "[data-show=true]")}) !== null`, 10_000);
  const editorText = () => app.evaluate<string>(`return document.querySelector(".ProseMirror").innerText`);
  // The window hands keys and pointer events to the page in separate queues, so under load a
  // pointer event overtakes keys sent before it (and keys overtake a click): each step waits
  // for the page to have acted on the last one, as a user sees it happen before going on.
  const clickLanded = async (x: number, y: number) => {
    await app.evaluate(`window.__clicked = false; addEventListener("click", () => { window.__clicked = true; }, { once: true, capture: true }); return true`);
    await app.click(x, y);
    await app.waitFor(`return window.__clicked`, 10_000);
  };

  it("opens the slash menu on the first key typed", async () => {
    await app.waitFor(`return document.activeElement?.matches('.ProseMirror[contenteditable="true"]')`, 30_000);
    const before = await editorText();
    await app.key("ctrl+End");
    await app.key("Return");
    await app.type("/");
    expect(await shown(".milkdown-slash-menu")).toBe(true);
    const first = await app.evaluate<string>(`return document.querySelector(".milkdown-slash-menu li")?.textContent ?? ""`);
    expect(first).toContain("Text");
    await app.key("Escape");
    await app.key("BackSpace");
    await app.key("BackSpace");
    await app.waitFor(`return document.querySelector(".ProseMirror").innerText === ${JSON.stringify(before)}`, 10_000);
  });

  it("shows the block handle and the link preview under the pointer", async () => {
    const paragraph = await middle(".ProseMirror > p");
    await app.move(paragraph.x, paragraph.y);
    expect(await shown(".milkdown-block-handle")).toBe(true);
    // Beside the paragraph pointed at, not where the pointer was before.
    const handleY = await app.evaluate<number>(`const r = document.querySelector(".milkdown-block-handle").getBoundingClientRect(); return r.top + r.height / 2`);
    expect(Math.abs(handleY - paragraph.y)).toBeLessThan(20);
    const link = await middle(".ProseMirror a");
    await app.move(link.x, link.y);
    expect(await shown(".milkdown-link-preview")).toBe(true);
    const href = await app.evaluate<string>(`return document.querySelector(".milkdown-link-preview")?.textContent ?? ""`);
    expect(href).toContain("example.com/tides");
  });

  it("shows the selection tool bar over selected text", async () => {
    const before = await editorText();
    const heading = await middle(".ProseMirror > p");
    await clickLanded(heading.x, heading.y);
    await app.key("Home");
    await app.key("shift+End");
    expect(await shown(".milkdown-toolbar")).toBe(true);
    expect(await app.evaluate<string>(`return getSelection().toString()`)).toBe("Harbour notes");
    // Nothing of this changed the document.
    expect(await editorText()).toBe(before);
  });
});

describe("the block handle for a pointer that came before it", () => {
  const folder = mkdtempSync(join(tmpdir(), "lumora-early-pointer-"));
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  it("shows beside the paragraph the pointer came to rest on while the editor was still starting", async () => {
    const file = join(folder, "notes.md");
    writeFileSync(file, TEXT);
    const app = await launchWithCleanTab(join(folder, "profile"), file, TEXT);
    try {
      await app.waitForShown();
      // A slow start, made certain: the page's frames are held, so the editor is on screen and
      // takes pointer events while the views built after its first frame are not there yet.
      const early = await app.evaluate<boolean>(`
        const held = [];
        const frame = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (callback) => { held.push(callback); return 0; };
        window.__releaseFrames = () => { window.requestAnimationFrame = frame; for (const callback of held) frame(callback); };
        window.__pointed = false;
        addEventListener("pointermove", (e) => { if (e.target.closest?.(".ProseMirror")) window.__pointed = true; }, true);
        return document.querySelector(".ProseMirror") === null;`);
      expect(early).toBe(true);
      const paragraph = await app.waitFor<{ x: number; y: number }>(`
        const r = document.querySelector(".ProseMirror > p")?.getBoundingClientRect();
        return r && r.width > 0 ? { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } : null;`);
      await app.move(paragraph.x, paragraph.y);
      await app.waitFor(`return window.__pointed`, 10_000);
      expect(await app.evaluate<boolean>(`return document.querySelector(".milkdown-block-handle") === null`)).toBe(true);
      // The pointer rests; the start goes on.
      await app.evaluate(`window.__releaseFrames(); return true`);
      expect(await app.waitFor<boolean>(`return document.querySelector(".milkdown-block-handle[data-show=true]") !== null`, 10_000)).toBe(true);
      const handleY = await app.evaluate<number>(`const r = document.querySelector(".milkdown-block-handle").getBoundingClientRect(); return r.top + r.height / 2`);
      expect(Math.abs(handleY - paragraph.y)).toBeLessThan(20);
    } finally {
      await app.dispose();
    }
  });
});

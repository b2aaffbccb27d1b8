// The session in the real desktop window: what a restart brings back, and a record too large to keep.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, describe, expect, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";
import { launchWithCleanTab, SESSION_KEY, seedSession } from "../support/session";

const scratch = mkdtempSync(join(tmpdir(), "lumora-session-"));
const apps: DesktopApp[] = [];

afterEach(async () => {
  await Promise.all(apps.splice(0).map((app) => app.dispose()));
});
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

async function start(dataHome?: string): Promise<DesktopApp> {
  const app = await launchDesktop(dataHome ? { dataHome } : {});
  apps.push(app);
  await app.waitForShown();
  // The tabs show once the restore has read its files again: a long one takes a while.
  await app.waitFor(`return document.querySelectorAll("[role=tab]").length > 0`, 60_000);
  return app;
}

const tabsOf = (app: DesktopApp) =>
  app.evaluate<{ title: string; dirty: boolean }[]>(`
    return Array.from(document.querySelectorAll("[role=tab]"), (el) => ({
      title: el.querySelector(".tab-title").textContent,
      dirty: el.querySelector(".tab-dirty") !== null,
    }));`);

const statusText = `return document.querySelector("[role=status]")?.textContent ?? ""`;

// Puts the value of the script expression `value` (where `area` is the source editor) into the
// source editor, as a paste would: typing into a text of millions of characters takes seconds a key.
const pasteInto = (app: DesktopApp, value: string) =>
  app.evaluate(`
    const area = document.querySelector("[data-testid=source-editor]");
    const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
    setter.call(area, ${value});
    area.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertFromPaste" }));
    return true;`);

describe("restart", () => {
  it("re-reads clean tabs from disk and keeps a deleted file's text unsaved", async () => {
    const dataHome = join(scratch, "profile");
    const changed = join(scratch, "changed.md");
    const gone = join(scratch, "gone.md");
    writeFileSync(changed, "# Changed\n\nold text\n");
    writeFileSync(gone, "# Gone\n\nkept text\n");

    // A first run opens both files (dropped onto the window: the open dialog has tests of its
    // own), shows them as source, and is closed with its close button.
    const first = await start(dataHome);
    for (const [path, count] of [[changed, 2], [gone, 3]] as const) {
      await first.dragFiles([path], 500, 300);
      await first.waitFor(`return document.querySelectorAll("[role=tab]").length === ${count}`);
      await first.key("ctrl+slash");
    }
    // The empty first tab goes; the changed file becomes the active tab.
    await first.evaluate(`document.querySelector("[role=tab] .tab-close").click(); return true;`);
    await first.evaluate(`document.querySelector("[role=tab]").click(); return true;`);
    await first.waitFor(`return document.title === "changed \u2014 Lumora"`);
    expect(await first.close()).toBe(0);

    writeFileSync(changed, "# Changed\n\nnew text from disk\n");
    rmSync(gone);

    const second = await start(dataHome);
    const toast = await second.waitFor<string>(`const t = document.querySelector("[role=status]")?.textContent; return t || null;`);
    expect(toast).toBe("gone.md is missing on disk. Save to write it again.");
    expect(await tabsOf(second)).toEqual([
      { title: "changed", dirty: false },
      { title: "gone", dirty: true },
    ]);
    // The window's own title follows the page's.
    await second.waitFor(`return document.title === "changed \u2014 Lumora"`);
    await expect.poll(async () => (await second.state()).title).toBe("changed \u2014 Lumora");
    expect(await second.evaluate(`return document.querySelector("[data-testid=source-editor]").value`)).toBe(
      "# Changed\n\nnew text from disk\n",
    );
    const stored = await second.waitFor<{ markdown: string; savedMarkdown: string }[]>(`
      const r = JSON.parse(localStorage.getItem(${JSON.stringify(SESSION_KEY)}));
      return r.tabs[0].markdown.includes("new text") ? r.tabs : null;`);
    expect(stored[1]).toMatchObject({ markdown: "# Gone\n\nkept text\n", savedMarkdown: "# Gone\n\nkept text\n\u0000" });
  });
});

describe("a long clean document beside an edited tab", () => {
  it("keeps the edit through a kill, reading the long document again from disk", async () => {
    const dataHome = join(scratch, "long-profile");
    const long = join(scratch, "long.md");
    // A first run leaves a session of an empty tab and a short clean file, both in the source
    // view (the formatted view would take minutes over 3 MB); the file then grows on disk, so
    // the next start opens it at 3 MB.
    writeFileSync(long, "short\n");
    await seedSession(dataHome, [
      { id: "edited", path: null, markdown: "", savedMarkdown: "", mode: "source" },
      { id: "long", path: long, markdown: "short\n", savedMarkdown: "short\n", mode: "source" },
    ]);
    const paragraph = "A clean paragraph of a long document, kept on disk and not in the session.\n\n";
    writeFileSync(long, paragraph.repeat(Math.ceil(3_000_000 / paragraph.length)));

    const first = await start(dataHome);
    await first.waitFor(`return document.querySelectorAll("[role=tab]").length === 2 && document.querySelector("[data-testid=source-editor]")?.value === ""`);
    await first.evaluate(`document.querySelector("[data-testid=source-editor]").focus(); return true;`);
    await first.type("an edit that must survive");
    await first.waitFor(`return document.querySelector("[data-testid=source-editor]").value === "an edit that must survive"`);
    // The session save follows 200 ms after the last key; a refused one never comes.
    await first
      .waitFor(`return (localStorage.getItem(${JSON.stringify(SESSION_KEY)}) ?? "").includes("must survive")`, 10_000)
      .catch(() => undefined);
    first.process.kill("SIGKILL");
    await first.exited();

    const second = await start(dataHome);
    await second.waitFor(`return document.querySelectorAll("[role=tab]").length === 2`);
    expect(await tabsOf(second)).toEqual([
      { title: "Untitled", dirty: true },
      { title: "long", dirty: false },
    ]);
    expect(await second.evaluate(`return document.querySelector("[data-testid=source-editor]").value`)).toBe(
      "an edit that must survive",
    );
    await second.evaluate(`document.querySelectorAll("[role=tab]")[1].click(); return true;`);
    await second.waitFor(`return document.querySelector("[data-testid=source-editor]")?.value.length > 3000000`, 30_000);
    const stored = await second.evaluate<string>(`return localStorage.getItem(${JSON.stringify(SESSION_KEY)})`);
    expect(stored.length).toBeLessThan(10_000);
  }, 150_000);
});

describe("an edited long file", () => {
  it("comes back with its edit after an ordinary close: its saved text is read again from disk", async () => {
    const dataHome = join(scratch, "edited-long-profile");
    const long = join(scratch, "edited-long.md");
    // As above: a seeded session opens the file in the source view, grown to 3 MB on disk.
    writeFileSync(long, "short\n");
    await seedSession(dataHome, [{ id: "long", path: long, markdown: "short\n", savedMarkdown: "short\n", mode: "source" }]);
    const paragraph = "A paragraph of a long file that is edited and closed without saving.\n\n";
    const text = paragraph.repeat(Math.ceil(3_000_000 / paragraph.length));
    writeFileSync(long, text);

    const first = await start(dataHome);
    await first.waitFor(`return document.querySelector("[data-testid=source-editor]")?.value.length === ${text.length}`, 60_000);
    await pasteInto(first, `area.value + "the last words"`);
    await first.waitFor(`return document.title.includes("\u2022")`, 60_000);
    // Closed at once, the record written by the close itself; the question is answered.
    first.close(60_000).catch(() => undefined);
    const quit = `[...document.querySelectorAll("[role=dialog] button")].find((b) => b.textContent === "Quit without saving")`;
    await first.waitFor(`return !!${quit}`, 60_000);
    expect(await first.evaluate(`return document.querySelector("[data-testid=not-kept]")?.textContent ?? null`)).toBeNull();
    // Clicked after this call has answered: the click ends the program, which may not answer otherwise.
    await first.evaluate(`setTimeout(() => ${quit}.click(), 0); return true;`);
    expect(await first.exited(60_000)).toBe(0);

    const second = await start(dataHome);
    await second.waitFor(`return document.querySelector("[data-testid=source-editor]")?.value.length > 3000000`, 60_000);
    expect(await tabsOf(second)).toEqual([{ title: "edited-long", dirty: true }]);
    expect(await second.evaluate(`return document.querySelector("[data-testid=source-editor]").value === ${JSON.stringify(text)} + "the last words"`)).toBe(
      true,
    );
  }, 240_000);
});

describe("a stored session the storage refuses to read at the start", () => {
  it("is not written over: the tabs typed meanwhile are not kept, and say so", async () => {
    const dataHome = join(scratch, "refused-read-profile");
    await seedSession(dataHome, [{ id: "kept", path: null, markdown: "an unsaved text to bring back", savedMarkdown: "", mode: "source" }]);

    // The page's code is held back until the read of the session is made to fail, as a storage
    // that is not answering yet fails it.
    const app = await launchDesktop({ dataHome, env: { LUMORA_TEST_HOLD: "/assets/index-" } });
    apps.push(app);
    await app.waitFor(`return location.protocol === "lumora:"`, 60_000);
    await app.evaluate(`
      const getItem = Storage.prototype.getItem;
      Storage.prototype.getItem = function (key) {
        if (key === ${JSON.stringify(SESSION_KEY)}) throw new DOMException("The operation is insecure.", "SecurityError");
        return getItem.call(this, key);
      };
      return true;`);
    await app.release();
    await app.waitFor(`return document.querySelectorAll("[role=tab]").length > 0`, 60_000);
    await app.key("ctrl+slash");
    await app.waitFor(`return document.querySelector("[data-testid=source-editor]") !== null`);
    await pasteInto(app, `"typed after the start"`);
    // Read by name, past the refusing getItem.
    const stored = () => app.evaluate<string>(`return localStorage[${JSON.stringify(SESSION_KEY)}] ?? ""`);
    // Either the record is written over (the fault) or the user hears that nothing is kept.
    await app.waitFor(
      `return document.querySelector("[data-testid=not-kept]") !== null || !(localStorage[${JSON.stringify(SESSION_KEY)}] ?? "").includes("bring back")`,
      30_000,
    );
    expect(await stored()).toContain("an unsaved text to bring back");
    expect(await app.evaluate(`return document.querySelector("[data-testid=not-kept]")?.textContent ?? null`)).toBe(
      "Unsaved changes are not kept for the next start",
    );
  });
});

describe("a session too large for the web view's storage", () => {
  it("says so for as long as unsaved changes cannot be kept", async () => {
    const app = await start();
    // Puts `count` times 12 characters into the source editor. The web view's storage holds
    // 5 MiB, and a text with a character beyond U+00FF takes two bytes a character.
    const paste = (count: number, tail: string) => pasteInto(app, `"lorem ipsum\u2014".repeat(${count}) + ${JSON.stringify(tail)}`);
    await app.key("ctrl+slash");
    await app.waitFor(`return document.querySelector("[data-testid=source-editor]") !== null`);
    await paste(50_000, "first");
    await app.waitFor(`return (localStorage.getItem(${JSON.stringify(SESSION_KEY)}) ?? "").includes("first")`, 60_000);
    expect(await app.evaluate(statusText)).toBe("");

    await app.key("ctrl+n");
    await app.key("ctrl+slash");
    await app.waitFor(`return document.querySelectorAll("[role=tab]").length === 2 && document.querySelector("[data-testid=source-editor]")?.value === ""`);
    await paste(175_000, "second");
    const notice = `return document.querySelector("[data-testid=not-kept]")?.textContent ?? null`;
    expect(await app.waitFor<string>(notice, 60_000)).toBe("Unsaved changes are not kept for the next start");
    expect(await app.evaluate(`return localStorage.getItem(${JSON.stringify(SESSION_KEY)}).includes("second")`)).toBe(false);
    // Still there well after a toast would have gone.
    await new Promise((r) => setTimeout(r, 4_000));
    expect(await app.evaluate(notice)).toBe("Unsaved changes are not kept for the next start");

    // Discarding the second tab leaves a record that fits: the notice goes.
    await app.evaluate(`document.querySelectorAll("[role=tab]")[1].querySelector(".tab-close").click(); return true;`);
    await app.waitFor(`return document.querySelector("[role=dialog]") !== null`);
    await app.evaluate(`[...document.querySelectorAll("[role=dialog] button")].find((b) => b.textContent === "Discard").click(); return true;`);
    await app.waitFor(`return document.querySelector("[data-testid=not-kept]") === null`, 60_000);
    expect(await app.evaluate(`return localStorage.getItem(${JSON.stringify(SESSION_KEY)}).includes("first")`)).toBe(true);
  });
});

describe("a dark session with files to read again", () => {
  // An editor built a second time once the theme came would drop the caret and focus of a click
  // made into the first one.
  it("builds its editor once, in the dark theme", async () => {
    const dataHome = join(scratch, "profile-dark");
    const file = join(scratch, "dark.md");
    const text = "# Dark\n\nfirst words\n";
    writeFileSync(file, text);
    await seedSession(dataHome, [{ id: "dark", path: file, markdown: text, savedMarkdown: text, mode: "rich" }], { theme: "dark" });

    const app = await launchDesktop({ dataHome });
    apps.push(app);
    await app.waitForShown();
    // The first editor drawn is marked; a second one would come without the mark.
    await app.waitFor(
      `const editor = document.querySelector(".ProseMirror");
       if (!editor?.textContent.includes("first words")) return null;
       editor.__first = true;
       return true;`,
      30_000,
    );
    await new Promise((r) => setTimeout(r, 1500));
    expect(await app.evaluate(`return document.documentElement.dataset.theme`)).toBe("dark");
    expect(await app.evaluate(`return document.querySelector(".ProseMirror").__first === true`)).toBe(true);
  }, 120_000);
});

describe("a clean tab whose file cannot be read at the next start", () => {
  // Its text is not in the record (an empty file here; a long one is not stored either), so
  // nothing of the file is in the tab: a save must not replace the file unasked.
  it("comes back marked unsaved, and its first save asks before it replaces the file", async () => {
    const dataHome = join(scratch, "unread-profile");
    const file = join(scratch, "unread.md");
    writeFileSync(file, "");
    const first = await launchWithCleanTab(dataHome, file, "");
    apps.push(first);
    await first.waitForShown();
    await first.waitFor(`return document.title === "unread \u2014 Lumora"`, 60_000);
    expect(await first.close()).toBe(0);
    // Grown past what the program opens while it was closed.
    const grown = "A line of a file that grew too long to open.\n".repeat(200_000);
    writeFileSync(file, grown);

    const app = await start(dataHome);
    expect(await app.waitFor<string>(`return document.querySelector("[role=status]")?.textContent || null`, 30_000)).toBe(
      "unread.md could not be read from disk; its tab is empty.",
    );
    expect(await tabsOf(app)).toEqual([{ title: "unread", dirty: true }]);
    await app.waitFor(`const e = document.querySelector(".ProseMirror"); e?.focus(); return document.activeElement === e;`, 30_000);
    await app.type("typed");
    await app.waitFor(`return document.querySelector(".ProseMirror").textContent.includes("typed")`);
    await app.key("ctrl+s");
    const question = await app.waitFor<string>(`return document.querySelector("[role=dialog]")?.textContent || null`, 20_000);
    expect(question).toContain("unread.md could not be read");
    expect(readFileSync(file, "utf8")).toBe(grown);
    await app.evaluate(`[...document.querySelectorAll("[role=dialog] button")].find((b) => b.textContent === "Cancel").click(); return true;`);
    await app.waitFor(`return document.querySelector("[role=dialog]") === null`);
    expect(readFileSync(file, "utf8")).toBe(grown);

    // Chosen, the save goes ahead.
    await app.key("ctrl+s");
    await app.waitFor(`return document.querySelector("[role=dialog]") !== null`, 20_000);
    await app.evaluate(`[...document.querySelectorAll("[role=dialog] button")].find((b) => b.textContent === "Replace").click(); return true;`);
    await expect.poll(() => readFileSync(file, "utf8"), { timeout: 20_000 }).toBe("typed\n");
    // The file is written before the host's answer reaches the page, which then marks the tab saved.
    await expect.poll(() => tabsOf(app), { timeout: 20_000 }).toEqual([{ title: "unread", dirty: false }]);
  }, 180_000);
});

describe("keys typed into a long edited text", () => {
  // Its record is written a while after typing pauses, and a crash meanwhile loses the last keys:
  // the status bar says so until the text is stored.
  it("show the status bar's notice until they are stored, and then come back after a kill", async () => {
    const dataHome = join(scratch, "long-keys-profile");
    const file = join(scratch, "long-cjk.md");
    writeFileSync(file, "short\n");
    await seedSession(dataHome, [{ id: "long", path: file, markdown: "short\n", savedMarkdown: "short\n", mode: "source" }]);
    const paragraph = "長い文書の段落です。保存されていない変更があります。\n\n";
    const text = paragraph.repeat(Math.ceil(1_500_000 / paragraph.length));
    writeFileSync(file, text);

    const app = await start(dataHome);
    await app.waitFor(`return document.querySelector("[data-testid=source-editor]")?.value.length === ${text.length}`, 60_000);
    await pasteInto(app, `area.value + "編集"`);
    await app.waitFor(`return document.title.includes("\u2022")`, 60_000);
    await app.evaluate(`const area = document.querySelector("[data-testid=source-editor]");
      area.focus();
      area.setSelectionRange(area.value.length, area.value.length);
      return true;`);
    await app.type("abcdefgh");
    // The moment the last key shows, it is stored or the notice says it is not yet.
    const shown = await app.waitFor<{ notice: string | null; stored: boolean }>(
      `if (!document.querySelector("[data-testid=source-editor]").value.endsWith("abcdefgh")) return null;
       return {
         notice: document.querySelector("[data-testid=keeping]")?.textContent ?? null,
         stored: localStorage.getItem(${JSON.stringify(SESSION_KEY)}).includes("編集abcdefgh"),
       };`,
      120_000,
    );
    expect(shown.stored || shown.notice === "Keeping unsaved changes for the next start\u2026").toBe(true);
    await app.waitFor(`return document.querySelector("[data-testid=keeping]") === null`, 120_000);
    app.process.kill("SIGKILL");
    await app.exited();

    const again = await start(dataHome);
    await again.waitFor(`return document.querySelector("[data-testid=source-editor]")?.value.length > 1000000`, 60_000);
    expect(await again.evaluate(`return document.querySelector("[data-testid=source-editor]").value.endsWith("編集abcdefgh")`)).toBe(true);
  }, 360_000);
});

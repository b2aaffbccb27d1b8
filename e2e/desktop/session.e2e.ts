// The session in the real desktop window: what a restart brings back, and a record too large to keep.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, describe, expect, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";

const SESSION_KEY = "ondel.session.v1";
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
  await app.waitFor(`return document.querySelectorAll("[role=tab]").length > 0`);
  return app;
}

const tabsOf = (app: DesktopApp) =>
  app.evaluate<{ title: string; dirty: boolean }[]>(`
    return Array.from(document.querySelectorAll("[role=tab]"), (el) => ({
      title: el.querySelector(".tab-title").textContent,
      dirty: el.querySelector(".tab-dirty") !== null,
    }));`);

const statusText = `return document.querySelector("[role=status]")?.textContent ?? ""`;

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

describe("a session too large for the web view's storage", () => {
  it("warns that unsaved changes cannot be kept", async () => {
    const app = await start();
    // Puts about 2.6 million characters into the source editor, as a paste would.
    const paste = (tail: string) =>
      app.evaluate(`
        const area = document.querySelector("[data-testid=source-editor]");
        const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
        setter.call(area, "lorem ipsum ".repeat(220000) + ${JSON.stringify(tail)});
        area.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertFromPaste" }));
        return true;`);
    await app.key("ctrl+slash");
    await app.waitFor(`return document.querySelector("[data-testid=source-editor]") !== null`);
    await paste("first");
    await app.waitFor(`return (localStorage.getItem(${JSON.stringify(SESSION_KEY)}) ?? "").includes("first")`);
    expect(await app.evaluate(statusText)).toBe("");

    await app.key("ctrl+n");
    await app.key("ctrl+slash");
    await app.waitFor(`return document.querySelectorAll("[role=tab]").length === 2 && document.querySelector("[data-testid=source-editor]")?.value === ""`);
    await paste("second");
    const toast = await app.waitFor<string>(`const t = document.querySelector("[role=status]")?.textContent; return t || null;`);
    expect(toast).toBe("Unsaved changes could not be kept for the next start. Save them to a file to keep them.");
    expect(await app.evaluate(`return localStorage.getItem(${JSON.stringify(SESSION_KEY)}).includes("second")`)).toBe(false);
  });
});

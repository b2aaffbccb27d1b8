// The formatted editor inside the real application page (dist/), with the real store, tab
// strip, shortcuts and source view.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import type { Page } from "playwright-core";
import { startBrowser, type BrowserHarness } from "../support/browser";

const SESSION_KEY = "ondel.session.v1";
const corpus = (name: string) => readFileSync(new URL(`../../web/editor/__corpus__/${name}`, import.meta.url), "utf8");

let h: BrowserHarness;
beforeAll(async () => {
  h = await startBrowser();
});
afterEach(() => h.closePages());
afterAll(() => h?.stop());

/** Opens the app with one clean tab holding `markdown`, restored from a stored session. */
async function openWith(markdown: string): Promise<Page> {
  const record = {
    version: 1,
    theme: "light",
    activeIndex: 0,
    tabs: [{ id: "t1", path: "notes.md", markdown, savedMarkdown: markdown, mode: "rich" }],
  };
  const page = await h.newPage({
    initScript: `if (!localStorage.getItem(${JSON.stringify(SESSION_KEY)})) localStorage.setItem(${JSON.stringify(SESSION_KEY)}, ${JSON.stringify(JSON.stringify(record))});`,
  });
  await page.context().route(/^(?!http:\/\/127\.0\.0\.1[:/])/, (route) => route.abort());
  await page.goto(h.baseUrl + "/", { waitUntil: "load" });
  await page.waitForSelector("[data-testid=rich-editor] .ProseMirror");
  return page;
}

const dirty = (page: Page) => page.locator("[role=tab] .tab-dirty").count();
const stored = (page: Page) =>
  page.evaluate(
    (key) => JSON.parse(localStorage.getItem(key) ?? "null")?.tabs?.[0] as { markdown: string; savedMarkdown: string; kept?: string },
    SESSION_KEY,
  );

describe("the formatted editor in the application", () => {
  it("opens a clean document without marking it unsaved", async () => {
    const page = await openWith(corpus("research-notes.md"));
    await page.waitForSelector(".mermaid-figure svg");
    await page.waitForTimeout(600);
    expect(await dirty(page)).toBe(0);
    expect(await page.title()).not.toContain("\u2022");
    // Stored clean, as any reader of the record reads it: both texts the same.
    const tab = await stored(page);
    expect(tab.kept).toBeUndefined();
    expect(tab.savedMarkdown).toBe(tab.markdown);
  });

  it("keeps typing that is followed at once by the switch to source", async () => {
    const page = await openWith("First line\n\nSecond line\n");
    await page.locator(".ProseMirror p", { hasText: "Second line" }).click();
    await page.keyboard.press("End");
    await page.keyboard.type(" typed");
    await page.keyboard.press("Control+/");
    await page.waitForSelector("[data-testid=source-editor]");
    expect(await page.inputValue("[data-testid=source-editor]")).toBe("First line\n\nSecond line typed\n");
    expect(await dirty(page)).toBe(1);
  });

  it("re-creates the editor on a theme switch with the same text and empty paragraphs", async () => {
    const page = await openWith("A\n\n\nB\n");
    const before = await page.locator(".ProseMirror").elementHandle();
    await page.locator("[data-testid=theme-button]").click();
    await page.waitForFunction(() => document.documentElement.getAttribute("data-theme") === "dark");
    await page.waitForFunction((old) => {
      const pm = document.querySelector(".ProseMirror");
      return pm !== null && pm !== old;
    }, before);
    expect(await page.$$eval(".ProseMirror > p", (ps) => ps.map((p) => p.textContent))).toEqual(["A", "", "", "B"]);
    expect(await dirty(page)).toBe(0);
  });
});

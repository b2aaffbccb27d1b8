// The chrome in real Chromium against the built page: tool bar, tabs, status bar, welcome, sliders.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startBrowser, type BrowserHarness } from "../support/browser";

let h: BrowserHarness;
beforeAll(async () => {
  h = await startBrowser({ dist: process.env.LUMORA_DIST });
});
afterEach(() => h.closePages());
afterAll(() => h.stop());

const SESSION_KEY = "ondel.session.v1";

function seedSession(tabs: object[], theme = "light"): string {
  const record = JSON.stringify({ version: 1, theme, activeIndex: 0, tabs });
  return `localStorage.setItem(${JSON.stringify(SESSION_KEY)}, ${JSON.stringify(record)});`;
}

const statusMeta = (page: Page) => page.locator(".status-meta > span").allTextContents();
const pathText = (page: Page) => page.locator(".pathlabel").textContent();

async function appWithTab(initScript?: string): Promise<Page> {
  return h.openApp({ initScript, waitFor: ".tab[aria-selected=true]" });
}

describe("without a tab", () => {
  it("disables what needs a document and shows the welcome screen", async () => {
    const page = await appWithTab();
    await page.locator(".tab-close").click();
    await page.getByTestId("welcome").waitFor();

    for (const id of ["save-button", "print-button", "source-button"]) {
      expect(await page.getByTestId(id).isDisabled(), id).toBe(true);
    }
    expect(await page.getByTestId("save-as-button").count()).toBe(0);
    expect(await pathText(page)).toBe("No document");
    expect(await statusMeta(page)).toEqual(["0 words"]);
    expect(await page.title()).toBe("Lumora");

    await page.getByTestId("welcome").getByRole("button", { name: "New document" }).click();
    expect(await page.getByTestId("welcome").count()).toBe(0);
  });
});

describe("document states in the status bar", () => {
  it("a new tab reads Not saved, neither Saved nor Unsaved until edited, and counts words", async () => {
    const page = await appWithTab();
    expect(await pathText(page)).toBe("Not saved");
    expect(await statusMeta(page)).toEqual(["Formatted", "0 words"]);
    expect(await page.getByTestId("save-as-button").count()).toBe(0);

    await page.keyboard.press("Control+/");
    await page.getByTestId("source-editor").fill("one");
    expect(await statusMeta(page)).toEqual(["Unsaved", "Markdown", "1 word"]);
    await page.getByTestId("source-editor").fill("one two");
    expect(await statusMeta(page)).toEqual(["Unsaved", "Markdown", "2 words"]);
    expect(await page.locator(".tab .tab-dirty").count()).toBe(1);
    expect(await page.getByTestId("save-button").getAttribute("class")).toBe("icon-button is-dirty");
  });

  it("the guide tab reads Sample note and offers no Save as", async () => {
    const page = await appWithTab();
    await page.getByTestId("guide-button").click();
    await page.waitForFunction(() => document.querySelector(".pathlabel")?.textContent === "Sample note");
    expect(await page.getByTestId("save-as-button").count()).toBe(0);
    expect(await page.locator(".tab[aria-selected=true] .tab-title").textContent()).not.toBe("Untitled");
  });

  it("a document with a file handle reads Saved, Unsaved after an edit, and shift-click saves as", async () => {
    // The native pickers cannot be driven headless: they hand out real handles of the
    // origin-private file system instead, and count the save pickers opened.
    const page = await appWithTab(`
      window.__savePickers = 0;
      const dir = () => navigator.storage.getDirectory();
      window.showOpenFilePicker = async () => {
        const handle = await (await dir()).getFileHandle("notes.md", { create: true });
        const w = await handle.createWritable(); await w.write("alpha beta\\n"); await w.close();
        return [handle];
      };
      window.showSaveFilePicker = async () => {
        window.__savePickers++;
        return (await dir()).getFileHandle("copy.md", { create: true });
      };
    `);
    await page.getByTestId("open-button").click();
    await page.waitForFunction(() => document.querySelector(".pathlabel")?.textContent === "notes.md");
    await page.keyboard.press("Control+/");
    await page.getByTestId("source-editor").waitFor();
    expect(await statusMeta(page)).toEqual(["Saved", "Markdown", "2 words"]);
    expect(await page.getByTestId("save-as-button").count()).toBe(1);

    await page.getByTestId("source-editor").fill("alpha beta gamma\n");
    expect((await statusMeta(page))[0]).toBe("Unsaved");
    await page.getByTestId("save-button").click();
    await page.waitForFunction(() => document.querySelector(".toast")?.textContent === "Saved");
    expect((await statusMeta(page))[0]).toBe("Saved");
    const written = await page.evaluate(async () => {
      const dir = await navigator.storage.getDirectory();
      return (await (await dir.getFileHandle("notes.md")).getFile()).text();
    });
    expect(written).toBe("alpha beta gamma\n");
    expect(await page.evaluate(() => (window as unknown as { __savePickers: number }).__savePickers)).toBe(0);

    await page.getByTestId("save-button").click({ modifiers: ["Shift"] });
    await page.waitForFunction(() => document.querySelector(".pathlabel")?.textContent === "copy.md");
    expect(await page.evaluate(() => (window as unknown as { __savePickers: number }).__savePickers)).toBe(1);
  });
});

describe("tab strip", () => {
  const three = seedSession([
    { id: "a", path: "/notes/a.md", markdown: "a", savedMarkdown: "a", mode: "source" },
    { id: "b", path: "/notes/b.md", markdown: "b changed", savedMarkdown: "b", mode: "source" },
    { id: "c", path: "/notes/c.md", markdown: "c", savedMarkdown: "c", mode: "source" },
  ]);
  const titles = (page: Page) => page.locator(".tab .tab-title").allTextContents();
  const activeTitle = (page: Page) => page.locator(".tab[aria-selected=true] .tab-title").textContent();

  it("arrow keys move the selection and wrap at both ends", async () => {
    const page = await appWithTab(three);
    expect(await activeTitle(page)).toBe("a");
    await page.locator(".tab[aria-selected=true]").focus();
    await page.keyboard.press("ArrowLeft");
    expect(await activeTitle(page)).toBe("c");
    await page.keyboard.press("ArrowRight");
    expect(await activeTitle(page)).toBe("a");
    await page.keyboard.press("ArrowRight");
    expect(await activeTitle(page)).toBe("b");
  });

  it("middle click closes, asking first for an unsaved tab; the close button does not activate", async () => {
    const page = await appWithTab(three);
    await page.locator(".tab", { hasText: "b" }).click({ button: "middle" });
    await page.getByTestId("confirm-dialog").waitFor();
    expect(await page.locator(".modal p").textContent()).toBe("b has changes that are not saved.");
    await page.getByRole("button", { name: "Keep editing" }).click();
    expect(await titles(page)).toEqual(["a", "b", "c"]);

    await page.locator(".tab", { hasText: "c" }).click({ button: "middle" });
    expect(await titles(page)).toEqual(["a", "b"]);
    expect(await activeTitle(page)).toBe("a");

    await page.getByRole("button", { name: "Close b" }).click();
    await page.getByTestId("confirm-discard").click();
    expect(await titles(page)).toEqual(["a"]);
    expect(await activeTitle(page)).toBe("a");
  });

  it("a clean file-backed document shows its full path, Saved and Save as", async () => {
    const page = await appWithTab(three);
    expect(await pathText(page)).toBe("/notes/a.md");
    expect(await statusMeta(page)).toEqual(["Saved", "Markdown", "1 word"]);
    expect(await page.getByTestId("save-as-button").count()).toBe(1);
    await page.locator(".tab", { hasText: "b" }).click();
    expect(await statusMeta(page)).toEqual(["Unsaved", "Markdown", "2 words"]);
  });
});

describe("status bar sliders", () => {
  const source = seedSession([{ id: "a", path: null, markdown: "x", savedMarkdown: "x", mode: "source" }]);
  const measureOf = (page: Page) => page.locator(".app").evaluate((el) => (el as HTMLElement).style.getPropertyValue("--measure"));

  it("the width slider runs to Full, resets on double-click and is restored at the next start", async () => {
    const page = await appWithTab(source);
    const slider = page.getByTestId("width-slider");
    expect(await slider.inputValue()).toBe("120");

    await slider.fill("184");
    expect(await page.locator(".measure-value").first().textContent()).toBe("Full");
    expect(await slider.getAttribute("aria-label")).toBe("Page width, Full");
    expect(await measureOf(page)).toBe("100%");
    const [column, stage] = await page.evaluate(() => [
      document.querySelector(".editor-column")!.getBoundingClientRect().width,
      document.querySelector(".stage")!.clientWidth,
    ]);
    expect(column).toBe(stage);

    await slider.fill("182");
    expect(await page.locator(".measure-value").first().textContent()).toBe("180");

    await slider.dblclick();
    expect(await slider.inputValue()).toBe("120");
    expect(await page.evaluate(() => localStorage.getItem("ondel.measure.v1"))).toBe("120");

    await slider.fill("68");
    const [width, zero] = await page.evaluate(() => {
      const column = document.querySelector(".editor-column")!;
      const probe = document.createElement("span");
      probe.textContent = "0".repeat(68);
      probe.style.font = getComputedStyle(column).font;
      document.body.append(probe);
      const result = [column.getBoundingClientRect().width, probe.getBoundingClientRect().width];
      probe.remove();
      return result;
    });
    expect(Math.abs(width - zero)).toBeLessThan(1);
    expect(await page.evaluate(() => localStorage.getItem("ondel.measure.v1"))).toBe("68");

    await page.reload();
    await page.getByTestId("width-slider").waitFor();
    expect(await page.getByTestId("width-slider").inputValue()).toBe("68");
    expect(await measureOf(page)).toBe("68ch");
  });

  it("the margin slider stores each step and resets to 16 mm on double-click", async () => {
    const page = await appWithTab(source);
    const slider = page.getByTestId("margin-slider");
    await slider.fill("24");
    expect(await slider.getAttribute("aria-label")).toBe("Print margin, 24 mm");
    expect(await page.locator(".measure.margin .measure-value").textContent()).toBe("24 mm");
    expect(await page.evaluate(() => localStorage.getItem("ondel.print-margin.v1"))).toBe("24");
    expect(await page.locator("style#print-layout").textContent()).toContain("24mm");
    await slider.dblclick();
    expect(await page.locator(".measure.margin .measure-value").textContent()).toBe("16 mm");
    expect(await page.evaluate(() => localStorage.getItem("ondel.print-margin.v1"))).toBe("16");
  });
});

describe("welcome screen", () => {
  it("opens the site in a new browser tab without navigating the app", async () => {
    const page = await appWithTab();
    await page.locator(".tab-close").click();
    await page.context().route("https://**", (route) => route.fulfill({ body: "site" }));
    const popup = page.context().waitForEvent("page");
    await page.locator(".welcome-site a").click();
    const opened = await popup;
    await opened.waitForLoadState();
    expect(opened.url()).toMatch(/^https:\/\//);
    expect(await opened.evaluate(() => window.opener)).toBeNull();
    await opened.close();
    expect(page.url()).toBe(h.baseUrl + "/");
  });
});

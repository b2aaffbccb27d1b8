// Math and diagrams arrive on first use, in real Chromium on the built page: a window without
// them never fetches their renderers, a document with them still shows them drawn, and printing
// waits for a drawing still on its way.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page, Route } from "playwright-core";
import { startBrowser, type BrowserHarness } from "../support/browser";
import { RECORD_PRINT, seedSession } from "./printSupport";

let h: BrowserHarness;
beforeAll(async () => {
  h = await startBrowser({ dist: process.env.LUMORA_DIST });
});
afterEach(() => h.closePages());
afterAll(() => h.stop());

const RENDERERS = /\/assets\/(katex|mermaid)[^/]*\.js$/;
const MATH = "# Sums\n\nInline $a^2 + b^2 = c^2$ math.\n\n$$\n\\sum_{i=1}^{n} i\n$$\n";
const DIAGRAM = "```mermaid\nflowchart LR\n    A --> B\n```\n";

function recordScripts(page: Page): string[] {
  const seen: string[] = [];
  page.on("request", (request) => {
    if (request.resourceType() === "script") seen.push(new URL(request.url()).pathname);
  });
  return seen;
}

const editable = '.ProseMirror[contenteditable="true"]';
// How many inline formulas were drawn at each call of the (recorded) browser print.
const RECORD_MATH_AT_PRINT = `
  window.__mathAtPrint = [];
  const recordPrint = window.print;
  window.print = () => {
    window.__mathAtPrint.push(document.querySelectorAll('[data-type="math_inline"] .katex').length);
    recordPrint();
  };
`;
const mathAtPrint = (page: Page) => page.evaluate(() => (window as unknown as { __mathAtPrint: number[] }).__mathAtPrint);

describe("renderers on first use", () => {
  it("an empty window and a plain document fetch no math or diagram renderer", async () => {
    for (const markdown of ["", "# Notes\n\nPlain *text* with `code`.\n"]) {
      const page = await h.newPage({ initScript: seedSession([{ markdown }]) });
      const scripts = recordScripts(page);
      await page.goto(h.baseUrl + "/");
      await page.waitForSelector(editable);
      await page.waitForLoadState("networkidle");
      expect(scripts.filter((s) => RENDERERS.test(s)), JSON.stringify(markdown)).toEqual([]);
      expect(scripts.some((s) => /\/assets\/mount-[^/]*\.js$/.test(s))).toBe(true);
    }
  });

  it("a document with math and a diagram shows them drawn, in the formatted view and after the source view", async () => {
    const page = await h.newPage({ initScript: seedSession([{ markdown: MATH + "\n" + DIAGRAM }]) });
    const scripts = recordScripts(page);
    await page.goto(h.baseUrl + "/");
    const inline = page.locator('.ProseMirror [data-type="math_inline"]');
    await inline.locator(".katex").waitFor();
    expect(await inline.locator(".katex-mathml annotation").textContent()).toBe("a^2 + b^2 = c^2");
    await page.locator(".milkdown-code-block .preview .katex-display").waitFor();
    await page.locator(".mermaid-figure svg").waitFor();
    expect(scripts.filter((s) => RENDERERS.test(s)).map((s) => /katex|mermaid/.exec(s)![0]).sort()).toEqual(["katex", "mermaid"]);

    // Through the source view and back: drawn again at once, the text unchanged.
    await page.keyboard.press("Control+/");
    await page.waitForSelector(".source-editor");
    expect(await page.locator(".source-editor").inputValue()).toContain("$a^2 + b^2 = c^2$");
    await page.keyboard.press("Control+/");
    await page.locator('.ProseMirror [data-type="math_inline"] .katex').waitFor();
    expect(h.pageErrors(page)).toEqual([]);
  });

  it("printing waits for math still on its way", async () => {
    // The tab opens in the source view; printing switches to the formatted view, whose math
    // asks for the renderer, which is held back here until Print has been pressed.
    const page = await h.newPage({ initScript: seedSession([{ markdown: MATH, mode: "source" }]) + RECORD_PRINT + RECORD_MATH_AT_PRINT });
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    let asked = false;
    await page.route(/\/assets\/katex[^/]*\.js$/, async (route: Route) => {
      asked = true;
      await held;
      await route.continue();
    });
    await page.goto(h.baseUrl + "/");
    await page.waitForSelector(".source-editor");
    await page.keyboard.press("Control+p");
    await page.getByTestId("print-dialog").waitFor();
    await page.waitForSelector(editable);
    await page.getByTestId("print-confirm").click();
    await page.waitForTimeout(300);
    expect(asked).toBe(true);
    expect(await mathAtPrint(page)).toEqual([]);

    release();
    await page.waitForFunction(() => (window as unknown as { __mathAtPrint: number[] }).__mathAtPrint.length > 0);
    expect(await mathAtPrint(page)).toEqual([1]);
  });
});

// The formatted editor in real Chromium, on a page that mounts it the way the application
// shell does over a one-tab store (e2e/fixtures/editor-page).
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { readdirSync, readFileSync, rmSync } from "node:fs";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { startBrowser, type BrowserHarness } from "../support/browser";
import { buildEditorPage } from "../fixtures/editor-page/build";
import { meaningOf } from "../../web/editor/__corpus__/meaning";

interface TabState {
  markdown: string;
  savedMarkdown: string;
  mode: string;
}
interface PageState {
  tab: TabState;
  changes: number;
  readies: number;
  errors: string[];
}

const CORPUS = fileURLToPath(new URL("../../web/editor/__corpus__/", import.meta.url));

let h: BrowserHarness;
let dist: string;

beforeAll(async () => {
  dist = await buildEditorPage();
  h = await startBrowser({ dist });
}, 120_000);
afterAll(async () => {
  await h?.stop();
  if (dist) rmSync(dist, { recursive: true, force: true });
});

async function newEditorPage(): Promise<Page> {
  const page = await h.newPage();
  // Documents may name remote images; nothing leaves this machine.
  await page.context().route(/^(?!http:\/\/127\.0\.0\.1[:/])/, (route) => route.abort());
  await page.goto(h.baseUrl + "/", { waitUntil: "load" });
  return page;
}

const state = (page: Page) => page.evaluate(() => (window as unknown as { editorTest: { state(): PageState } }).editorTest.state());

async function open(page: Page, markdown: string, options: { theme?: "light" | "dark"; path?: string; writer?: boolean } = {}) {
  await page.evaluate(
    ([m, o]) => (window as unknown as { editorTest: { open(m: string, o: object): void } }).editorTest.open(m, o),
    [markdown, options] as const,
  );
  await page.waitForFunction(() => (window as unknown as { editorTest: { state(): PageState } }).editorTest.state().readies > 0);
}

async function call(page: Page, method: "setTheme" | "setMode", value: string) {
  await page.evaluate(
    ([m, v]) => (window as unknown as { editorTest: Record<string, (v: string) => void> }).editorTest[m](v),
    [method, value] as const,
  );
}

// Puts the text cursor at the end of the first element matching the selector.
async function caretAtEnd(page: Page, selector: string) {
  await page.locator(selector).first().click();
  await page.keyboard.press("End");
}

/**
 * Starts a new block. Chromium sometimes leaves its caret before the first character typed
 * within a few milliseconds of a new empty paragraph appearing, so that what follows lands
 * before it; nobody types that fast, and a frame lets the caret settle.
 */
async function newBlock(page: Page) {
  await page.keyboard.press("Enter");
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

describe("opening and saving without an edit", () => {
  let page: Page;
  beforeAll(async () => {
    page = await newEditorPage();
  });
  afterAll(() => h.closePages());

  const files = readdirSync(CORPUS).filter((f) => f.endsWith(".md"));
  it.each(files)("keeps what %s says, in its line-end style, and is stable", async (file) => {
    const original = readFileSync(CORPUS + file, "utf8");
    await open(page, original);
    const first = (await state(page)).tab;
    expect(meaningOf(first.markdown)).toEqual(meaningOf(original));
    expect(first.savedMarkdown).toBe(first.markdown);
    if (original.includes("\r\n")) expect(first.markdown.replaceAll("\r\n", "")).not.toContain("\n");
    await open(page, first.markdown);
    expect((await state(page)).tab.markdown).toBe(first.markdown);
  });

  it.each([
    // an image without a title, alone and inside text (dropped by later prosemirror-model releases)
    ["![](photo.png)\n", "![](photo.png)\n"],
    ["Text ![](a.png) more\n", "Text ![](a.png) more\n"],
    // line breaks written as HTML inside text, a table cell and a list item
    ["a<br>b and c<br/>d\n", "a<br>b and c<br/>d\n"],
    ["| a |\n|---|\n| x<br>y |\n", "| a      |\n| ------ |\n| x<br>y |\n"],
    ["- a\n  <br />\n  b\n", "* a\n  <br />\n  b\n"],
    ["Line one<br />\nLine two\n", "Line one<br />\nLine two\n"],
    // the kit's empty paragraphs meet the blank-line passes
    ["A\n\n\nB\n", "A\n\n\nB\n"],
    ["\n\nA\n", "\n\nA\n"],
    ["- a\n\n  <br />\n\n  b\n", "* a\n\n  <br />\n\n  b\n"],
    ["A\n<br>\nB\n", "A\n\nB\n"],
    ["A\n\n&nbsp;\n\nB\n", "A\n\n\u00a0\n\nB\n"],
    // page breaks and diagrams
    ["<!-- pagebreak -->\n\n- \\pagebreak\n", "\\pagebreak\n\n* \\pagebreak\n"],
    ["```Mermaid\ngraph TD\n  A-->B\n```\n", "```Mermaid\ngraph TD\n  A-->B\n```\n"],
    ["", ""],
  ])("%j opens and, every block written anew, saves as %j", async (input, expected) => {
    await open(page, input, { writer: true });
    expect((await state(page)).tab.markdown).toBe(expected);
  });

  it("never marks a clean document unsaved, also after its views have settled", async () => {
    await open(page, readFileSync(CORPUS + "research-notes.md", "utf8"));
    await page.waitForSelector(".mermaid-figure svg");
    await page.waitForTimeout(300);
    const s = await state(page);
    expect(s.changes).toBe(0);
    expect(s.tab.markdown).toBe(s.tab.savedMarkdown);
  });
});

describe("editing", () => {
  afterEach(() => h.closePages());

  it("writes typing back at once, so switching to source right after loses nothing", async () => {
    const page = await newEditorPage();
    await open(page, "Hello\n");
    await caretAtEnd(page, ".ProseMirror p");
    await page.keyboard.type(" world");
    await call(page, "setMode", "source");
    await expect.poll(async () => (await state(page)).tab.markdown).toBe("Hello world\n");
    expect(await page.inputValue("[data-testid=source-editor]")).toBe("Hello world\n");
    const s = await state(page);
    expect(s.tab.savedMarkdown).toBe("Hello\n");
  });

  it("re-creates the editor on a theme switch with the same text and empty paragraphs", async () => {
    const page = await newEditorPage();
    await open(page, "A\n\n\nB\n");
    await caretAtEnd(page, ".ProseMirror p:last-child");
    await page.keyboard.type("C");
    const before = await page.locator(".ProseMirror").first().elementHandle();
    await call(page, "setTheme", "dark");
    await page.waitForFunction((old) => {
      const pm = document.querySelector(".ProseMirror");
      return pm !== null && pm !== old;
    }, before);
    const paragraphs = await page.$$eval(".ProseMirror > p", (ps) => ps.map((p) => p.textContent));
    expect(paragraphs).toEqual(["A", "", "", "BC"]);
    expect((await state(page)).tab.markdown).toBe("A\n\n\nBC\n");
  });

  it("turns a typed \\pagebreak into a page break at the top level only", async () => {
    const page = await newEditorPage();
    await open(page, "- item\n");
    await caretAtEnd(page, ".ProseMirror li p");
    await newBlock(page);
    await page.keyboard.type("\\pagebreak");
    expect(await page.locator(".ProseMirror .page-break").count()).toBe(0);
    expect((await state(page)).tab.markdown).toBe("* item\n* \\pagebreak\n");

    await open(page, "");
    await page.locator(".ProseMirror").click();
    await page.keyboard.type("\\pagebreak");
    await expect.poll(() => page.locator(".ProseMirror > .page-break").count()).toBe(1);
    expect(await page.locator(".ProseMirror > .page-break").textContent()).toBe("Page break");
    expect((await state(page)).tab.markdown).toBe("\\pagebreak\n");
  });

  it("offers Page break and Diagram last in the first slash group, and both insert", async () => {
    const page = await newEditorPage();
    await open(page, "");
    await page.locator(".ProseMirror").click();
    await page.keyboard.type("/");
    const labels = await page.locator(".milkdown-slash-menu .menu-group").first().locator("li span:last-child").allTextContents();
    expect(labels).toEqual(["Text", "Heading 1", "Heading 2", "Heading 3", "Heading 4", "Heading 5", "Heading 6", "Quote", "Divider", "Page break", "Diagram"]);
    await page.locator(".milkdown-slash-menu li", { hasText: "Page break" }).click();
    await expect.poll(() => page.locator(".ProseMirror > .page-break").count()).toBe(1);

    await page.keyboard.type("/");
    await page.locator(".milkdown-slash-menu li", { hasText: "Diagram" }).click();
    await page.waitForSelector(".ProseMirror .mermaid-figure svg");
    expect((await state(page)).tab.markdown).toBe(
      "\\pagebreak\n\n```mermaid\nflowchart LR\n    A[Start] --> B[Next]\n```\n",
    );
    expect(await page.locator(".ProseMirror").textContent()).not.toContain("/");
  });

  it("opens a diagram's source on click, commits typing 250 ms later and redraws on leaving", async () => {
    const page = await newEditorPage();
    await open(page, "```mermaid\nflowchart LR\n    A --> B\n```\n\nAfter\n");
    const block = page.locator(".mermaid-block");
    await page.waitForSelector(".mermaid-figure svg");
    await page.locator(".mermaid-figure").click();
    await expect.poll(() => block.getAttribute("data-editing")).toBe("true");
    expect(await page.evaluate(() => document.activeElement?.className)).toBe("mermaid-source");

    await page.keyboard.press("Control+End");
    // Both moments are taken in the page: the test's own latency must not shorten the delay seen.
    await page.evaluate(() => {
      const times = { typed: 0, committed: 0 };
      (window as unknown as { commitTimes: typeof times }).commitTimes = times;
      document.querySelector(".mermaid-source")!.addEventListener("input", () => (times.typed = performance.now()));
      const watch = setInterval(() => {
        const { editorTest } = window as unknown as { editorTest: { state(): PageState } };
        if (!editorTest.state().tab.markdown.includes("Carrot")) return;
        times.committed = performance.now();
        clearInterval(watch);
      }, 5);
    });
    await page.keyboard.type("\n    B --> Carrot");
    expect((await state(page)).tab.markdown).not.toContain("Carrot");
    await expect.poll(async () => (await state(page)).tab.markdown, { interval: 20 }).toContain("B --> Carrot");
    const times = await page.evaluate(() => (window as unknown as { commitTimes: { typed: number; committed: number } }).commitTimes);
    expect(times.committed - times.typed).toBeGreaterThanOrEqual(245);
    expect(await page.locator(".mermaid-figure svg").textContent()).not.toContain("Carrot");

    await page.locator(".ProseMirror p", { hasText: "After" }).click();
    await expect.poll(() => block.getAttribute("data-editing")).toBe("false");
    await expect.poll(() => page.locator(".mermaid-figure svg").textContent()).toContain("Carrot");
    expect((await state(page)).tab.markdown).toBe("```mermaid\nflowchart LR\n    A --> B\n    B --> Carrot\n```\n\nAfter\n");
  });

  it("shows a broken diagram's first error line and an empty one as such", async () => {
    const page = await newEditorPage();
    await open(page, "```mermaid\nflowchart LR\n    A --> \n```\n\n```mermaid\n```\n");
    await page.waitForSelector(".mermaid-figure.mermaid-error .mermaid-note");
    const notes = await page.locator(".mermaid-note").allTextContents();
    expect(notes[0]).not.toMatch(/^Error:|\n/);
    expect(notes[0].length).toBeGreaterThan(0);
    expect(notes[1]).toBe("Empty diagram");
  });

  it("turns a typed mermaid fence into a diagram once the cursor leaves it", async () => {
    const page = await newEditorPage();
    await open(page, "Intro\n\nEnd\n");
    await caretAtEnd(page, ".ProseMirror p");
    await newBlock(page);
    await page.keyboard.type("```mermaid ");
    await page.waitForSelector(".ProseMirror .cm-editor");
    await page.keyboard.type("graph TD\nA-->Zebra");
    expect(await page.locator(".mermaid-block").count()).toBe(0);
    await page.locator(".ProseMirror p", { hasText: "End" }).click();
    await page.waitForSelector(".mermaid-figure svg");
    expect(await page.locator(".mermaid-figure svg").textContent()).toContain("Zebra");
    expect((await state(page)).tab.markdown).toBe("Intro\n\n```mermaid\ngraph TD\nA-->Zebra\n```\n\nEnd\n");
  });

  it("hides the selection tool bar while a link's preview or editor shows", async () => {
    const page = await newEditorPage();
    await open(page, "Some [link](https://example.com) text\n");
    const toolbarShown = (tooltip: string, shown: boolean) =>
      page.evaluate(
        ([selector, show]) => {
          const toolbar = document.querySelector<HTMLElement>(".milkdown-toolbar")!;
          toolbar.dataset.show = "true";
          document.querySelector<HTMLElement>(selector as string)!.dataset.show = String(show);
          const display = getComputedStyle(toolbar).display;
          document.querySelector<HTMLElement>(selector as string)!.dataset.show = "false";
          return display !== "none";
        },
        [tooltip, shown] as const,
      );
    for (const tooltip of [".milkdown-link-preview", ".milkdown-link-edit"]) {
      expect(await toolbarShown(tooltip, false)).toBe(true);
      expect(await toolbarShown(tooltip, true)).toBe(false);
    }
  });

  // List items are built as a list is pasted (or typed, or scrolled into a long document's
  // window); on a busy page the user's next click or key can come between the building and the
  // next frame, and must not be undone by it.
  it.each([
    { act: "a key", expected: "First line.\n\nSecond line.\n\n* one\n* twoZq\n" },
    { act: "a click", expected: "First line.Zq\n\nSecond line.\n\n* one\n* two\n" },
  ])("leaves the caret where $act made just after list items are built put it", async ({ act, expected }) => {
    const page = await newEditorPage();
    await open(page, "First line.\n\nSecond line.\n");
    const first = (await page.locator(".ProseMirror p").first().boundingBox())!;
    await caretAtEnd(page, ".ProseMirror p:last-child");
    await newBlock(page);
    // Pastes a list at the caret and keeps the page busy a while in the same task.
    const busy = page.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/plain", "- one\n- two\n");
      document.querySelector(".ProseMirror")!.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
      for (const until = Date.now() + 300; Date.now() < until; );
    });
    await page.waitForTimeout(50);
    if (act === "a key") await page.keyboard.type("Zq");
    else await page.mouse.click(first.x + first.width - 1, first.y + first.height / 2);
    await busy;
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    if (act === "a click") await page.keyboard.type("Zq");
    // Both letters are in once the last one is (wherever they went).
    await expect.poll(async () => (await state(page)).tab.markdown).toContain("q");
    expect((await state(page)).tab.markdown).toBe(expected);
  });

  it("shows the placeholder only in an empty document", async () => {
    const page = await newEditorPage();
    await open(page, "");
    expect(await page.locator(".ProseMirror [data-placeholder='Write, or type / to insert']").count()).toBe(1);
    await open(page, "A\n\n\nB\n");
    expect(await page.locator(".ProseMirror > p").count()).toBe(4);
    expect(await page.locator(".ProseMirror .crepe-placeholder").count()).toBe(0);
  });
});

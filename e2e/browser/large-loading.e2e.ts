// Long documents arrive in the formatted editor in pieces after the first screen: the finished
// document equals one read whole, and until the last piece is in, the tab keeps the whole text
// (switching to source, a theme change or typing never leave a partial document behind: what is
// typed comes back followed by the rest not yet read).
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { rmSync } from "node:fs";
import type { Page } from "playwright-core";
import { startBrowser, type BrowserHarness } from "../support/browser";
import { buildLargeHarness } from "../../bench/large-docs/page/build";
import { buildEditorPage } from "../fixtures/editor-page/build";
// @ts-expect-error plain JavaScript module shared with the benchmark
import { generateDocument } from "../../bench/large-docs/generate.mjs";

type LargeApi = {
  open(kind: string, markdown: string, options?: { pieces?: boolean }): Promise<unknown>;
  pieces(): number;
  piecesFromWorkers(): number;
  loaded(): Promise<void>;
  markdown(): string;
  kitMarkdown(): string;
  docJSON(): unknown;
  structureMismatch(): Promise<string | null>;
};
interface Tab {
  markdown: string;
  savedMarkdown: string;
  mode: string;
}
type EditorApi = {
  open(markdown: string, options?: object): void;
  setMode(mode: string): void;
  setTheme(theme: string): void;
  state(): { tab: Tab; changes: number; readies: number };
};
declare const window: { largeTest: LargeApi; editorTest: EditorApi };

// Sections that make a long document, with the constructs a cut must never fall inside.
function tricky(sections: number, longFence = false): string {
  const parts: string[] = [];
  for (let n = 1; n <= sections; n++) {
    parts.push(`# Part ${n}\n\nText of part ${n} with *marks* and a [link](x${n}.md).`);
    if (n % 5 === 1 && longFence) parts.push("````md\nFenced text\n```\n\n# not a heading inside four backticks\n````");
    if (n % 5 === 2) parts.push("$$\nx^2\n\n# not a heading inside math\n$$");
    if (n % 5 === 3) parts.push("<!-- a comment\n\n# not a heading inside a comment\n-->");
    if (n % 5 === 4) parts.push("- a list\n- that stays\n\n  tight or loose as written\n\n<br>\n   \n");
    parts.push("```\n" + "code line\n".repeat(40) + "\n# still code\n```");
    parts.push("|a|b|\n|-|-|\n|1|2|\n\n\n");
  }
  return parts.join("\n\n") + "\n";
}

let h: BrowserHarness;
const dists: string[] = [];

beforeAll(async () => {
  dists.push(await buildLargeHarness(), await buildEditorPage());
  h = await startBrowser({ dist: dists[0] });
}, 180_000);
afterAll(async () => {
  await h?.stop();
  for (const d of dists) rmSync(d, { recursive: true, force: true });
});

describe("reading in pieces", () => {
  let page: Page;
  beforeAll(async () => {
    page = await h.newPage();
    await page.goto(h.baseUrl + "/", { waitUntil: "load" });
  });

  const read = (markdown: string, pieces: boolean, failingWorkers = false) =>
    page.evaluate(
      async ([m, p, f]) => {
        const api = window.largeTest;
        const scope = globalThis as unknown as { Worker: unknown };
        const realWorker = scope.Worker;
        // Workers that start but fail at every piece handed to them.
        if (f)
          scope.Worker = class {
            onerror: ((event: Event) => void) | null = null;
            onmessage = null;
            onmessageerror = null;
            postMessage() {
              setTimeout(() => this.onerror?.(new ErrorEvent("error", { message: "failed" })));
            }
            terminate() {}
          };
        try {
          await api.open("after", m as string, { pieces: p as boolean });
          await api.loaded();
        } finally {
          scope.Worker = realWorker;
        }
        const count = api.pieces();
        const fromWorkers = api.piecesFromWorkers();
        const structure = await api.structureMismatch();
        // Chromium skips the blocks far from the screen; in a document long enough for the block
        // window, the window hides them instead.
        const skipped = getComputedStyle(document.querySelector(".ProseMirror > *")!).contentVisibility;
        const windowed = [...document.querySelectorAll(".ProseMirror > *")].some((e) => e.getClientRects().length === 0);
        return { count, fromWorkers, markdown: api.markdown(), kit: api.kitMarkdown(), doc: api.docJSON(), structure, skipped, windowed };
      },
      [markdown, pieces, failingWorkers] as const,
    );

  it.each([
    ["a generated document", generateDocument(300_000) as string],
    ["fences, math, comments and loose lists around headings", tricky(120)],
    ["the same with CR LF line ends", tricky(120).replaceAll("\n", "\r\n")],
    [
      "headings repeated across pieces (their ids count on)",
      Array.from({ length: 150 }, (_, n) => `# Notes\n\n${"Some text. ".repeat(20)}\n\n## Notes ${n % 3}\n\n${"More. ".repeat(30)}`).join("\n\n") + "\n",
    ],
    // Read by workers, these must come out as the editor's own reader gives them.
    [
      "addresses, character references and inline breaks",
      Array.from(
        { length: 200 },
        (_, n) =>
          `# Part ${n}\n\nSee https://example.com/${n}, www.example.org, www\\.kept.text, https\\://kept.too and mail${n}@example.com.\n\n` +
          `&copy; &Eacute;t&eacute; &nbsp;&amp; &notanentity; &#x1F600; &ThickSpace;|\n\na<br>b<br />c\n\n| x<br>y | &lt;z&gt; |\n|---|---|\n| <br/> | ~~s~~ $m$ |\n\n<br />\n\n`,
      ).join(""),
    ],
    // The blank-line passes pair fence lines differently here, so fewer cuts are safe.
    ["a four-backtick fence holding a three-backtick line", tricky(120, true)],
  ])("gives %s the blocks of one whole read", async (name, markdown) => {
    const pieces = await read(markdown, true);
    const whole = await read(markdown, false);
    if (!name.startsWith("a four")) {
      expect(pieces.count).toBeGreaterThan(1);
      // The page's workers read every piece but the first.
      expect(pieces.fromWorkers).toBe(pieces.count - 1);
    }
    expect(pieces.doc).toEqual(whole.doc);
    expect(pieces.markdown).toBe(whole.markdown);
    expect(pieces.markdown).toBe(pieces.kit);
    // Heading ids, list labels and table alignment as the kit's own passes would leave them.
    expect(pieces.structure).toBeNull();
    expect(whole.structure).toBeNull();
    expect(pieces.skipped).toBe(pieces.windowed ? "visible" : "auto");
  });

  it.each([
    ["a generated document", generateDocument(120_000) as string],
    ["fences, math, comments and loose lists around headings, CR LF", tricky(60).replaceAll("\n", "\r\n")],
  ])("reads %s on the main thread to the same blocks when the workers fail", async (_name, markdown) => {
    const pieces = await read(markdown, true, true);
    const whole = await read(markdown, false);
    expect(pieces.count).toBeGreaterThan(1);
    expect(pieces.fromWorkers).toBe(0);
    expect(pieces.doc).toEqual(whole.doc);
    expect(pieces.markdown).toBe(whole.markdown);
    expect(pieces.structure).toBeNull();
  });

  it("reads a document with reference definitions whole", async () => {
    const markdown = tricky(60) + "\n[x1.md]: https://example.com/\n";
    expect((await read(markdown, true)).count).toBe(1);
  });
});

describe("the tab while a document arrives", () => {
  let page: Page;
  beforeAll(async () => {
    const server = await startBrowser({ dist: dists[1] });
    page = await server.newPage();
    await page.goto(server.baseUrl + "/", { waitUntil: "load" });
    afterAll(() => server.stop());
  });

  const markdown = generateDocument(800_000) as string;
  const openLong = () => page.evaluate((m) => window.editorTest.open(m), markdown);
  const tab = () => page.evaluate(() => window.editorTest.state());
  // Shows the source view and waits until the formatted view has been torn down.
  const toSource = async () => {
    await page.evaluate(() => window.editorTest.setMode("source"));
    await page.waitForSelector('[data-testid="source-editor"]');
    await page.waitForSelector('[data-testid="rich-editor"]', { state: "detached" });
  };
  const lastHeading = markdown.match(/## Section \d+: tidal observations(?![\s\S]*## Section)/)![0];

  it("keeps the whole text when the view is left before the last piece", async () => {
    await openLong();
    await page.waitForSelector(".ProseMirror h2");
    await page.evaluate(() => window.editorTest.setTheme("dark"));
    await page.waitForSelector(".ProseMirror h2");
    await toSource();
    const s = await tab();
    expect(s.tab.markdown).toBe(markdown);
    expect(s.tab.savedMarkdown).toBe(markdown);
    expect(s.changes).toBe(0);
  });

  it("writes typing back at once, followed by the rest not yet read, also when left at once", async () => {
    await openLong();
    // The editor takes the focus once its creation has finished.
    await page.waitForFunction(() => document.activeElement?.classList.contains("ProseMirror"));
    await page.locator(".ProseMirror h2").first().click();
    await page.keyboard.press("End");
    await page.keyboard.type("XYZ");
    await expect.poll(async () => (await tab()).tab.markdown).toContain("## Section 1: tidal observationsXYZ");
    const during = (await tab()).tab.markdown;
    expect(during.endsWith(markdown.slice(-20_000))).toBe(true);
    expect(during.length).toBeGreaterThan(markdown.length * 0.9);
    await toSource();
    const after = (await tab()).tab.markdown;
    expect(after).toContain("## Section 1: tidal observationsXYZ");
    expect(after.length).toBeGreaterThan(markdown.length * 0.9);
    expect(after).toContain(lastHeading);
  });

  it("hands the whole text over once the last piece is in", { timeout: 180_000 }, async () => {
    await page.evaluate(() => window.editorTest.setMode("rich"));
    await openLong();
    await page.waitForFunction(() => window.editorTest.state().readies > 0, undefined, { timeout: 150_000 });
    const s = await tab();
    expect(s.changes).toBe(0);
    expect(s.tab.markdown).toBe(s.tab.savedMarkdown);
    expect(s.tab.markdown.length).toBeGreaterThan(markdown.length * 0.9);
    expect(s.tab.markdown).toContain(lastHeading);
  });
});

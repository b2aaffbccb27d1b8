// A long document displays only the blocks near the screen and the selection's blocks; spacers
// stand for the rest, which are hidden elements (Chromium) or, in WebKit (here asked for by its
// user agent), kept out of the page once out of the window. What the screen shows, where the caret types, what the
// document's ends and a wide selection do, and what prints must be as if every block were
// displayed.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startBrowser, type BrowserHarness } from "../support/browser";
import { openLargeHarness, type LargeHarness } from "../support/largeHarness";
// @ts-expect-error plain JavaScript module shared with the benchmark
import { generateDocument } from "../../bench/large-docs/generate.mjs";

type Api = {
  open(kind: string, markdown: string, options?: { userAgent?: string }): Promise<unknown>;
  loaded(): Promise<void>;
  markdown(): string;
  blocks(): number;
  caretInBlock(index: number): void;
  selection(): { head: number; anchor: number; size: number };
};
declare const window: { largeTest: Api } & Window;

let harness: LargeHarness;
let page: Page;

beforeAll(async () => {
  harness = await openLargeHarness({ width: 1000, height: 700 });
  page = harness.page;
}, 120_000);
afterAll(() => harness?.close());

const DOCUMENT = generateDocument(100_000) as string;
const WEBKIT = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/60.5 Safari/605.1.15";
const WITHOUT_CODE = (generateDocument(150_000) as string).replace(/^```[^\n]*\n[\s\S]*?^```\n\n?/gm, "").replace(/^\$\$\n[\s\S]*?^\$\$\n\n?/gm, "");

let userAgent: string | undefined;
const open = async (markdown: string) => {
  await page.evaluate(([m, agent]) => window.largeTest.open("after", m!, { userAgent: agent }).then(() => window.largeTest.loaded()), [markdown, userAgent]);
  await frames(2);
};

const frames = (n: number) =>
  page.evaluate(
    (count) =>
      new Promise<void>((resolve) => {
        const step = (left: number) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
        step(count);
      }),
    n,
  );

type ChildView = { node?: unknown; dom: Node };
declare global {
  interface Node {
    pmViewDesc?: { children: ChildView[] };
  }
}

/**
 * How many of the editor's top-level blocks are built and laid out, how many there are, and how
 * many of them have an element in the page (in WebKit, stand-ins are kept out of it).
 */
const displayed = () =>
  page.evaluate(() => {
    const editor = document.querySelector(".ProseMirror")!;
    // The editor's own blocks, not its widgets (a cursor, say).
    const blocks = editor.pmViewDesc!.children.filter((v) => v.node);
    const elements = blocks.map((v) => v.dom).filter((n): n is HTMLElement => n instanceof HTMLElement && n.parentNode === editor);
    const shown = elements.filter((e) => !e.classList.contains("lumora-unbuilt-block") && e.getClientRects().length > 0);
    return { shown: shown.length, all: blocks.length, elements: elements.length };
  });

const standIns = () =>
  page.evaluate(() => ({
    nested: document.querySelectorAll(".ProseMirror > * .lumora-unbuilt-block").length,
    displayed: [...document.querySelectorAll(".ProseMirror > .lumora-unbuilt-block")].filter((e) => e.getClientRects().length > 0).length,
  }));

/** How many top-level blocks stand in for blocks not built yet, in the page or out of it. */
const unbuilt = () =>
  page.evaluate(
    () => document.querySelector(".ProseMirror")!.pmViewDesc!.children.filter((v) => v.dom instanceof HTMLElement && v.dom.classList.contains("lumora-unbuilt-block")).length,
  );

/** Whether the element holding the caret is laid out and inside the screen. */
const caretOnScreen = () =>
  page.evaluate(() => {
    const node = window.getSelection()!.focusNode!;
    const r = (node instanceof Element ? node : node.parentElement!).getBoundingClientRect();
    return r.height > 0 && r.bottom > 0 && r.top < window.innerHeight;
  });

/**
 * The displayed top-level block at the middle of the screen (or just below it, past a margin),
 * by its index among the editor's children, with its top; null when a spacer fills the middle.
 */
const blockAtMiddle = () =>
  page.evaluate(() => {
    const middle = window.innerHeight / 2;
    const children = document.querySelector(".ProseMirror")!.pmViewDesc!.children;
    for (const [index, { dom: element }] of children.entries()) {
      if (!(element instanceof HTMLElement) || !element.isConnected || element.getClientRects().length === 0) continue;
      const r = element.getBoundingClientRect();
      if (r.bottom <= middle) continue;
      // A block displayed is built, not a stand-in.
      return r.top < middle + 100 && !element.classList.contains("lumora-unbuilt-block") ? { index, top: r.top } : null;
    }
    return null;
  });

const scrollTo = (fraction: number) =>
  page.evaluate((f) => {
    const s = document.scrollingElement!;
    s.scrollTop = f * (s.scrollHeight - s.clientHeight);
  }, fraction);

describe.each([
  ["Chromium", undefined],
  ["WebKit", WEBKIT],
])("a long document on screen in %s", (engine, agent) => {
  const boxless = engine === "WebKit";
  beforeEach(async () => {
    userAgent = agent;
    await page.emulateMedia({ media: "screen" });
    await open(DOCUMENT);
  });

  it("lays out a few screens of blocks, and the screen shows blocks wherever it is scrolled", async () => {
    const { shown, all, elements } = await displayed();
    expect(all).toBeGreaterThan(1000);
    expect(shown).toBeLessThan(all / 4);
    // The engine sees a few screens of elements, not one per block.
    if (boxless) expect(elements).toBeLessThan(all / 4);
    for (const fraction of [0.5, 0.9, 0.2, 1, 0, 0.65]) {
      await scrollTo(fraction);
      await frames(2);
      expect(await blockAtMiddle(), `at ${fraction}`).not.toBeNull();
      // Stand-ins are top-level blocks not built, never inside a block, never displayed.
      expect(await standIns(), `at ${fraction}`).toEqual({ nested: 0, displayed: 0 });
      if (boxless) expect((await displayed()).elements, `at ${fraction}`).toBeLessThan(all / 4);
    }
    // At the very end, the document's last block is on screen.
    // The spacers' estimates settle as blocks are measured: a second move to the end reaches it.
    await scrollTo(1);
    await frames(2);
    await scrollTo(1);
    await frames(2);
    const lastOnScreen = await page.evaluate(() => {
      const r = document.querySelector(".ProseMirror > :last-child")!.getBoundingClientRect();
      return r.height > 0 && r.bottom <= window.innerHeight + 1 && r.bottom > 0;
    });
    expect(lastOnScreen).toBe(true);
  });

  // In WebKit, blocks scrolled away give way to stand-ins by design.
  it.runIf(!boxless)("keeps the blocks it built: scrolled away and back, the kit's blocks after a table are the same elements", async () => {
    // The kit's table view turned down updates that changed only the decorations around it, and
    // the editor then built it and every block after it anew. (Plain blocks of equal content may
    // still trade elements, as the editor allows.)
    type Marked = HTMLElement & { lumoraMark?: boolean };
    const KIT = ".milkdown-table-block, .milkdown-code-block";
    await scrollTo(0);
    await frames(2);
    const marked = await page.evaluate((kit) => {
      const shown = [...document.querySelectorAll<Marked>(`.ProseMirror > :is(${kit})`)].filter((e) => e.getClientRects().length > 0);
      shown.forEach((e) => (e.lumoraMark = true));
      return shown.map((e) => e.className.includes("table"));
    }, KIT);
    // A table, and a kit block after it.
    expect(marked.indexOf(true)).toBeGreaterThan(-1);
    expect(marked.indexOf(true)).toBeLessThan(marked.length - 1);
    await scrollTo(0.5);
    await frames(2);
    await scrollTo(0);
    await frames(2);
    const kept = await page.evaluate((kit) => {
      const shown = [...document.querySelectorAll<Marked>(`.ProseMirror > :is(${kit})`)].filter((e) => e.getClientRects().length > 0);
      const firstTable = shown.findIndex((e) => e.className.includes("table"));
      return { table: Boolean(shown[firstTable]?.lumoraMark), after: shown.slice(firstTable + 1).filter((e) => e.lumoraMark).length };
    }, KIT);
    expect(kept.table).toBe(true);
    expect(kept.after).toBeGreaterThan(0);
  });

  it("keeps what is on screen still while the displayed blocks change under it", async () => {
    // Without code blocks: the kit's code editors scroll the page themselves when they measure
    // themselves anew, which is theirs to keep still, not the window's.
    await open(WITHOUT_CODE);
    await scrollTo(0.4);
    await frames(2);
    for (let step = 0; step < 30; step++) {
      const before = await blockAtMiddle();
      await page.evaluate(() => (document.scrollingElement!.scrollTop += 180));
      await frames(2);
      const after = await page.evaluate((index) => {
        const block = document.querySelector(".ProseMirror")!.pmViewDesc!.children[index]?.dom;
        return block instanceof HTMLElement && block.isConnected && block.getClientRects().length > 0 ? block.getBoundingClientRect().top : null;
      }, before!.index);
      expect(after, `step ${step}`).not.toBeNull();
      expect(Math.abs(after! - (before!.top - 180)), `step ${step}`).toBeLessThanOrEqual(1);
    }
  });

  it("keeps the caret's block laid out when the screen leaves it, and types there", async () => {
    const middle = Math.floor((await page.evaluate(() => window.largeTest.blocks())) / 2);
    await page.evaluate((i) => window.largeTest.caretInBlock(i), middle);
    await scrollTo(0);
    await frames(2);
    const caretBlockShown = await page.evaluate(() => {
      const node = window.getSelection()!.focusNode!;
      const element = node instanceof Element ? node : node.parentElement!;
      return element.getClientRects().length > 0;
    });
    expect(caretBlockShown).toBe(true);
    const { head } = await page.evaluate(() => window.largeTest.selection());
    await page.keyboard.type("Zq");
    const after = await page.evaluate(() => window.largeTest.selection());
    expect(after.head).toBe(head + 2);
    expect(await page.evaluate(() => window.largeTest.markdown())).toContain("Zq");
    // The screen went back to the caret.
    await frames(2);
    expect(await caretOnScreen()).toBe(true);
  });

  it("builds the screens around a caret put far away in the same update, with the screen there", async () => {
    const middle = Math.floor((await page.evaluate(() => window.largeTest.blocks())) / 2);
    const built = (index: number, offsets: number[]) =>
      page.evaluate(
        ([i, ds]) => {
          const children = document.querySelector(".ProseMirror")!.pmViewDesc!.children.filter((v) => v.node);
          return ds!.map((d) => {
            const dom = children[i! + d]!.dom;
            return dom instanceof HTMLElement && dom.isConnected && !dom.classList.contains("lumora-unbuilt-block");
          });
        },
        [index, offsets] as const,
      );
    // Looked at before any frame: the window came along with the selection, not after a scroll.
    await page.evaluate((index) => window.largeTest.caretInBlock(index), middle);
    expect(await built(middle, [-10, -1, 0, 1, 8])).toEqual([true, true, true, true, true]);
    await frames(2);
    expect(await caretOnScreen()).toBe(true);
    expect(await blockAtMiddle()).not.toBeNull();
  });

  it("moves to the document's ends with Ctrl+End and Ctrl+Home", async () => {
    await page.evaluate(() => window.largeTest.caretInBlock(5));
    await page.keyboard.press("Control+End");
    await frames(2);
    const end = await page.evaluate(() => window.largeTest.selection());
    expect(end.head).toBeGreaterThanOrEqual(end.size - 2);
    expect(await page.evaluate(() => document.scrollingElement!.scrollTop > 1000)).toBe(true);
    await page.keyboard.press("Control+Home");
    await frames(2);
    expect((await page.evaluate(() => window.largeTest.selection())).head).toBeLessThanOrEqual(2);
    await page.keyboard.press("Control+Shift+End");
    const wide = await page.evaluate(() => window.largeTest.selection());
    expect([wide.anchor <= 2, wide.head >= wide.size - 2]).toEqual([true, true]);
  });

  it.each([
    ["the whole document", "Control+a"],
    ["the middle to the end", "Control+Shift+End"],
  ])("replaces a selection of %s, hidden blocks included, with what is typed", async (_name, keys) => {
    const middle = Math.floor((await page.evaluate(() => window.largeTest.blocks())) / 2);
    await page.evaluate((i) => window.largeTest.caretInBlock(i), middle);
    const before = await page.evaluate(() => window.largeTest.markdown());
    await page.keyboard.press(keys);
    await page.keyboard.type("Q");
    const after = await page.evaluate(() => window.largeTest.markdown());
    // The first block keeps its kind, as it does in a short document.
    if (keys === "Control+a") expect(after).toMatch(/^(## )?Q\n$/);
    else {
      expect(after.endsWith("Q\n")).toBe(true);
      expect(after.length).toBeLessThan(before.length / 2 + 1000);
    }
  });

  it("prints every block, built, and cuts the window again after printing", async () => {
    // Far blocks are not built until they are displayed.
    expect(await unbuilt()).toBeGreaterThan(100);
    const before = await page.evaluate(() => window.largeTest.markdown());
    await page.evaluate(() => window.dispatchEvent(new Event("beforeprint")));
    await page.emulateMedia({ media: "print" });
    const { shown, all } = await displayed();
    expect(shown).toBe(all);
    expect(await unbuilt()).toBe(0);
    await page.emulateMedia({ media: "screen" });
    await page.evaluate(() => window.dispatchEvent(new Event("afterprint")));
    await frames(2);
    expect((await displayed()).shown).toBeLessThan(all / 4);
    expect(await page.evaluate(() => window.largeTest.markdown())).toBe(before);
  });
});

describe("a long document in the program's own page", () => {
  // The program scrolls its editor in a pane of its own, not the page.
  let app: BrowserHarness;
  let appPage: Page;
  beforeAll(async () => {
    app = await startBrowser();
    appPage = await app.openApp({ waitFor: ".stage" });
    await appPage.setViewportSize({ width: 1100, height: 750 });
  }, 60_000);
  afterAll(() => app?.stop());

  it("opens a dropped long file and shows blocks wherever its pane is scrolled", async () => {
    const dt = await appPage.evaluateHandle((m) => {
      const dt = new DataTransfer();
      dt.items.add(new File([m], "long.md", { type: "text/markdown" }));
      return dt;
    }, DOCUMENT);
    await appPage.dispatchEvent(".stage", "drop", { dataTransfer: dt });
    await appPage.waitForFunction(() => document.querySelector(".pathlabel")?.textContent === "long.md");
    // Enough of the document in for the window (the rest may still be arriving).
    await appPage.waitForFunction(() => document.querySelectorAll(".ProseMirror > *").length > 1000, undefined, { timeout: 60_000 });
    const atMiddle = (fraction: number) =>
      appPage.evaluate((f) => {
        const pane = document.querySelector<HTMLElement>(".stage")!;
        pane.scrollTop = f * (pane.scrollHeight - pane.clientHeight);
        return new Promise<{ shown: number; all: number; middle: boolean }>((resolve) =>
          requestAnimationFrame(() =>
            requestAnimationFrame(() => {
              const box = pane.getBoundingClientRect();
              const y = (box.top + box.bottom) / 2;
              const blocks = [...document.querySelector(".ProseMirror")!.children].filter((e) => e.getClientRects().length > 0);
              // A block within a margin's reach of the pane's middle.
              const middle = blocks.some((e) => {
                const r = e.getBoundingClientRect();
                return r.top <= y + 100 && r.bottom >= y - 100;
              });
              resolve({ shown: blocks.length, all: document.querySelector(".ProseMirror")!.children.length, middle });
            }),
          ),
        );
      }, fraction);
    for (const fraction of [0.5, 0.85, 0.2]) {
      const { shown, all, middle } = await atMiddle(fraction);
      expect(middle, `at ${fraction}`).toBe(true);
      expect(shown).toBeLessThan(all / 4);
    }
    expect(app.pageErrors(appPage)).toEqual([]);
  });
});

// The block-by-block write-back of large documents gives the very bytes of the kit's own full
// serialisation (and, converted segment by segment, of the document text made from it), after
// random edits and in the cases where blocks are written differently depending on their
// neighbours; and the program's list-label and heading-id passes, which look
// only at what changed, leave nothing that the kit's whole-document passes would change.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openLargeHarness, type LargeHarness } from "../support/largeHarness";
// @ts-expect-error plain JavaScript module shared with the benchmark
import { generateDocument } from "../../bench/large-docs/generate.mjs";

type Api = {
  open(kind: string, markdown: string): Promise<unknown>;
  loaded(): Promise<void>;
  kitMarkdown(): string;
  markdown(): string;
  cacheStats(): { written: number; reused: number } | null;
  randomEdits(seed: number, count: number): Promise<unknown>;
};
declare const window: { largeTest: Api };

let harness: LargeHarness;
let page: Page;

beforeAll(async () => {
  harness = await openLargeHarness();
  page = harness.page;
}, 120_000);
afterAll(() => harness?.close());

// Opens a document and waits until all of it has arrived.
const open = (markdown: string) =>
  page.evaluate((m) => window.largeTest.open("after", m).then(() => window.largeTest.loaded()), markdown);
const both = () => page.evaluate(() => ({ kit: window.largeTest.kitMarkdown(), ours: window.largeTest.markdown() }));
const edits = (seed: number, count: number) =>
  page.evaluate(([s, c]) => window.largeTest.randomEdits(s!, c!), [seed, count]);

describe("write-back by blocks", () => {
  // The longer document has enough top-level blocks for the editor to follow them through changes.
  it.each([
    [1, 12_000],
    [2, 12_000],
    [3, 12_000],
    [4, 12_000],
    [5, 60_000],
  ])("random edits on a generated document keep the full serialisation's bytes (seed %i, %i bytes)", async (seed, bytes) => {
    await open(generateDocument(bytes));
    const first = await both();
    expect(first.ours).toBe(first.kit);
    expect(await edits(seed, 160)).toBeNull();
  });

  it.each([
    ["two bullet lists side by side", "- a\n- b\n\n* c\n* d\n"],
    ["two numbered lists side by side", "1. a\n2. b\n\n1) c\n2) d\n"],
    ["a bullet list then a numbered list then a bullet list", "- a\n\n1. b\n\n- c\n\n* d\n"],
    ["an empty paragraph at the end", "A\n\n<br />\n\nB\n\n<br />\n"],
    ["empty paragraphs only", "<br />\n\n<br />\n"],
    ["a list as the last block", "Text\n\n- a\n\n  b\n"],
    ["a table between lists", "- a\n\n| x | y |\n|---|---|\n| 1 | 2 |\n\n- b\n"],
    ["nested lists and quotes", "> - a\n>   - b\n>\n> 1. c\n\n- > d\n"],
    ["a heading between code blocks", "```js\nx\n```\n\n# H\n\n```\ny\n```\n"],
    ["empty paragraphs, break lines and a fence holding a shorter fence", "A\n\n<br />\n\n<br />\n\nB<br>\nC\n\n````md\n```\n````\n\nD\n"],
    ["headings with the same text", "# A\n\nx\n\n## A\n\n> # A\n\n- # A\n\n# B\n"],
    ["numbered lists that start elsewhere, nested", "3. a\n4. b\n   1. c\n   2. d\n\n- x\n\n7) e\n"],
  ])("%s", async (_name, markdown) => {
    await open(markdown);
    const first = await both();
    expect(first.ours).toBe(first.kit);
    expect(await edits(markdown.length, 120)).toBeNull();
  });

  it("rewrites only the block that a keystroke changed", async () => {
    await open(generateDocument(30_000));
    await page.evaluate(() => window.largeTest.markdown());
    await page.locator(".ProseMirror p").nth(3).click();
    await page.keyboard.type("x");
    const stats = await page.evaluate(() => window.largeTest.cacheStats());
    expect(stats!.written).toBe(1);
    expect(stats!.reused).toBeGreaterThan(100);
    const after = await both();
    expect(after.ours).toBe(after.kit);
  });
});

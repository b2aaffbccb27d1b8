// Saving from the formatted view keeps the file's own text of every block the user did not
// edit: in real Chromium, a text is opened, edited with the keyboard (or a paste), and the text
// the view writes back is compared with the expected bytes.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { rmSync } from "node:fs";
import type { Page } from "playwright-core";
import { startBrowser, type BrowserHarness } from "../support/browser";
import { buildEditorPage } from "../fixtures/editor-page/build";

interface PageState {
  tab: { markdown: string };
  readies: number;
  changes: number;
}
type TestWindow = { editorTest: { open(m: string): void; state(): PageState } };

let h: BrowserHarness;
let dist: string;
let page: Page;

beforeAll(async () => {
  dist = await buildEditorPage();
  h = await startBrowser({ dist });
  page = await h.newPage();
  await page.goto(h.baseUrl + "/", { waitUntil: "load" });
}, 120_000);
afterAll(async () => {
  await h?.stop();
  if (dist) rmSync(dist, { recursive: true, force: true });
});

const markdown = () => page.evaluate(() => (window as unknown as TestWindow).editorTest.state().tab.markdown);

async function open(text: string): Promise<string> {
  await page.evaluate((m) => (window as unknown as TestWindow).editorTest.open(m), text);
  await page.waitForFunction(() => (window as unknown as TestWindow).editorTest.state().readies > 0);
  return markdown();
}

// A file in the forms a writer would change: other list markers, table rules, emphasis markers,
// a bare address, escapes, a reference link, spacing of its own.
const FILE = [
  "Intro with _emphasis_ and https://example.com here.",
  "",
  "- one",
  "- two",
  "",
  "",
  "| a | b |",
  "|---|:-:|",
  "| 1 | 2 |",
  "",
  "Middle \\* star, a [ref][r] and __strong__.",
  "",
  "[r]: https://example.com/r",
  "",
  "Last line.",
  "",
].join("\n");

describe("opening and saving without an edit", () => {
  it.each([
    ["a file in its own conventions", FILE],
    ["CR LF line ends and no final line end", "- a\r\n- b\r\n\r\nText_with_under\r\n\r\n***\r\nEnd"],
    ["front matter and a byte-order mark", "\uFEFF---\ntitle: x\n---\n\n+ item\n\n1) first\n"],
    ["indented and spaced blocks", "  Para\n\n\n\n    code\n\n> quote\ncontinued\n"],
  ])("%s saves byte for byte", async (_name, text) => {
    expect(await open(text)).toBe(text);
  });
});

type Edit = { at: string; nth?: number; text?: string; end?: boolean; type?: string; keys?: string[]; paste?: string };

async function edit({ at, nth = 0, text, end = true, type, keys = [], paste }: Edit): Promise<void> {
  const target = page.locator(`.ProseMirror ${at}`, text ? { hasText: text } : {}).nth(nth);
  await target.click();
  await page.keyboard.press(end ? "End" : "Home");
  for (const key of keys) await page.keyboard.press(key);
  if (type) await page.keyboard.type(type);
  if (paste !== undefined) {
    await page.evaluate((text) => {
      const data = new DataTransfer();
      data.setData("text/plain", text);
      document.querySelector(".ProseMirror")!.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    }, paste);
  }
}

describe("one edit changes the lines of the blocks it touched", () => {
  it.each<[string, Edit, string]>([
    // The writer puts a bare address of an edited paragraph in angle brackets (same link).
    ["a word at the start", { at: "> p", end: false, type: "An " }, FILE.replace("Intro with _emphasis_ and https://example.com here.", "An Intro with _emphasis_ and <https://example.com> here.")],
    ["a word at the end", { at: "> p", text: "Last", type: " Done." }, FILE.replace("Last line.", "Last line. Done.")],
    ["a word in a list item", { at: "li p", nth: 1, type: " more" }, FILE.replace("- one\n- two", "* one\n* two more")],
    // A reference in an edited block is written as a link; the definition stays for the others.
    ["a word after a table", { at: "> p", text: "Middle", end: false, type: "The " }, FILE.replace("Middle \\* star, a [ref][r]", "The Middle \\* star, a [ref](https://example.com/r)")],
    ["a table cell", { at: "td", nth: 1, type: "0" }, FILE.replace("| a | b |\n|---|:-:|\n| 1 | 2 |", "| a |  b  |\n| - | :-: |\n| 1 |  20 |")],
    // The empty paragraphs the editor keeps between the two blocks go first.
    [
      "a deletion that joins two blocks",
      { at: "> p", text: "Last", end: false, keys: ["Backspace", "Backspace", "Backspace"] },
      FILE.replace(
        "Middle \\* star, a [ref][r] and __strong__.\n\n[r]: https://example.com/r\n\nLast line.\n",
        "Middle \\* star, a [ref](https://example.com/r) and __strong__.Last line.\n\n[r]: https://example.com/r\n",
      ),
    ],
    ["a paste of two paragraphs", { at: "> p", text: "Last", paste: "Pasted one.\n\nPasted two." }, FILE.replace("Last line.", "Last line.Pasted one.\n\nPasted two.")],
  ])("%s", async (_name, change, expected) => {
    await open(FILE);
    await edit(change);
    await expect.poll(markdown).not.toBe(FILE);
    expect(await markdown()).toBe(expected);
  });
});

describe("a long document", () => {
  // Its blocks are outlined in the background: the saved text may first be the writer's.
  it("keeps the file's text of the blocks not edited", async () => {
    const paragraphs = Array.from({ length: 1200 }, (_, i) => `Paragraph ${i} with _emphasis_ and a [link][l].`);
    const file = ["- a", "- b", "", ...paragraphs.flatMap((p) => [p, ""]), "[l]: https://example.com/l", ""].join("\n");
    expect(await open(file)).toBe(file);
    await page.locator(".ProseMirror > p", { hasText: "Paragraph 5 with" }).click();
    await page.keyboard.press("End");
    await page.keyboard.type(" More.");
    const expected = file.replace("Paragraph 5 with _emphasis_ and a [link][l].", "Paragraph 5 with _emphasis_ and a [link](https://example.com/l). More.");
    await expect.poll(markdown, { timeout: 60_000 }).toBe(expected);
  });
});

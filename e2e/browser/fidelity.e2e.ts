// What a document says survives the formatted view's writer: the text the view writes back with
// every block written anew (as it writes the blocks a user edits), in real Chromium, for each kind
// of construct the editor once changed. Every case is also opened again from its saved text, which
// must save the same.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { rmSync } from "node:fs";
import type { Page } from "playwright-core";
import { startBrowser, type BrowserHarness } from "../support/browser";
import { buildEditorPage } from "../fixtures/editor-page/build";
import { meaningOf } from "../../web/editor/__corpus__/meaning";

interface PageState {
  tab: { markdown: string };
  readies: number;
}
type TestWindow = { editorTest: { open(m: string, o?: { writer?: boolean }): void; state(): PageState } };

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

async function saved(markdown: string): Promise<string> {
  await page.evaluate((m) => (window as unknown as TestWindow).editorTest.open(m, { writer: true }), markdown);
  await page.waitForFunction(() => (window as unknown as TestWindow).editorTest.state().readies > 0);
  return page.evaluate(() => (window as unknown as TestWindow).editorTest.state().tab.markdown);
}

async function expectSavedAs(original: string, expected: string) {
  const first = await saved(original);
  expect(first).toBe(expected);
  expect(await saved(first)).toBe(first);
}

describe("opening and saving keeps the text", () => {
  it.each([
    // blocks indented by one to three spaces after an empty line keep their indentation
    ["Changes:\n\n  * Drop support for node 18\n  * Added an option\n", "Changes:\n\n* Drop support for node 18\n* Added an option\n"],
    ["Run it:\n\n  ```bash\n  npm diff --diff=pkg@2 ./lib/\n  ```\n", "Run it:\n\n```bash\nnpm diff --diff=pkg@2 ./lib/\n```\n"],
    ["1. a\n\n   ```\n   x\n   ```\n", "1. a\n\n   ```\n   x\n   ```\n"],
  ])("indented blocks: %j saves as %j", expectSavedAs);

  it.each([
    ['![foo](/url "title")\n', '![foo](/url "title")\n'],
    ["![](/url)\n", "![](/url)\n"],
    ["![foo][bar]\n\n[bar]: /url\n", "![foo](/url)\n"],
    // a number is the image's size ratio, as the kit reads it
    ["![0.5](a.png)\n", "![0.5](a.png)\n"],
  ])("image alt text: %j saves as %j", expectSavedAs);

  it.each([
    [">\n", ">\n"],
    ["- foo\n-\n- bar\n", "* foo\n*\n* bar\n"],
    ["-\n  foo\n-\n  ```\n  bar\n  ```\n", "* foo\n* ```\n  bar\n  ```\n"],
    ["> 1. > Blockquote\n> continued here.\n", "> 1. > Blockquote\n>    > continued here.\n"],
    // an empty paragraph the file holds inside a list item stays
    ["- a\n\n  <br />\n\n  b\n", "* a\n\n  <br />\n\n  b\n"],
  ])("empty blocks: %j saves as %j", expectSavedAs);

  it.each([
    ["- foo\n- bar\n+ baz\n", "* foo\n* bar\n\n- baz\n"],
    ["1. foo\n2. bar\n3) baz\n", "1. foo\n2. bar\n\n3) baz\n"],
    ["- a\n- ```\n  b\n\n\n  ```\n- c\n", "* a\n* ```\n  b\n\n\n  ```\n* c\n"],
  ])("lists: %j saves as %j", expectSavedAs);

  it.each([
    ["---\ntitle: npm-update\nsection: 1\n---\n\n# npm update\n", "---\ntitle: npm-update\nsection: 1\n---\n\n# npm update\n"],
    ["---\n---\nText\n", "---\n---\nText\n"],
  ])("front matter: %j saves as %j", expectSavedAs);

  it.each([
    ["Anonymous FTP is available at ftp://foo.bar.baz.\n", "Anonymous FTP is available at ftp://foo.bar.baz.\n"],
    ["foo&#10;&#10;bar\n", "foo&#xA;&#xA;bar\n"],
    ["[](./target.md) and []()\n", "[](./target.md) and []()\n"],
    ["* \\[ ] **Add** a\n* \\[ ] `b`\n* \\[ ] c\n", "* \\[ ] **Add** a\n* \\[ ] `b`\n* \\[ ] c\n"],
  ])("escapes: %j saves as %j", expectSavedAs);

  it.each([
    ["*(*foo*)*\n", "*(*foo*)*\n"],
    ["__foo, __bar__, baz__\n", "__foo, __bar__, baz__\n"],
    ["*_foo_*\n", "*_foo_*\n"],
    ["****foo****\n", "****foo****\n"],
    ["*foo **bar *baz* bim** bop*\n", "*foo **bar *baz* bim** bop*\n"],
    ["***foo* bar**\n", "***foo* bar**\n"],
  ])("emphasis: %j saves as %j", expectSavedAs);
});

describe("opening and saving keeps what the text means", () => {
  it.each([
    ["|  | b |\n|---|---|\n| a |  |\n"],
    ["foo&#10;&#10;bar\n"],
    ["***foo* bar**\n"],
    ["[*foo* bar]\n\n[*foo* bar]: /url \"title\"\n"],
    ["[](./target.md)\n"],
    ["* \\[ ] Add a thing\n* \\[ ] Add another\n* \\[ ] And one more\n"],
    // strong and emphasis around inline code next to more code
    ["**`fromA`**`: number` and *`b`*`c`\n"],
    // an HTML block on the line after an item's paragraph, in a tight list
    ["- item\n  <!-- note -->\n- next\n"],
    // a link around other marks, and emphasis around a link
    ["[**WEBSITE**](https://example.com) and [*x* y](u) and [`code`](v)\n"],
    ["**[mdast](https://example.com)** tool and *[a](u) b* and **[`c`](v)**\n"],
  ])("%j", async (original) => {
    const first = await saved(original);
    expect(first).not.toContain("<br />");
    expect(meaningOf(first)).toEqual(meaningOf(original));
    expect(await saved(first)).toBe(first);
  });
});

describe("typing literal text in the formatted view", () => {
  it.each([
    ["[the docs](https://example.com)"],
    ["see www.example.com or https://example.com/a"],
    ["mail a@b.co <b>not bold</b>"],
  ])("%j shows as text and is saved so that it reads back as the same text", async (typed) => {
    await saved("");
    await page.locator(".ProseMirror").click();
    await page.keyboard.type(typed);
    const shown = () =>
      page.evaluate(() => {
        const root = document.querySelector(".ProseMirror")!;
        return { text: root.textContent, formatted: root.querySelectorAll("a, strong, em, code, b").length };
      });
    expect(await shown()).toEqual({ text: typed, formatted: 0 });
    const text = await page.evaluate(() => (window as unknown as TestWindow).editorTest.state().tab.markdown);
    // Opened again, the saved text shows what was typed.
    expect(await saved(text)).toBe(text);
    expect(await shown()).toEqual({ text: typed, formatted: 0 });
  });
});

describe("a Tab at the start of a block", () => {
  it.each([
    ["# Hello\n", ".ProseMirror h1", "# Hello\n"],
    ["Hello\n", ".ProseMirror p", "Hello\n"],
  ])("in %j writes no character reference into the file", async (original, selector, expected) => {
    await saved(original);
    await page.locator(selector).first().click();
    await page.keyboard.press("Home");
    await page.keyboard.press("Tab");
    await expect
      .poll(() => page.evaluate(() => (window as unknown as TestWindow).editorTest.state().tab.markdown))
      .toBe(expected);
  });
});

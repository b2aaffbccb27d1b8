// A file edited and saved in the real desktop window keeps its own line ends and byte-order mark.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";

const scratch = mkdtempSync(join(tmpdir(), "lumora-bytes-"));
let app: DesktopApp;

beforeAll(async () => {
  app = await launchDesktop();
  await app.waitForShown();
  await app.waitFor(`return document.querySelectorAll("[role=tab]").length > 0`);
});

afterAll(async () => {
  await app?.dispose();
  rmSync(scratch, { recursive: true, force: true });
});

const BOM = "\uFEFF";

// Drops the file on the window and puts the caret at the end of its "last line", in the view asked for.
async function dropWithCaretAtLastLine(path: string, mode: string) {
  const count = await app.evaluate<number>(`return document.querySelectorAll("[role=tab]").length`);
  await app.dragFiles([path], 500, 300);
  await app.waitFor(`return document.querySelectorAll("[role=tab]").length === ${count + 1}`);
  if (mode === "source") {
    await app.key("ctrl+slash");
    await app.waitFor(`const area = document.querySelector("[data-testid=source-editor]");
      if (!area) return false;
      area.focus();
      area.setSelectionRange(area.value.length - 1, area.value.length - 1);
      return true;`);
  } else {
    await app.waitFor(`return document.querySelector(".ProseMirror")?.textContent.includes("last line")`, 20_000);
    await app.evaluate(`
      const view = document.querySelector(".ProseMirror");
      view.focus();
      const last = view.querySelector("p:last-of-type").firstChild;
      getSelection().collapse(last, last.data.length);
      return true;`);
  }
}

// Each file gets " end" typed at the end of its last line, then a new line "new". (A new tab opens
// in the formatted view, which writes CR LF at every line end of a text that has any.)
it.each([
  ["CR LF, source view", "crlf.md", "# Notes\r\n\r\nfirst line\r\nlast line\r\n", "source", "# Notes\r\n\r\nfirst line\r\nlast line end\r\nnew\r\n"],
  ["byte-order mark, source view", "bom.md", `${BOM}# Marked\n\nlast line\n`, "source", `${BOM}# Marked\n\nlast line end\nnew\n`],
  ["byte-order mark and CR LF, source view", "bom-crlf.md", `${BOM}# Both\r\n\r\nlast line\r\n`, "source", `${BOM}# Both\r\n\r\nlast line end\r\nnew\r\n`],
  ["byte-order mark and CR LF, formatted view", "bom-rich.md", `${BOM}# Both\r\n\r\nlast line\r\n`, "rich", `${BOM}# Both\r\n\r\nlast line end\r\n\r\nnew\r\n`],
])("%s: saved bytes keep the file's own", async (_name, name, original, mode, expected) => {
  const path = join(scratch, name);
  writeFileSync(path, original);
  await dropWithCaretAtLastLine(path, mode);
  await app.type(" end");
  await app.key("Return");
  await app.type("new");
  await app.waitFor(`return document.title.includes("\u2022")`);
  await app.key("ctrl+s");
  await app.waitFor(`return !document.title.includes("\u2022")`);
  expect(readFileSync(path).toString("utf8")).toBe(expected);
});

// Half of a pair, as a paste from another program or an input method can leave it, has no UTF-8
// form: it is written as U+FFFD, and the user hears so.
it.each([
  ["source view", "lone-source.md", "source"],
  ["formatted view", "lone-rich.md", "rich"],
])("%s: a lone surrogate is saved as U+FFFD, and the save says so", async (_name, name, mode) => {
  const path = join(scratch, name);
  writeFileSync(path, "# Broken\n\nlast line\n");
  await dropWithCaretAtLastLine(path, mode);
  // As an input method commits its text.
  await app.evaluate(`document.execCommand("insertText", false, " a\\ud83d b"); return true;`);
  await app.waitFor(`return document.title.includes("\u2022")`);
  await app.key("ctrl+s");
  const toast = await app.waitFor<string>(`return document.querySelector("[role=status]")?.textContent || null`, 20_000);
  expect(toast).toBe("Saved. A broken character (U+D83D, line 3) was written as U+FFFD.");
  expect(readFileSync(path, "utf8")).toBe("# Broken\n\nlast line a\uFFFD b\n");
  await app.waitFor(`return !document.title.includes("\u2022")`);
});

// A file in conventions of its own (list markers, table rule, emphasis and link forms, spacing):
// one word typed in the formatted view changes that block's line and no other byte.
const OWN = [
  "Notes",
  "=====",
  "",
  "- one",
  "- two",
  "",
  "",
  "| a | b |",
  "|---|:-:|",
  "| 1 | 2 |",
  "",
  "Middle _para_ with a [ref][r]",
  "and a second line.",
  "",
  "[r]: https://example.com/r",
  "",
  "Closing __words__ at https://example.com.",
  "",
].join("\n");

// The edited paragraph is written anew: its reference becomes a link, a bare address is put in
// angle brackets; every other byte stays.
it.each([
  [
    "a word in the middle paragraph",
    "own-middle.md",
    "second line",
    "Middle _para_ with a [ref][r]\nand a second line.",
    "Middle _para_ with a [ref](https://example.com/r)\nand a second line. Typed",
  ],
  ["a word at the end of the file", "own-end.md", "Closing", "Closing __words__ at https://example.com.", "Closing __words__ at <https://example.com>. Typed"],
])("formatted view, %s: only that block's lines change on disk", async (_name, name, marker, from, to) => {
  const path = join(scratch, name);
  writeFileSync(path, OWN);
  const count = await app.evaluate<number>(`return document.querySelectorAll("[role=tab]").length`);
  await app.dragFiles([path], 500, 300);
  await app.waitFor(`return document.querySelectorAll("[role=tab]").length === ${count + 1}`);
  await app.waitFor(`return document.querySelector(".ProseMirror")?.textContent.includes(${JSON.stringify(marker)})`, 20_000);
  await app.evaluate(`
    const view = document.querySelector(".ProseMirror");
    view.focus();
    const block = [...view.querySelectorAll(":scope > p")].find((p) => p.textContent.includes(${JSON.stringify(marker)}));
    const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
    let last = null;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) last = node;
    getSelection().collapse(last, last.data.length);
    return true;`);
  await app.type(" Typed");
  await app.waitFor(`return document.title.includes("\u2022")`);
  await app.key("ctrl+s");
  await app.waitFor(`return !document.title.includes("\u2022")`);
  expect(readFileSync(path).toString("utf8")).toBe(OWN.replace(from, to));
});

// Typing in the real window while the window's own helpers act on the same editor: the idle
// spelling sweep moving the caret, and the editor built anew for a tab visit or another theme.
// Each case saves and compares the bytes on disk with what the keys should have made.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { DesktopApp } from "../support/desktop";
import { launchWithCleanTab } from "../support/session";

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const root = mkdtempSync(join(tmpdir(), "lumora-meets-"));
const words = "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november oscar papa quebec romeo sierra tango";
const paragraphs = Array.from({ length: 30 }, (_, i) => `Para ${i} ${words}.`);
const doc = ["# Title here", "", ...paragraphs.flatMap((p) => [p, ""])].join("\n");
const path = join(root, "doc.md");

let app: DesktopApp;
beforeAll(async () => {
  writeFileSync(path, doc);
  app = await launchWithCleanTab(join(root, "data"), path, doc, { env: { LANG: "C.UTF-8", LANGUAGE: "" } });
  await app.waitForShown();
  await app.waitFor(`return document.querySelector(".ProseMirror h1")?.textContent === "Title here"`, 30_000);
}, 120_000);
afterAll(async () => {
  await app?.dispose();
  rmSync(root, { recursive: true, force: true });
});

const shownText = () => `document.querySelector(".ProseMirror")?.textContent ?? ""`;
const activeTab = `[...document.querySelectorAll("[role=tab]")].findIndex((t) => t.getAttribute("aria-selected") === "true")`;
const richFocused = () => app.waitFor(`return document.activeElement?.classList.contains("ProseMirror")`, 30_000);

async function caretAtEndOf(start: string) {
  await app.evaluate(`
    const view = document.querySelector(".ProseMirror");
    view.focus();
    const text = [...view.querySelectorAll("p")].find((p) => p.textContent.startsWith(${JSON.stringify(start)})).lastChild;
    getSelection().collapse(text, text.data.length);
    return true;`);
}

async function typeAndSee(text: string) {
  await app.type(text);
  await app.waitFor(`return (${shownText()}).includes(${JSON.stringify(text.trim())})`);
}

async function save(): Promise<string> {
  await app.waitFor(`return document.title.includes("\u2022")`);
  await app.key("ctrl+s");
  await app.waitFor(`return !document.title.includes("\u2022")`, 30_000);
  return readFileSync(path, "utf8");
}

// Each case starts from the file as first written, shown as read and saved.
const dirty = `return document.title.includes("\u2022")`;
beforeEach(async () => {
  if (readFileSync(path, "utf8") === doc && !(await app.evaluate<boolean>(dirty))) return;
  await app.key("ctrl+slash");
  await app.waitFor(`return document.activeElement?.dataset.testid === "source-editor"`, 30_000);
  await app.evaluate(`
    const area = document.activeElement;
    area.setRangeText(${JSON.stringify(doc)}, 0, area.value.length, "end");
    area.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertFromPaste" }));
    return true;`);
  if (readFileSync(path, "utf8") !== doc) expect(await save()).toBe(doc);
  else await app.waitFor(`return !document.title.includes("\u2022")`);
  await app.key("ctrl+slash");
  await richFocused();
}, 60_000);

describe("keys typed while the spelling sweep has moved the caret", () => {
  it("land at the user's caret, Return and Backspace included", async () => {
    await caretAtEndOf("Para 0 ");
    // Counts the sweep's caret moves (this listener sees them before the sweep hides them).
    await app.evaluate(`window.sweepMoves = 0; window.addEventListener("selectionchange", () => window.sweepMoves++, true); return true;`);
    let expected = paragraphs[0];
    // Each pause outlasts the sweep's wait after input, so each key meets a sweep under way.
    for (let i = 0; i < 6; i++) {
      await sleep(1700);
      await app.type(` w${i}`);
      expected += ` w${i}`;
    }
    await sleep(1700);
    await app.key("Return");
    await sleep(1700);
    await app.type("next");
    await sleep(1700);
    await app.key("BackSpace");
    expect(await app.evaluate<number>(`return window.sweepMoves`)).toBeGreaterThan(0);
    expect(await save()).toBe(doc.replace(`${paragraphs[0]}\n`, `${expected}\n\nnex\n`));
  }, 120_000);

  it("keep a selection made backwards as it was, to be extended and typed over; a paste between is undone alone", async () => {
    await caretAtEndOf("Para 1 ");
    // "tango." selected backwards, then "sierra " added to it after a sweep.
    for (let i = 0; i < 6; i++) await app.key("shift+Left");
    await sleep(1700);
    for (let i = 0; i < 7; i++) await app.key("shift+Left");
    await sleep(1700);
    await app.type("X");
    await sleep(1700);
    const stop = await app.offerClipboard("editor", "PASTED");
    try {
      await app.key("ctrl+v");
      await app.waitFor(`return (${shownText()}).includes("romeo XPASTED")`);
    } finally {
      stop();
    }
    await sleep(1700);
    await app.key("ctrl+z");
    await sleep(1700);
    await app.key("ctrl+End");
    await sleep(1700);
    await app.type("Z");
    const expected = doc
      .replace(`${paragraphs[1]}\n`, `${paragraphs[1].replace("sierra tango.", "X")}\n`)
      .replace(`${paragraphs[29]}\n`, `${paragraphs[29]}Z\n`);
    expect(await save()).toBe(expected);
  }, 120_000);
});

describe("undo in an editor built anew", () => {
  // A paragraph split by Return reads back from the text with an empty line between, so the new
  // editor's document is not the one the history was made in.
  it.each([
    ["a visit to another tab", "tab"],
    ["a theme switch", "theme"],
    ["a look at the source view", "view"],
  ])("after %s takes back the last step only, also after a paragraph split", async (_name, how) => {
    await caretAtEndOf("Para 3 ");
    await app.key("Return");
    await typeAndSee("split off");
    await sleep(700);
    await typeAndSee(" and more");
    if (how === "tab") {
      const here = await app.evaluate<number>(`return ${activeTab}`);
      await app.key("ctrl+n");
      await app.waitFor(`return ${activeTab} !== ${here}`);
      await richFocused();
      await app.key("ctrl+shift+Tab");
      await app.waitFor(`return ${activeTab} === ${here}`);
    } else if (how === "view") {
      await app.key("ctrl+slash");
      await app.waitFor(`return document.activeElement?.dataset.testid === "source-editor"`, 30_000);
      await app.key("ctrl+slash");
    } else {
      const theme = await app.evaluate<string>(`return document.documentElement.dataset.theme`);
      await app.key("ctrl+shift+d");
      await app.waitFor(`return document.documentElement.dataset.theme !== ${JSON.stringify(theme)}`);
    }
    await app.waitFor(`return (${shownText()}).includes("split off and more") && document.activeElement?.classList.contains("ProseMirror")`, 30_000);
    await app.key("ctrl+z");
    await app.waitFor(`return !(${shownText()}).includes("and more")`);
    await app.type("!");
    expect(await save()).toBe(doc.replace(`${paragraphs[3]}\n`, `${paragraphs[3]}\n\nsplit off!\n`));
    if (how === "theme") {
      await app.key("ctrl+shift+d");
      await richFocused();
    }
  }, 120_000);
});

describe("undo in a long document built anew in pieces", () => {
  const paragraphs = Array.from({ length: 1100 }, (_, i) => `P${String(i).padStart(4, "0")} is a paragraph of a long document, with enough words to wrap over a line or two.`);
  const long = `${paragraphs.join("\n\n")}\n`;
  const longPath = join(root, "long.md");
  // The editor's document, which holds the whole text only once its last piece is in.
  const held = `document.querySelector(".ProseMirror")?.pmViewDesc?.node`;
  const arrived = `const doc = ${held}; return !!doc && doc.lastChild.textContent.includes("P1099 ")`;
  let longApp: DesktopApp;
  beforeAll(async () => {
    writeFileSync(longPath, long);
    longApp = await launchWithCleanTab(join(root, "long-data"), longPath, long);
    await longApp.waitForShown();
    await longApp.waitFor(arrived, 60_000);
  }, 120_000);
  afterAll(async () => {
    await longApp?.dispose();
  });

  it("takes back the last step only after a tab visit, also after a paragraph split", async () => {
    await longApp.evaluate(`
      const view = document.querySelector(".ProseMirror");
      view.focus();
      const text = [...view.querySelectorAll("p")].find((p) => p.textContent.startsWith("P0005 ")).lastChild;
      getSelection().collapse(text, text.data.length);
      return true;`);
    await longApp.key("Return");
    await longApp.type("split off");
    await longApp.waitFor(`return ${held}.textContent.includes("split off")`);
    await sleep(700);
    await longApp.type(" and more");
    await longApp.waitFor(`return ${held}.textContent.includes("and more")`);
    const here = await longApp.evaluate<number>(`return ${activeTab}`);
    await longApp.key("ctrl+n");
    await longApp.waitFor(`return ${activeTab} !== ${here}`);
    await longApp.waitFor(`return document.activeElement?.classList.contains("ProseMirror")`);
    await longApp.key("ctrl+shift+Tab");
    await longApp.waitFor(`return ${activeTab} === ${here}`);
    await longApp.waitFor(arrived, 60_000);
    await longApp.waitFor(`return document.activeElement?.classList.contains("ProseMirror")`);
    await longApp.key("ctrl+z");
    await longApp.waitFor(`return !${held}.textContent.includes("and more")`);
    await longApp.type("!");
    await longApp.waitFor(`return document.title.includes("\u2022")`);
    await longApp.key("ctrl+s");
    await longApp.waitFor(`return !document.title.includes("\u2022")`, 30_000);
    expect(readFileSync(longPath, "utf8")).toBe(long.replace(`${paragraphs[5]}\n`, `${paragraphs[5]}\n\nsplit off!\n`));
  }, 180_000);
});

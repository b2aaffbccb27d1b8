// Typing in a long document in the real window. The program passes over the whole text only once
// typing pauses (the word count in a worker, the comparison of a text as long as its saved one),
// yet the unsaved mark comes with the first key and goes when the text is as saved again, and the
// count is the saved file's.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, expect, it } from "vitest";
import { clickMidDocument, launchDesktop, type DesktopApp } from "../support/desktop";
import { countWords } from "../../web/app/text";
// @ts-expect-error plain JavaScript module shared with the benchmark
import { generateDocument } from "../../bench/large-docs/generate.mjs";

const scratch = mkdtempSync(join(tmpdir(), "lumora-long-typing-"));
let app: DesktopApp | undefined;

afterAll(async () => {
  await app?.dispose();
  rmSync(scratch, { recursive: true, force: true });
});

const MARKED = `return { title: document.title.includes("\u2022"), tab: !!document.querySelector(".tab[aria-selected=true] .tab-dirty") }`;
const WORDS = `return document.querySelector("[data-testid=statusbar]").textContent.match(/(\\d+) words?/)?.[1] ?? null`;

it("marks the first key unsaved, counts the saved text's words, and takes the mark away when the text is as saved again", async () => {
  const doc = join(scratch, "long.md");
  const original = generateDocument(1_200_000) as string;
  writeFileSync(doc, original);
  app = await launchDesktop();
  await app.waitForShown();
  await app.waitFor(`return document.querySelector(".tab[aria-selected=true]") !== null`);
  // Every title the window gets while the file opens and arrives, to see that none marks it unsaved.
  await app.evaluate(`
    window.__titles = [];
    new MutationObserver(() => window.__titles.push(document.title)).observe(document.head, { subtree: true, childList: true, characterData: true });
  `);
  await app.dragFiles([doc], 500, 300);
  const lastHeading = original.slice(original.lastIndexOf("\n## ") + 4).split("\n")[0]!;
  await app.waitFor(
    `return document.querySelector("[data-testid=rich-editor] .ProseMirror")?.pmViewDesc.node.textContent.includes(${JSON.stringify(lastHeading)})`,
    90_000,
  );
  const spot = await clickMidDocument(app, 30_000);
  expect(await app.evaluate(MARKED)).toEqual({ title: false, tab: false });
  expect(await app.evaluate(`return window.__titles.filter((t) => t.includes("\u2022"))`)).toEqual([]);

  await app.type("Zq");
  expect(await app.waitFor(`const m = (() => { ${MARKED} })(); return m.title && m.tab ? m : null;`, 10_000)).toEqual({ title: true, tab: true });
  await app.key("ctrl+s");
  let saved = original;
  for (const until = Date.now() + 20_000; saved === original && Date.now() < until; await new Promise((r) => setTimeout(r, 100))) {
    saved = readFileSync(doc, "utf8");
  }
  expect(saved).toContain("Zq" + spot.text);
  await app.waitFor(`const m = (() => { ${MARKED} })(); return !m.title && !m.tab;`, 10_000);
  // The count once typing has paused is the saved text's, the letters typed included.
  expect(await app.waitFor(`const n = (() => { ${WORDS} })(); return n === ${JSON.stringify(String(countWords(saved)))} ? n : null;`, 20_000)).toBe(
    String(countWords(saved)),
  );

  // Two letters typed and taken back: a text as long as the saved one, and the same.
  await app.type("Xy");
  await app.waitFor(`const m = (() => { ${MARKED} })(); return m.title && m.tab;`, 10_000);
  await app.key("BackSpace");
  await app.key("BackSpace");
  await app.waitFor(`const m = (() => { ${MARKED} })(); return !m.title && !m.tab;`, 10_000);
  expect(await app.evaluate(`return document.querySelector(".ProseMirror").textContent.includes("Xy")`)).toBe(false);
  // Clean, the window closes without a question.
  expect(await app.close(20_000)).toBe(0);
}, 240_000);

// A long document in the real window keeps only a few screens of its blocks in the page once it
// has arrived, however little of it the first screens held when the rest began to come: the
// engine walks and lays out every block in the page on each key, so a page holding them all
// makes each key cost the whole document. Keys typed into the heading at the top land where they
// are typed; its id follows its text, and it stays on screen.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { spawnSync } from "node:child_process";
import { afterAll, expect, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";
// @ts-expect-error plain JavaScript module shared with the benchmark
import { generateDocument } from "../../bench/large-docs/generate.mjs";

const scratch = mkdtempSync(join(tmpdir(), "lumora-long-window-"));
let app: DesktopApp | undefined;

afterAll(async () => {
  await app?.dispose();
  rmSync(scratch, { recursive: true, force: true });
});

const EDITOR = `document.querySelector("[data-testid=rich-editor] .ProseMirror")`;

it("holds a few screens of a long document's blocks in the page, in a window taller than its first piece", async () => {
  const doc = join(scratch, "long.md");
  const text = generateDocument(600_000) as string;
  writeFileSync(doc, text);
  app = await launchDesktop();
  await app.waitForShown();
  await app.waitFor(`return document.querySelector(".tab[aria-selected=true]") !== null`);
  // A tall window: its first screens reach past what the document's first piece fills.
  const { xid } = await app.state();
  spawnSync("xdotool", ["windowsize", "--sync", String(xid), "1100", "1500"], { env: { ...process.env, DISPLAY: app.display } });
  await app.waitFor("return window.innerHeight > 1200");
  await app.dragFiles([doc], 500, 300);
  const lastHeading = text.slice(text.lastIndexOf("\n## ") + 4).split("\n")[0]!;
  await app.waitFor(`return ${EDITOR}?.pmViewDesc.node.textContent.includes(${JSON.stringify(lastHeading)})`, 120_000);
  // Once the page has drawn a frame or two after the last piece.
  await app.evaluate("await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return 1");
  const held = await app.evaluate<{ blocks: number; inPage: number }>(
    `const pm = ${EDITOR}; return { blocks: pm.pmViewDesc.node.childCount, inPage: pm.childElementCount };`,
  );
  expect(held.blocks).toBeGreaterThan(4000);
  expect(held.inPage).toBeLessThan(held.blocks / 10);

  // The first block is a heading: its id follows its text, on the element as in the document,
  // and it stays on screen.
  const heading = `const pm = ${EDITOR}; const h = pm.querySelector(":scope > h2"); return { text: h.textContent, id: h.id, model: pm.pmViewDesc.node.firstChild.attrs.id, shown: h.getClientRects().length > 0 };`;
  type Heading = { text: string; id: string; model: string; shown: boolean };
  const before = await app.evaluate<Heading>(heading);
  expect(before.id).toBe(before.model);
  await app.key("ctrl+Home");
  await app.type("Zq");
  await app.waitFor(`return ${EDITOR}.pmViewDesc.node.firstChild.textContent.startsWith("Zq")`, 20_000);
  const after = await app.evaluate<Heading>(heading);
  expect(after.text).toBe("Zq" + before.text);
  expect(after.shown).toBe(true);
  expect(after.model).not.toBe(before.model);
  expect(after.id).toBe(after.model);
}, 240_000);

// Spell checking in the real window: the engine's markers under misspelt words of the source
// view and the formatted view, and none under words spelt right (en_US dictionary, C locale);
// an opened document checked without the caret passing, and its numbers, math and code never.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";
import { launchWithCleanTab } from "../support/session";

let app: DesktopApp;
beforeAll(async () => {
  app = await launchDesktop({ env: { LANG: "C.UTF-8", LANGUAGE: "" } });
  await app.waitForShown();
  await app.waitFor(`return document.querySelector(".tab[aria-selected=true]") !== null`);
});
afterAll(async () => {
  await app?.dispose();
});

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

// Red pixels (the engine's spelling marker) and dark ones (text) inside an element's box on a
// screenshot of the window.
async function pixelsIn(selector: string): Promise<{ red: number; ink: number }> {
  return redIn(app, `document.querySelector(${JSON.stringify(selector)})`);
}

// As above, for the element that the page expression `find` gives. The marker's red is brighter
// than the red-brown of inline code, which is not counted.
async function redIn(app: DesktopApp, find: string): Promise<{ red: number; ink: number }> {
  const box = await app.evaluate<{ x: number; y: number; width: number; height: number }>(`
    const r = (${find}).getBoundingClientRect();
    return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(Math.min(r.width, 900)), height: Math.round(Math.min(r.height, 200)) };
  `);
  const shot = await app.screenshot();
  const raw = spawnSync("convert", [shot, "-crop", `${box.width}x${box.height}+${box.x}+${box.y}`, "+repage", "rgb:-"], {
    maxBuffer: 64 * 1024 * 1024,
  }).stdout;
  let red = 0;
  let ink = 0;
  for (let i = 0; i + 2 < raw.length; i += 3) {
    if (raw[i] > 200 && raw[i] - raw[i + 1] > 90 && raw[i] - raw[i + 2] > 90) red++;
    if (raw[i] < 90 && raw[i + 1] < 90 && raw[i + 2] < 90) ink++;
  }
  return { red, ink };
}

// Types `text` into the emptied editor a word at a time, then reads the window once the text
// shows (and, when `until` says so, the markers too).
async function writeAndLook(selector: string, text: string, until: (p: { red: number }) => boolean) {
  await app.evaluate(`document.execCommand("selectAll"); document.execCommand("delete"); return null;`);
  for (const word of text.split(/(?<= )/)) {
    await app.type(word);
    await sleep(500);
  }
  let seen = { red: 0, ink: 0 };
  for (let i = 0; i < 20; i++) {
    await sleep(500);
    seen = await pixelsIn(selector);
    if (seen.ink > 100 && until(seen)) break;
  }
  expect(seen.ink).toBeGreaterThan(100);
  return seen.red;
}

describe("spell checking", () => {
  it.each([
    ["source view", "[data-testid=source-editor]", "ctrl+slash", `return document.activeElement?.dataset.testid === "source-editor"`],
    ["formatted view", ".ProseMirror", "ctrl+slash", `return document.activeElement?.classList.contains("ProseMirror")`],
  ])("marks misspelt words in the %s, and only those", async (_view, selector, toggle, focused) => {
    await app.key(toggle);
    await app.waitFor(focused);
    expect(await writeAndLook(selector, "Ths sentense iss wrotten badlyy ", (p) => p.red > 10)).toBeGreaterThan(10);
    expect(await writeAndLook(selector, "This sentence is written well ", () => true)).toBe(0);
  });
});

describe("spell checking of an opened document", () => {
  const root = mkdtempSync(join(tmpdir(), "lumora-spelling-"));
  const config = join(root, "config");
  const doc = [
    "# Helo wrold",
    "",
    "Ths sentense has mistaeks.",
    "",
    "Met 12 times in 2024, 18 of them in March.",
    "",
    "Energy $E=mc^2$ and `cde wrold` here.",
    "",
    "```js",
    "const wrold = 12;",
    "```",
    "",
  ].join("\n");
  let opened: DesktopApp;
  beforeAll(async () => {
    mkdirSync(config);
    const path = join(root, "opened.md");
    writeFileSync(path, doc);
    opened = await launchWithCleanTab(join(root, "data"), path, doc, { env: { LANG: "C.UTF-8", LANGUAGE: "", XDG_CONFIG_HOME: config } });
    await opened.waitForShown();
    await opened.waitFor(`return document.querySelector(".ProseMirror h1")?.textContent === "Helo wrold"`, 30_000);
  }, 120_000);
  afterAll(async () => {
    await opened?.dispose();
    rmSync(root, { recursive: true, force: true });
  });

  // Red pixels under each part of the formatted view, once the misspelt sentence shows marks.
  async function marksOfParts(): Promise<Record<string, number>> {
    const paragraph = (start: string) =>
      `[...document.querySelectorAll(".ProseMirror > p")].find((p) => p.textContent.startsWith(${JSON.stringify(start)}))`;
    const parts: Record<string, string> = {
      heading: `document.querySelector(".ProseMirror h1")`,
      misspelt: paragraph("Ths"),
      numbers: paragraph("Met"),
      mathAndCode: paragraph("Energy"),
      block: `document.querySelector(".ProseMirror .cm-content")`,
    };
    const seen: Record<string, number> = {};
    for (let i = 0; i < 60; i++) {
      for (const [name, selector] of Object.entries(parts)) seen[name] = (await redIn(opened, selector)).red;
      if (seen.misspelt > 10 && seen.heading > 10) break;
      await sleep(500);
    }
    return seen;
  }

  it("marks the misspelt words in view without the caret passing, and no number, math or code", async () => {
    const seen = await marksOfParts();
    await opened.screenshot(process.env.SHOTS_DIR ? join(process.env.SHOTS_DIR, "spelling-opened.png") : undefined);
    expect(seen).toMatchObject({ numbers: 0, mathAndCode: 0, block: 0 });
    expect(seen.misspelt).toBeGreaterThan(10);
    expect(seen.heading).toBeGreaterThan(10);
  });

  it("marks them again in an editor built anew, and in the source view", async () => {
    // To dark and on to the next theme, which is light again here (the markers are measured on
    // the light paper): the editor is built anew at each switch.
    await opened.key("ctrl+shift+d");
    await opened.waitFor(`return document.documentElement.dataset.theme === "dark"`);
    await opened.waitFor(`return document.activeElement?.classList.contains("ProseMirror")`);
    await opened.key("ctrl+shift+d");
    await opened.waitFor(`return document.documentElement.dataset.theme === "light"`);
    await opened.waitFor(`return document.activeElement?.classList.contains("ProseMirror")`);
    const seen = await marksOfParts();
    expect(seen.misspelt).toBeGreaterThan(10);
    expect(seen.mathAndCode).toBe(0);

    await opened.key("ctrl+slash");
    await opened.waitFor(`return document.activeElement?.dataset.testid === "source-editor"`);
    let red = 0;
    for (let i = 0; i < 60 && red <= 10; i++) {
      await sleep(500);
      red = (await redIn(opened, `document.querySelector("[data-testid=source-editor]")`)).red;
    }
    await opened.screenshot(process.env.SHOTS_DIR ? join(process.env.SHOTS_DIR, "spelling-source.png") : undefined);
    expect(red).toBeGreaterThan(10);
    await opened.key("ctrl+slash");
    await opened.waitFor(`return document.activeElement?.classList.contains("ProseMirror")`);
  });

  it("learns a word from the context menu into the user's own word list", async () => {
    const last = `[...document.querySelectorAll(".ProseMirror > p")].find((p) => p.textContent.startsWith("Met"))`;
    await opened.evaluate(`const t = (${last}).firstChild; getSelection().collapse(t, t.data.length); return true;`);
    await opened.type(" Qxzvyqwk ");
    await opened.waitFor(`return (${last}).textContent.includes("Qxzvyqwk")`);
    const spot = await opened.evaluate<{ x: number; y: number }>(`
      const t = (${last}).firstChild; const i = t.data.indexOf("Qxzvyqwk");
      const r = document.createRange(); r.setStart(t, i + 3); r.setEnd(t, i + 4); const b = r.getBoundingClientRect();
      return { x: Math.round(b.x), y: Math.round(b.y + b.height / 2) };`);
    const env = { ...process.env, DISPLAY: opened.display };
    const shown = () =>
      spawnSync("xdotool", ["search", "--onlyvisible", "--pid", String(opened.process.pid)], { env, encoding: "utf8" }).stdout.split("\n").filter(Boolean).length;
    const before = shown();
    await opened.click(spot.x, spot.y, 3);
    for (let i = 0; i < 100 && shown() <= before; i++) await sleep(100);
    spawnSync("import", ["-display", opened.display, "-window", "root", join(process.env.SHOTS_DIR ?? root, "spelling-menu.png")]);
    // The menu's own key for Learn Spelling: it does nothing while the item is greyed out.
    spawnSync("xdotool", ["key", "l"], { env });
    const words = join(config, "enchant", "en_US.dic");
    for (let i = 0; i < 40 && !(existsSync(words) && readFileSync(words, "utf8").includes("Qxzvyqwk")); i++) await sleep(250);
    expect(readFileSync(words, "utf8").split("\n")).toContain("Qxzvyqwk");
  });
});

// Spell checking in the real window: the engine's markers under misspelt words of the source
// view and the formatted view, and none under words spelt right (en_US dictionary, C locale).
import { spawnSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";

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
  const box = await app.evaluate<{ x: number; y: number; width: number; height: number }>(`
    const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(Math.min(r.width, 900)), height: Math.round(Math.min(r.height, 200)) };
  `);
  const shot = await app.screenshot();
  const raw = spawnSync("convert", [shot, "-crop", `${box.width}x${box.height}+${box.x}+${box.y}`, "+repage", "rgb:-"], {
    maxBuffer: 64 * 1024 * 1024,
  }).stdout;
  let red = 0;
  let ink = 0;
  for (let i = 0; i + 2 < raw.length; i += 3) {
    if (raw[i] > 150 && raw[i] - raw[i + 1] > 60 && raw[i] - raw[i + 2] > 60) red++;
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

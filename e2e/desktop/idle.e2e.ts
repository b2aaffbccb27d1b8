// An idle window costs nothing: with the caret in an empty document and nothing happening, the
// page runs no animation, no frame loop and no timer. Its caret blinks by the desktop's own
// settings (GTK's settings file here), and only for as long as they say.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, describe, expect, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";

const scratch = mkdtempSync(join(tmpdir(), "lumora-idle-"));
let app: DesktopApp | null = null;

afterEach(async () => {
  await app?.dispose();
  app = null;
});
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

/** Starts the app under a desktop whose GTK settings hold `settings`; resolves once its editor has the caret. */
async function launchWith(name: string, settings: string): Promise<DesktopApp> {
  const config = join(scratch, name);
  mkdirSync(join(config, "gtk-3.0"), { recursive: true });
  writeFileSync(join(config, "gtk-3.0", "settings.ini"), `[Settings]\n${settings}\n`);
  const started = await launchDesktop({ env: { XDG_CONFIG_HOME: config } });
  app = started;
  await started.waitForShown();
  await started.waitFor(`return document.activeElement?.classList.contains("ProseMirror") && document.title.includes("Lumora")`, 60_000);
  return started;
}

// Counts, over `ms`, the frame requests, timers and changes of the page's elements it sees, and
// lists the animations running at the end; the page's own timer functions are wrapped meanwhile.
const WATCH = (ms: number) => `
  const wait = setTimeout.bind(window);
  const counts = { frames: 0, timers: 0, changes: 0 };
  const saved = { requestAnimationFrame, setTimeout, setInterval };
  window.requestAnimationFrame = (f) => { counts.frames++; return saved.requestAnimationFrame.call(window, f); };
  window.setTimeout = (...a) => { counts.timers++; return saved.setTimeout.apply(window, a); };
  window.setInterval = (...a) => { counts.timers++; return saved.setInterval.apply(window, a); };
  const observer = new MutationObserver((records) => { counts.changes += records.length; });
  observer.observe(document, { subtree: true, attributes: true, childList: true, characterData: true });
  await new Promise((r) => wait(r, ${ms}));
  observer.disconnect();
  Object.assign(window, saved);
  const animations = document.getAnimations()
    .filter((a) => a.playState === "running")
    .map((a) => a.animationName || a.constructor.name);
  return { ...counts, animations, caretLit: !document.querySelector("[data-blink-off]") };`;

describe("an idle window", () => {
  it.each([
    ["the formatted view", ".ProseMirror", null, null],
    ["the Markdown view", ".source-editor", '[data-testid="source-button"]', null],
    ["a code block", ".cm-content", null, "``` "],
  ])("in %s, runs no animation, frame loop or timer once the desktop's blink timeout has passed, its caret lit", async (_place, editor, button, typed) => {
    const running = await launchWith("short-timeout", "gtk-cursor-blink-time=400\ngtk-cursor-blink-timeout=1");
    if (button) await running.evaluate(`document.querySelector(${JSON.stringify(button)}).click(); return true;`);
    if (typed) await running.type(typed);
    await running.waitFor(`return document.activeElement?.matches(${JSON.stringify(editor)})`);
    // Past the timeout, and past start-up's own deferred work (the session's first save).
    await new Promise((r) => setTimeout(r, 2500));
    expect(await running.evaluate(WATCH(1500))).toEqual({ frames: 0, timers: 0, changes: 0, animations: [], caretLit: true });
  });

  it.each([
    ["blinking on", "formatted", "gtk-cursor-blink-time=400\ngtk-cursor-blink-timeout=60", { blink: true, cycleMs: 400, timeoutMs: 60_000 }, true],
    ["blinking on", "Markdown", "gtk-cursor-blink-time=400\ngtk-cursor-blink-timeout=60", { blink: true, cycleMs: 400, timeoutMs: 60_000 }, true],
    ["blinking off", "formatted", "gtk-cursor-blink=false", { blink: false, cycleMs: 1200, timeoutMs: 10_000 }, false],
  ])("with %s on the desktop, the caret of the %s view follows it", async (name, view, settings, seen, blinks) => {
    const running = await launchWith(name.replace(" ", "-"), settings);
    expect(await running.evaluate("return window.__LUMORA_CARET_BLINK__")).toEqual(seen);
    if (view === "Markdown") {
      await running.evaluate(`document.querySelector('[data-testid="source-button"]').click(); return true;`);
      await running.waitFor(`return document.activeElement?.matches(".source-editor")`);
    }
    // Both looks of the caret within a few of its cycles, or only the lit one.
    const looks = await running.evaluate<string[]>(`
      const field = document.querySelector(".source-editor");
      const look = () => field
        ? (getComputedStyle(field).caretColor === "rgba(0, 0, 0, 0)" ? "dark" : "lit")
        : (getComputedStyle(document.querySelector(".prosemirror-virtual-cursor")).visibility === "hidden" ? "dark" : "lit");
      const looks = new Set();
      for (let i = 0; i < 40; i++) {
        looks.add(look());
        await new Promise((r) => setTimeout(r, 40));
      }
      return [...looks].sort();`);
    expect(looks).toEqual(blinks ? ["dark", "lit"] : ["lit"]);
  });
});

// Calls the host answers late, in the real window: a question or a file dialog the user keeps
// open for a while. The web engine lets go of its idle script context after about ten seconds,
// so such an answer goes out after the context its call came in has been released, and the
// page keeps calling the host in between, as it does while someone works.
import { afterAll, describe, expect, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const running: DesktopApp[] = [];
afterAll(async () => {
  await Promise.all(running.map((app) => app.dispose()));
});

// [what the page asks, the key that answers the dialog, the answer the page must get]
const rounds: Array<[string, string, unknown]> = [
  [`window.confirm("Replace the picture?")`, "Return", true],
  [`window.__LUMORA_BRIDGE__.invoke("plugin:dialog|open", { options: { title: "Open" } })`, "Escape", null],
  [`window.confirm("Keep both?")`, "Escape", false],
];

describe("answers given after a dialog stayed open", () => {
  it("reach the page each time, and the program keeps running", async () => {
    const app = await launchDesktop();
    running.push(app);
    await app.waitForShown();
    await app.waitFor(`return document.querySelector(".tab[aria-selected=true]") !== null`);

    for (const [ask, key, expected] of rounds) {
      await app.evaluate(`window.__late = { done: false };
        Promise.resolve(${ask}).then((value) => (window.__late = { done: true, value }), (error) => (window.__late = { done: true, error: String(error) }));
        return true;`);
      // Nothing crosses the channel meanwhile: the engine's context goes idle and is released.
      await sleep(12_000);
      await app.dialogKey(key);
      // Asked directly rather than through waitFor, so that a program that ended says so.
      let late: unknown = null;
      for (let i = 0; i < 100 && !late; i++) {
        late = await app.evaluate(`return window.__late.done ? window.__late : null`);
        if (!late) await sleep(100);
      }
      expect(late).toEqual({ done: true, value: expected });
      // Calls in between, each with strings of its own.
      const names = await app.evaluate<string[]>(`
        const names = [];
        for (let i = 0; i < 200; i++) {
          names.push(await window.__LUMORA_BRIDGE__.invoke("plugin:path|basename", { path: "/notes/draft-" + i + ".md", ["note" + i]: i }));
        }
        return names;`);
      expect(names[199]).toBe("draft-199.md");
    }
    expect(app.process.signalCode).toBeNull();
    expect(await app.close(10_000)).toBe(0);
  }, 150_000);
});

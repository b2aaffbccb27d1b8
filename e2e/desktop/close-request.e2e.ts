// A window manager's close request (WM_DELETE_WINDOW from another X client), sent at moments
// from before the window shows to well after the page has settled: each one ends the program
// when nothing is unsaved, and asks when something is.
import { spawnSync } from "node:child_process";
import { afterEach, describe, expect, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";

let app: DesktopApp | undefined;
afterEach(async () => {
  await app?.dispose();
  app = undefined;
});

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

// Fresh profile, one empty tab. `when` is "ready" (the host has started; the page has not
// shown the window yet) or a delay in ms after the window has shown.
async function closeAt(when: "ready" | number): Promise<number | null | "ignored"> {
  app = await launchDesktop();
  if (when !== "ready") {
    await app.waitForShown();
    await sleep(when);
  }
  await app.requestClose();
  return app.exited(15_000).catch(() => "ignored" as const);
}

describe("a window manager's close request", () => {
  it.each(["ready", 0, 40, 120, 250, 500, 900, 1_500, 2_500, 4_000, 6_000] as const)(
    "ends the program with nothing unsaved when sent at %s",
    async (when) => {
      expect(await closeAt(when)).toBe(0);
    },
  );

  // The page's thread held by a long task, as a large document arriving or a slow start does.
  async function busyPage(ms: number): Promise<void> {
    app = await launchDesktop();
    await app.waitForShown();
    // The page takes close requests up from its start-up on; the native title comes just after.
    for (let i = 0; i < 100 && (await app.state()).title !== "Untitled \u2014 Lumora"; i++) await sleep(100);
    await sleep(1_000);
    await app.evaluate(`setTimeout(() => { const end = Date.now() + ${ms}; while (Date.now() < end); }, 50); return null;`);
    await sleep(300);
    await app.requestClose();
  }

  async function question(): Promise<string> {
    const env = { ...process.env, DISPLAY: app!.display };
    const main = String((await app!.state()).xid);
    for (let i = 0; i < 150; i++) {
      const ids = spawnSync("xdotool", ["search", "--onlyvisible", "--name", "^Quit Lumora"], {
        env,
        encoding: "utf8",
      }).stdout.split("\n");
      const id = ids.find((w) => w && w !== main);
      if (id) return id;
      await sleep(100);
    }
    throw new Error("no question about quitting");
  }

  function press(id: string, combo: string): void {
    const env = { ...process.env, DISPLAY: app!.display };
    spawnSync("xdotool", ["windowfocus", "--sync", id], { env });
    spawnSync("xdotool", ["key", combo], { env });
  }

  it("is asked about by the window itself while the page is too busy to answer; Quit quits", async () => {
    await busyPage(30_000);
    press(await question(), "alt+q");
    expect(await app!.exited(10_000)).toBe(0);
  });

  it("leaves the page to answer once it can, after Wait", async () => {
    await busyPage(8_000);
    press(await question(), "Escape");
    await sleep(500);
    expect((await app!.state()).alive).toBe(true);
    expect(await app!.exited(30_000)).toBe(0);
  });
});

// The tab strip of the real window with more tabs than fit: whichever way a tab becomes the active
// one (a new document, a dropped file, Ctrl+Tab round the end), it is scrolled into sight.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchDesktop, type DesktopApp } from "../support/desktop";

const scratch = mkdtempSync(join(tmpdir(), "lumora-tab-strip-"));
let app: DesktopApp;

beforeAll(async () => {
  app = await launchDesktop();
  await app.waitForShown();
  await app.waitFor(`return document.querySelector(".tab[aria-selected=true]") !== null`);
}, 60_000);

afterAll(async () => {
  await app?.dispose();
  rmSync(scratch, { recursive: true, force: true });
});

interface Seen {
  index: number;
  count: number;
  inView: boolean;
}

// Which tab is active, and whether all of it lies inside the strip's visible box.
const active = () =>
  app.evaluate<Seen>(`
    const strip = document.querySelector("[data-testid=tabstrip]").getBoundingClientRect();
    const tabs = [...document.querySelectorAll("[role=tab]")];
    const index = tabs.findIndex((t) => t.getAttribute("aria-selected") === "true");
    const box = tabs[index]?.getBoundingClientRect();
    return { index, count: tabs.length, inView: !!box && box.left >= strip.left - 0.5 && box.right <= strip.right + 0.5 };`);

// The window's engine may take its time under load: wait for the tab, then report what is seen.
async function settleOn(index: (count: number) => number): Promise<Seen> {
  const deadline = Date.now() + 15_000;
  let seen = await active();
  while (Date.now() < deadline && !(seen.index === index(seen.count) && seen.inView)) {
    await new Promise((r) => setTimeout(r, 100));
    seen = await active();
  }
  return seen;
}

describe("a tab strip with more tabs than fit", () => {
  it("keeps the active tab in sight: new documents, Ctrl+Tab round the end, dropped files", async () => {
    for (let i = 0; i < 13; i++) await app.key("ctrl+n");
    await app.waitFor(`return document.querySelectorAll("[role=tab]").length === 14`);
    expect(await settleOn((count) => count - 1)).toMatchObject({ index: 13, inView: true });

    await app.key("ctrl+Tab");
    expect(await settleOn(() => 0)).toMatchObject({ index: 0, inView: true });
    await app.key("ctrl+shift+Tab");
    expect(await settleOn((count) => count - 1)).toMatchObject({ index: 13, inView: true });

    await app.key("ctrl+Tab");
    expect(await settleOn(() => 0)).toMatchObject({ index: 0, inView: true });
    const dropped = join(scratch, "dropped.md");
    writeFileSync(dropped, "# Dropped late\n");
    await app.dragFiles([dropped], 500, 300);
    await app.waitFor(`return document.querySelectorAll("[role=tab]").length === 15`);
    expect(await settleOn((count) => count - 1)).toMatchObject({ index: 14, inView: true });
  });

  it("shows a thin scroll bar of its own below the titles, not over them", async () => {
    const bar = await app.evaluate<{ bar: number; covered: string[] }>(`
      const strip = document.querySelector("[data-testid=tabstrip]");
      const box = strip.getBoundingClientRect();
      // Room the bar takes from the strip; an overlay bar takes none and is drawn over the tabs.
      const bar = strip.offsetHeight - strip.clientHeight;
      const covered = [...strip.querySelectorAll(".tab-title")]
        .filter((title) => title.getBoundingClientRect().bottom > box.top + strip.clientTop + strip.clientHeight + 0.5)
        .map((title) => title.textContent);
      return { bar, covered };`);
    expect(bar.covered).toEqual([]);
    expect(bar.bar).toBeGreaterThan(0);
    expect(bar.bar).toBeLessThanOrEqual(6);
  });
});

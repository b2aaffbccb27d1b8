// The large-document harness page in Chromium: built into a fresh folder, served, and one page
// open at its root; `close` stops the browser and removes the build.
import { rmSync } from "node:fs";
import type { Page } from "playwright-core";
import { startBrowser } from "./browser";
import { buildLargeHarness } from "../../bench/large-docs/page/build";

export interface LargeHarness {
  page: Page;
  close(): Promise<void>;
}

export async function openLargeHarness(viewport?: { width: number; height: number }): Promise<LargeHarness> {
  const dist = await buildLargeHarness();
  const h = await startBrowser({ dist }).catch((e: unknown) => {
    rmSync(dist, { recursive: true, force: true });
    throw e;
  });
  const page = await h.newPage();
  if (viewport) await page.setViewportSize(viewport);
  await page.goto(h.baseUrl + "/", { waitUntil: "load" });
  return {
    page,
    async close() {
      await h.stop();
      rmSync(dist, { recursive: true, force: true });
    },
  };
}

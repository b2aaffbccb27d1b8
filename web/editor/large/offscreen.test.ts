import { describe, expect, it } from "vitest";
import { markOffscreenBlocks, skipsOffscreenBlocks } from "./offscreen";

describe("skipping blocks far from the screen", () => {
  it.each([
    ["Chromium", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36", true],
    ["headless Chromium", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/131.0.0.0 Safari/537.36", true],
    ["Edge", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0", true],
    ["the desktop window (WebKitGTK)", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/60.5 Safari/605.1.15", false],
    ["Safari", "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15", false],
    ["Firefox", "Mozilla/5.0 (X11; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0", false],
  ])("%s", (_name, userAgent, skips) => {
    expect(skipsOffscreenBlocks(userAgent)).toBe(skips);
  });

  it("marks the page root by the running engine", () => {
    const root = document.createElement("div");
    root.dataset.offscreenBlocks = "skip";
    markOffscreenBlocks(root);
    // jsdom names no Chromium
    expect(root.dataset.offscreenBlocks).toBeUndefined();
  });
});

import { describe, expect, it } from "vitest";
import { markOffscreenBlocks, offscreenBlocks, offscreenBlocksFor, type OffscreenBlocks } from "./offscreen";

const CHROMIUM = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36";
const WEBKITGTK = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/60.5 Safari/605.1.15";
const FIREFOX = "Mozilla/5.0 (X11; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0";

describe("sparing the engine the blocks far from the screen", () => {
  it.each<[string, string, OffscreenBlocks]>([
    ["Chromium", CHROMIUM, "skip"],
    ["headless Chromium", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/131.0.0.0 Safari/537.36", "skip"],
    ["Edge", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0", "skip"],
    ["the desktop window (WebKitGTK)", WEBKITGTK, "stand-ins"],
    ["Safari", "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15", "stand-ins"],
    ["Chrome on Android", "Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Mobile Safari/537.36", "skip"],
    ["Firefox", FIREFOX, "keep"],
  ])("%s", (_name, userAgent, mode) => {
    expect(offscreenBlocksFor(userAgent)).toBe(mode);
  });

  it("marks the page root with the engine's way, and reads it back", () => {
    const root = document.createElement("div");
    for (const [agent, mode] of [
      [CHROMIUM, "skip"],
      [WEBKITGTK, "stand-ins"],
      [FIREFOX, "keep"],
    ] as const) {
      markOffscreenBlocks(root, agent);
      expect(root.dataset.offscreenBlocks).toBe(mode === "keep" ? undefined : mode);
      expect(offscreenBlocks(root)).toBe(mode);
    }
  });
});

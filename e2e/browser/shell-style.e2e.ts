// The style sheet's promises, measured in real Chromium on the built page.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startBrowser, type BrowserHarness } from "../support/browser";

let h: BrowserHarness;
beforeAll(async () => {
  h = await startBrowser({ dist: process.env.LUMORA_DIST });
});
afterEach(() => h.closePages());
afterAll(() => h.stop());

function session(tabs: object[], theme = "light"): string {
  const record = JSON.stringify({ version: 1, theme, activeIndex: 0, tabs });
  return `localStorage.setItem("ondel.session.v1", ${JSON.stringify(record)});`;
}
const tab = (id: string, path: string | null, markdown: string, mode = "rich") => ({
  id,
  path,
  markdown,
  savedMarkdown: markdown,
  mode,
});
const colours = (page: Page) =>
  page.evaluate(() =>
    [".app", ".stage", ".statusbar", ".tab[aria-selected=true]"].map((s) => {
      const style = getComputedStyle(document.querySelector(s)!);
      return [style.backgroundColor, style.color];
    }),
  );

describe("style sheet", () => {
  it("an empty paragraph is as high as a line of text, and the theme recolours everything", async () => {
    const page = await h.openApp({
      initScript: session([tab("a", null, "alpha\n\n\n\nbeta\n")]),
      waitFor: ".ProseMirror p",
    });
    const heights = await page.evaluate(() =>
      [...document.querySelectorAll(".ProseMirror > p")].map((p) => [p.textContent, p.getBoundingClientRect().height]),
    );
    const [text, empty] = [heights.find(([t]) => t === "alpha")![1], heights.find(([t]) => t === "")![1]];
    expect(empty).toBe(text);

    const light = await colours(page);
    expect(light[1][0]).toBe("rgb(247, 248, 246)"); // --paper
    await page.getByTestId("theme-button").click(); // light is followed by dark
    await page.waitForFunction(() => document.documentElement.dataset.theme === "dark");
    const dark = await colours(page);
    expect(dark[0]).toEqual(["rgb(16, 20, 18)", "rgb(231, 238, 233)"]); // --tray, --ink
    expect(dark[1][0]).toBe("rgb(27, 33, 30)");
    const kit = await page.evaluate(() => getComputedStyle(document.querySelector(".milkdown")!).color);
    expect(kit).toBe("rgb(231, 238, 233)");
  });

  it("keeps the tool bar and status bar full width beside the folder pane", async () => {
    const page = await h.openApp({ initScript: session([tab("a", null, "x", "source")]), waitFor: ".tab" });
    await page.getByTestId("files-button").click();
    await page.locator(".app[data-files=open] .file-pane").waitFor();
    const boxes = await page.evaluate(() =>
      Object.fromEntries(
        [".toolbar", ".statusbar", ".file-pane", ".tabstrip", ".stage"].map((s) => {
          const r = document.querySelector(s)!.getBoundingClientRect();
          return [s, [Math.round(r.left), Math.round(r.width)]];
        }),
      ),
    );
    expect(boxes[".toolbar"]).toEqual([0, 1280]);
    expect(boxes[".statusbar"]).toEqual([0, 1280]);
    expect(boxes[".file-pane"]).toEqual([0, 260]);
    expect(boxes[".tabstrip"]).toEqual([260, 1020]);
    expect(boxes[".stage"]).toEqual([260, 1020]);
  });

  it("cuts a long tab title within 220px and scrolls many tabs sideways", async () => {
    const many = Array.from({ length: 14 }, (_, i) => tab(`t${i}`, `/notes/${"long title ".repeat(i === 0 ? 8 : 1)}${i}.md`, "x", "source"));
    const page = await h.openApp({ initScript: session(many), waitFor: ".tab" });
    const first = await page.locator(".tab").first().evaluate((el) => {
      const title = el.querySelector(".tab-title")!;
      return {
        width: el.getBoundingClientRect().width,
        ellipsis: getComputedStyle(title).textOverflow,
        cut: title.scrollWidth > title.clientWidth,
      };
    });
    expect(first.width).toBeLessThanOrEqual(220);
    expect(first).toMatchObject({ ellipsis: "ellipsis", cut: true });
    const strip = await page.getByTestId("tabstrip").evaluate((el) => [el.scrollWidth > el.clientWidth, getComputedStyle(el).overflowX]);
    expect(strip).toEqual([true, "auto"]);
  });

  it("switches transitions off when reduced motion is asked for", async () => {
    const page = await h.openApp({
      initScript: session([tab("a", null, "x", "source")]),
      context: { reducedMotion: "reduce" },
      waitFor: ".tab",
    });
    const durations = await page.evaluate(() =>
      [...document.querySelectorAll("*")].map((el) => getComputedStyle(el).transitionDuration).filter((d) => d !== "0s"),
    );
    expect(durations).toEqual([]);
  });
});

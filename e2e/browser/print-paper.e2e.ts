// What reaches paper: Chromium's own PDF of the built page, with the page's CSS
// page size preferred, checked with poppler-utils.
import path from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startBrowser, type BrowserHarness } from "../support/browser";
import { arrivedScript, longDocument, readPaper } from "../support/longDocument";
import { MM, openDialog, pageText, readPdf, RECORD_PRINT, renderPage, seedSession, tempDir, type PdfFacts } from "./printSupport";

let h: BrowserHarness;
let tmp: ReturnType<typeof tempDir>;
beforeAll(async () => {
  h = await startBrowser();
  tmp = tempDir();
});
afterEach(() => h.closePages());
afterAll(async () => {
  await h.stop();
  tmp.remove();
});

// Keep the rendered first pages for a look: LUMORA_PRINT_LOOK=/some/folder.
const LOOK = process.env.LUMORA_PRINT_LOOK;

async function openApp(markdown: string, theme: "light" | "dark"): Promise<Page> {
  const page = await h.openApp({ initScript: seedSession([{ markdown }], theme) + RECORD_PRINT });
  await page.waitForSelector(".ProseMirror");
  return page;
}

async function printToPdf(page: Page, name: string): Promise<string> {
  const file = path.join(tmp.dir, `${name}.pdf`);
  await page.pdf({ path: file, preferCSSPageSize: true });
  return file;
}

/** The "n / N" stamp of a page: its words below the bottom margin's edge. */
function footer(facts: PdfFacts, page: number, marginPt: number) {
  const height = facts.sizes[page - 1].height;
  const words = facts.words.filter((word) => word.page === page && word.yMin > height - marginPt);
  return {
    text: words.map((word) => word.text).join(" "),
    xMax: Math.max(...words.map((word) => word.xMax)),
  };
}

function body(facts: PdfFacts, page: number, marginPt: number) {
  const height = facts.sizes[page - 1].height;
  return facts.words.filter((word) => word.page === page && word.yMax < height - marginPt);
}

const CHROME_WORDS = ["Untitled", "Formatted", "Margin", "Width", "Printer", "Cancel", "Layout", "Collate", "Page break", "Open folder", "saved"];

describe("the printed document", () => {
  it("prints a dark-theme document light, on the chosen paper, margin and orientation, numbered n / N", async () => {
    const doc = [
      "# Dark notes",
      "",
      "Ink on paper.",
      "",
      "```js",
      "const answer = 42;",
      "```",
      "",
      "\\pagebreak",
      "",
      "## Second sheet",
      "",
      "More words.",
      "",
      "<!-- pagebreak -->",
      "",
      "Third sheet.",
      "",
    ].join("\n");
    const page = await openApp(doc, "dark");
    await openDialog(page);
    await page.getByTestId("print-paper").selectOption("a4");
    await page.getByTestId("print-orientation-landscape").click();
    await page.getByTestId("print-margin").focus();
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    expect(await page.getByTestId("print-margin").inputValue()).toBe("20");
    await page.getByTestId("print-confirm").click();
    await page.getByTestId("print-dialog").waitFor({ state: "detached" });
    expect(await page.evaluate(() => (window as unknown as { __printCalls: unknown[] }).__printCalls)).toHaveLength(1);

    const file = await printToPdf(page, "dark-a4-landscape");
    const facts = readPdf(file);
    const margin = 20 * MM;
    expect(facts.pages).toBe(3);
    for (const size of facts.sizes) {
      expect(size.width).toBeCloseTo(297 * MM, 0);
      expect(size.height).toBeCloseTo(210 * MM, 0);
    }
    for (const n of [1, 2, 3]) {
      const stamp = footer(facts, n, margin);
      expect(stamp.text).toBe(`${n} / 3`);
      expect(stamp.xMax).toBeGreaterThan(facts.sizes[0].width - margin - 4);
      expect(stamp.xMax).toBeLessThanOrEqual(facts.sizes[0].width - margin + 1);
    }
    expect(pageText(facts, 1)).toContain("Dark notes Ink on paper.");
    expect(pageText(facts, 1)).toContain("const answer = 42;");
    expect(pageText(facts, 2)).toMatch(/^Second sheet More words\./);
    expect(pageText(facts, 3)).toMatch(/^Third sheet\./);

    const first = body(facts, 1, margin);
    const left = Math.min(...first.map((word) => word.xMin));
    const top = Math.min(...first.map((word) => word.yMin));
    expect(left).toBeGreaterThan(margin - 1);
    expect(left).toBeLessThan(margin + 1.5);
    expect(top).toBeGreaterThan(margin - 3);
    expect(top).toBeLessThan(margin + 12);

    // Pixels at 2 per point: white page, the ink colour in the heading, code on its pale ground.
    const raster = renderPage(file, 1, 144, LOOK && path.join(LOOK, "printed-dark-a4-landscape"));
    expect(raster.at(4, 4)).toEqual([255, 255, 255]);
    expect(raster.at(raster.width / 2, raster.height / 2)).toEqual([255, 255, 255]);
    const heading = first.filter((word) => word.text === "Dark" || word.text === "notes");
    const headingColours = raster.colours(
      heading[0].xMin * 2,
      heading[0].yMin * 2,
      heading[1].xMax * 2,
      heading[1].yMax * 2,
    );
    expect(headingColours.get("26,36,32") ?? 0).toBeGreaterThan(40);
    const code = first.find((word) => word.text === "42;")!;
    expect(raster.at((code.xMax + 40) * 2, ((code.yMin + code.yMax) / 2) * 2)).toEqual([244, 246, 245]);
    // No syntax colours: every pixel of the code line is a blend of the ink and the pale ground.
    const keyword = first.find((word) => word.text === "const")!;
    for (const [colour] of raster.colours(keyword.xMin * 2, keyword.yMin * 2, code.xMax * 2, code.yMax * 2)) {
      const [r, g, b] = colour.split(",").map(Number);
      expect(Math.max(Math.abs(r - g), Math.abs(g - b), Math.abs(r - b)), colour).toBeLessThanOrEqual(13);
    }
  });

  it("leaves the chrome, the pane and an open dialog off paper, and a leading page break makes no blank page", async () => {
    const doc = "\\pagebreak\n\nOpening words.\n\n\\pagebreak\n\nClosing words.\n";
    const page = await openApp(doc, "light");
    await page.getByTestId("files-button").click();
    await page.locator(".file-pane").waitFor();
    // The status bar's margin slider: the page rule follows it at once.
    await page.getByTestId("margin-slider").focus();
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    expect(await page.locator("#print-layout").textContent()).toContain("margin: 12mm;");

    await openDialog(page);
    await page.getByTestId("print-paper").selectOption("legal");
    await page.getByTestId("print-confirm").click();
    await page.getByTestId("print-dialog").waitFor({ state: "detached" });
    // A second opening stays on screen while the page is printed.
    await openDialog(page);

    const file = await printToPdf(page, "light-legal");
    const facts = readPdf(file);
    const margin = 12 * MM;
    expect(facts.pages).toBe(2);
    expect(facts.sizes[0]).toEqual({ width: 612, height: 1008 });
    expect(pageText(facts, 1)).toBe("Opening words. 1 / 2");
    expect(pageText(facts, 2)).toBe("Closing words. 2 / 2");
    const all = facts.words.map((word) => word.text).join(" ");
    for (const word of CHROME_WORDS) expect(all).not.toContain(word);
    const opening = body(facts, 1, margin)[0];
    expect(opening.xMin).toBeGreaterThan(margin - 1);
    expect(opening.xMin).toBeLessThan(margin + 1.5);
    renderPage(file, 1, 72, LOOK && path.join(LOOK, "printed-light-legal"));
  });

  it("prints a long document whole when Print is pressed while its pieces are still arriving", async () => {
    const { markdown, marks } = longDocument();
    // The browser's print is called only once the last piece is in.
    const recordArrival = `window.print = () => { window.__arrivedAtPrint = ${arrivedScript(marks)}; };`;
    const page = await h.openApp({ initScript: seedSession([{ markdown }]) + recordArrival });
    await page.waitForSelector(".ProseMirror");
    await openDialog(page);
    expect(await page.evaluate(`!${arrivedScript(marks)}`)).toBe(true);
    await page.getByTestId("print-confirm").click();
    await page.getByTestId("print-dialog").waitFor({ state: "detached", timeout: 120_000 });
    expect(await page.evaluate("window.__arrivedAtPrint")).toBe(true);
    expect(readPaper(await printToPdf(page, "long"), marks)).toEqual({ missing: [], blankPages: 0 });
  }, 240_000);
});

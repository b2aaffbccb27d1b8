// What reaches paper when a user prints from the real window through the dialog, into the
// private CUPS server that scripts/test.sh starts (CUPS_SERVER, LUMORA_CUPS_OUT). The queues
// Lumora_Office and Lumora_PDF hold A4 (their IPP media-default is iso_a4_210x297mm),
// Lumora_Letter holds US Letter. Every job's PDF is read back with poppler-utils.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { DesktopApp } from "../support/desktop";
import { MM, readPdf, type PdfFacts, type PdfWord } from "../browser/printSupport";
import { chooseAndPrint, haveCups, jobs, mixedDocument, nextJob, openDialog, openWindow } from "../support/printDesktop";

/** Prints through the dialog and waits for the job's PDF and the host's report. */
async function printJob(app: DesktopApp, fields: Record<string, string | number>): Promise<PdfFacts & { file: string }> {
  const reports = await app.evaluate<number>("return window.__finished.length");
  const before = jobs();
  await openDialog(app);
  await chooseAndPrint(app, fields);
  await app.waitFor(`return window.__finished.length > ${reports}`, 120_000);
  expect(await app.evaluate(`return window.__finished[${reports}]`)).toEqual({ ok: true });
  const file = await nextJob(before);
  return { ...readPdf(file), file };
}

function word(facts: PdfFacts, text: string): PdfWord {
  const found = facts.words.find((w) => w.text === text);
  if (!found) throw new Error(`no word ${text} on paper`);
  return found;
}

const height = (w: PdfWord) => w.yMax - w.yMin;

describe.skipIf(!haveCups)("paper from the dialog", () => {
  let app: DesktopApp;

  beforeAll(async () => {
    app = await openWindow(mixedDocument(), { theme: "dark" });
  });

  afterAll(async () => {
    await app?.dispose();
  });

  it("lays \"Printer default\" out on the printer's own paper: A4 on an A4 queue, Letter on a Letter queue", async () => {
    for (const [queue, width, height] of [
      ["Lumora_Office", 595.3, 841.9],
      ["Lumora_Letter", 612, 792],
    ] as const) {
      const facts = await printJob(app, { "print-printer": queue });
      for (const size of facts.sizes) {
        expect(size.width, queue).toBeCloseTo(width, 0);
        expect(size.height, queue).toBeCloseTo(height, 0);
      }
      // Laid out on that paper, not fitted onto it: the 16 mm margin holds, and so does the number's place.
      const title = word(facts, "Paper");
      expect(title.xMin, queue).toBeCloseTo(16 * MM, 0);
      expect(title.yMin, queue).toBeGreaterThan(16 * MM - 2);
      expect(title.yMin, queue).toBeLessThan(16 * MM + 8);
      const number = facts.words.filter((w) => w.page === 1 && w.yMin > height - 16 * MM);
      expect(number.map((w) => w.text).join(" "), queue).toBe(`1 / ${facts.pages}`);
      expect(Math.max(...number.map((w) => w.xMax)), queue).toBeCloseTo(width - 16 * MM, 0);
    }
  });

  it("scales type by the chosen factor, and the same options give the same paper whatever was printed before", async () => {
    const first = await printJob(app, { "print-printer": "Lumora_Office", "print-paper": "a4" });
    // A click in the table's last column, as a user does while reading: the table's editing
    // handles are placed by the pointer, at the far right of the table on screen.
    const cell = await app.evaluate<number[]>(`
      const cell = document.querySelector(".milkdown-table-block th:last-child");
      cell.scrollIntoView({ block: "center" });
      const box = cell.getBoundingClientRect();
      return [box.left + box.width / 2, box.top + box.height / 2];`);
    await app.click(Math.round(cell[0]), Math.round(cell[1]));
    await app.waitFor(`return [...document.querySelectorAll(".milkdown-table-block .cell-handle")].some((h) => h.style.left !== "")`);
    const larger = await printJob(app, { "print-printer": "Lumora_Office", "print-paper": "a4", "print-scale": 150 });
    const again = await printJob(app, { "print-printer": "Lumora_Office", "print-paper": "a4" });
    const base = height(word(first, "Paper"));
    const figures = [first, larger, again].map((facts) => [height(word(facts, "Paper")), facts.pages]);
    expect(figures[1][0] / base, JSON.stringify(figures)).toBeCloseTo(1.5, 1);
    expect(figures[2], JSON.stringify(figures)).toEqual(figures[0]);
    expect(first.pages).toBeGreaterThanOrEqual(5);
    // A range of pages keeps the whole document's numbers.
    const range = await printJob(app, { "print-printer": "Lumora_Office", "print-paper": "a4", pages: "2-3,5" });
    const stamps = range.words.filter((w) => w.yMin > range.sizes[0].height - 16 * MM).map((w) => w.text);
    expect(stamps.join(" ")).toBe(`2 / ${first.pages} 3 / ${first.pages} 5 / ${first.pages}`);
  });

  it("keeps type at the chosen size when a line is wider than the page: long code and words wrap onto the next line", async () => {
    const token = "abcdefghij".repeat(20);
    const line = `const wide = "${"k".repeat(260)}";`;
    const plain = "# Paper title\n\nA plain paragraph.\n";
    // The code block is on the first screen, so the editor has built its code view.
    const wide = ["# Paper title", "```js\n" + line + "\n```", `Inline code: \`${token}\` ends here.`, "A plain paragraph.", ""].join("\n\n");
    const printed: Array<{ sizes: number[]; text: string }> = [];
    for (const markdown of [plain, wide]) {
      const window = await openWindow(markdown);
      try {
        if (markdown === wide) await window.waitFor("return !!document.querySelector('.milkdown-code-block .cm-content')", 30_000);
        const sizes: number[] = [];
        let text = "";
        for (const scale of [100, 150]) {
          const facts = await printJob(window, { "print-printer": "Lumora_Office", "print-paper": "a4", "print-scale": scale });
          sizes.push(height(word(facts, "Paper")));
          text = execFileSync("pdftotext", ["-raw", facts.file, "-"], { encoding: "utf8" }).replace(/\s+/g, "");
        }
        printed.push({ sizes, text });
      } finally {
        await window.dispose();
      }
    }
    expect(printed[1].sizes[0]).toBeCloseTo(printed[0].sizes[0], 1);
    expect(printed[1].sizes[1]).toBeCloseTo(printed[0].sizes[1], 1);
    expect(printed[1].text).toContain(token);
    expect(printed[1].text).toContain(line.replace(/\s+/g, ""));
  });

  it("draws the whole image on paper in its proportions, not cut to the height the screen's wider column gave it", async () => {
    const folder = mkdtempSync(path.join(tmpdir(), "lumora-image-"));
    try {
      const image = path.join(folder, "wide.png");
      execFileSync("convert", ["-size", "1600x400", "xc:#ff0000", image]);
      const window = await openWindow(`# Paper title\n\n![](${image})\n\nA plain paragraph.\n`);
      try {
        await window.waitFor("const img = document.querySelector('.milkdown-image-block img'); return !!img && img.complete && img.naturalWidth > 0", 30_000);
        const facts = await printJob(window, { "print-printer": "Lumora_Office", "print-paper": "a4" });
        const page = path.join(folder, "page");
        execFileSync("pdftoppm", ["-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", facts.file, page]);
        // The red drawn on the page, as width x height in points.
        const box = execFileSync("convert", [`${page}.png`, "-fuzz", "25%", "-fill", "white", "+opaque", "#ff0000", "-trim", "-format", "%w %h", "info:"], {
          encoding: "utf8",
        });
        const [width, height] = box.trim().split(" ").map(Number);
        expect(width / height, box).toBeCloseTo(4, 0);
        expect(width, box).toBeGreaterThan(178 * MM - 4);
      } finally {
        await window.dispose();
      }
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

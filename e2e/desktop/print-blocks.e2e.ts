// How blocks fall on paper when a user prints from the real window (the private CUPS server of
// scripts/test.sh captures each job's PDF): headings stay with what follows them, formulas
// print as their drawing alone, narrow table columns keep their words, and nothing of editing
// (a selected cell) reaches paper. Each case prints at 100% and 150%.
import { execFileSync } from "node:child_process";
import { afterAll, describe, expect, it } from "vitest";
import type { DesktopApp } from "../support/desktop";
import { MM, readPdf, renderPage, type PdfFacts, type PdfWord } from "../browser/printSupport";
import { chooseAndPrint, haveCups, jobs, nextJob, openDialog, openWindow } from "../support/printDesktop";

async function printJob(app: DesktopApp, scale: number): Promise<PdfFacts & { file: string }> {
  const reports = await app.evaluate<number>("return window.__finished.length");
  const before = jobs();
  await openDialog(app);
  await chooseAndPrint(app, { "print-printer": "Lumora_Office", "print-paper": "a4", "print-scale": scale });
  await app.waitFor(`return window.__finished.length > ${reports}`, 300_000);
  expect(await app.evaluate(`return window.__finished[${reports}]`)).toEqual({ ok: true });
  const file = await nextJob(before);
  return { ...readPdf(file), file };
}

const A4_WIDTH = 595.3;
const MARGIN = 16 * MM;

/** Pixels of the accent colour (#1d6a52, with its blends into white) on a page at 72 dpi. */
function accentPixels(file: string, page: number): number {
  let count = 0;
  for (const [colour, n] of renderPage(file, page, 72).colours(0, 0, 10_000, 10_000)) {
    const [r, g, b] = colour.split(",").map(Number);
    if (g - r > 40 && g > b) count += n;
  }
  return count;
}

/** The body's words after the first word `from` and before the next word `to` (page numbers left out). */
function wordsBetween(facts: PdfFacts, from: string, to: string): PdfWord[] {
  const start = facts.words.findIndex((w) => w.text === from);
  const end = facts.words.findIndex((w, i) => i > start && w.text === to);
  return facts.words.slice(start + 1, end).filter((w) => w.yMin < facts.sizes[w.page - 1].height - MARGIN);
}

/** The words of the body (not the page number in the bottom margin), page by page. */
function bodyLines(facts: PdfFacts): PdfWord[][][] {
  return Array.from({ length: facts.pages }, (_, i) => {
    const words = facts.words.filter((w) => w.page === i + 1 && w.yMin < facts.sizes[i].height - MARGIN);
    const lines: PdfWord[][] = [];
    for (const word of words) {
      const line = lines.find((l) => Math.abs(l[0].yMin - word.yMin) < 3);
      if (line) line.push(word);
      else lines.push([word]);
    }
    return lines.sort((a, b) => a[0].yMin - b[0].yMin);
  });
}

// Sections of uneven length under headings of every level, some opening on a table or a code
// block that may not be split, so that many headings come close to the foot of a page.
function headingsDocument(): string {
  const parts: string[] = [];
  const words = "the reader goes on through a plain sentence about paper and margins";
  for (let n = 1; n <= 60; n += 1) {
    const level = n % 11 === 1 ? 1 : 2 + (n % 3);
    parts.push(`${"#".repeat(level)} Head-${n} of level ${level}`);
    if (n % 5 === 0) {
      parts.push(["| Name | Value |", "| --- | --- |", ...Array.from({ length: 6 }, (_, r) => `| row ${r} of ${n} | ${words} |`)].join("\n"));
    } else if (n % 7 === 0) {
      parts.push("```\n" + Array.from({ length: 8 }, (_, r) => `line ${r} of block ${n}`).join("\n") + "\n```");
    }
    for (let p = 0; p < 1 + ((n * 7) % 4); p += 1) parts.push(`Text ${n}.${p}: ${`${words} `.repeat(2 + ((n + p) % 5))}.`);
  }
  return parts.join("\n\n") + "\n";
}

describe.skipIf(!haveCups)("blocks on paper", () => {
  let app: DesktopApp;

  afterAll(async () => {
    await app?.dispose();
  });

  it("never ends a page with a heading whose text follows on the next page", async () => {
    app = await openWindow(headingsDocument());
    for (const scale of [100, 150]) {
      const facts = await printJob(app, scale);
      const pages = bodyLines(facts);
      const stranded = pages
        .slice(0, -1)
        .map((lines) => lines[lines.length - 1]?.map((w) => w.text).join(" ") ?? "")
        .filter((line) => /Head-\d+/.test(line));
      console.log(`headings at the foot of a page at ${scale}%: ${stranded.length} of ${facts.pages} pages`);
      expect(stranded, `${scale}%`).toEqual([]);
      // Every heading is on paper once.
      expect(facts.words.filter((w) => /^Head-\d+$/.test(w.text)).length, `${scale}%`).toBe(60);
    }
    await app.dispose();
  }, 600_000);

  it("prints a formula as its drawing alone, made smaller where it is wider than the column", async () => {
    const wide = Array.from({ length: 48 }, (_, i) => `a_{${i + 1}}`).join(" + ");
    app = await openWindow(["# Formulas", "$$\n\\frac{n(n+1)}{2} = \\sum_{k=1}^{n} k\n$$", "Between", `$$\n${wide}\n$$`, "After", ""].join("\n\n"));
    for (const scale of [100, 150]) {
      const facts = await printJob(app, scale);
      const drawn = [...wordsBetween(facts, "Formulas", "Between"), ...wordsBetween(facts, "Between", "After")];
      const text = drawn.map((w) => w.text).join(" ");
      expect(text, `${scale}%`).not.toMatch(/\\|frac|sum_|preview/i);
      // The drawing is there, the last term of the wide formula included, inside the margin.
      expect(text, `${scale}%`).toContain("48");
      expect(Math.max(...drawn.map((w) => w.xMax)), `${scale}%`).toBeLessThanOrEqual(A4_WIDTH - MARGIN + 1);
    }
    await app.dispose();
  }, 600_000);

  it("prints a table the same whatever is selected in it: a cell's paragraph as a node, or cells", async () => {
    app = await openWindow(["# Cells", "| Name | Value |\n| --- | --- |\n| alpha | bravo |\n| charlie | delta |", "After the table.", ""].join("\n\n"));
    const cell = (n: number) =>
      app.evaluate<number[]>(`
        const r = document.querySelectorAll(".milkdown-table-block table:not(.drag-preview table) td")[${n}].getBoundingClientRect();
        return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`);
    const xdo = (...args: string[]) => execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: app.display } });
    const clickWith = async (key: string, [x, y]: number[]) => {
      await app.move(x, y);
      xdo("keydown", key);
      xdo("click", "1");
      xdo("keyup", key);
    };
    const drag = async (from: number[], to: number[]) => {
      await app.move(from[0], from[1]);
      xdo("mousedown", "1");
      for (let step = 1; step <= 4; step += 1) {
        await app.move(Math.round(from[0] + ((to[0] - from[0]) * step) / 4), Math.round(from[1] + ((to[1] - from[1]) * step) / 4));
      }
      xdo("mouseup", "1");
    };
    const unselected: string[] = [];
    for (const scale of [100, 150]) unselected.push((await printJob(app, scale)).file);
    const selections: Array<[string, () => Promise<void>, string]> = [
      // A click with Ctrl held selects the cell's paragraph as a node.
      ["a node", async () => clickWith("ctrl", await cell(0)), ".milkdown-table-block .ProseMirror-selectednode"],
      // A drag from one cell into another selects the cells between.
      ["cells", async () => drag(await cell(0), await cell(3)), ".milkdown-table-block .selectedCell"],
    ];
    for (const [name, select, shows] of selections) {
      await select();
      await app.waitFor(`return !!document.querySelector(${JSON.stringify(shows)})`);
      for (const [i, scale] of [100, 150].entries()) {
        const facts = await printJob(app, scale);
        const [before, after] = [renderPage(unselected[i], 1, 72), renderPage(facts.file, 1, 72)];
        let changed = 0;
        for (let y = 0; y < after.height; y += 1) {
          for (let x = 0; x < after.width; x += 1) {
            if (after.at(x, y).some((v, c) => Math.abs(v - before.at(x, y)[c]) > 24)) changed += 1;
          }
        }
        console.log(`${name} selected, at ${scale}%: accent pixels on page 1 ${accentPixels(facts.file, 1)}, pixels unlike the unselected print ${changed}`);
        expect(changed, `${name} at ${scale}%`).toBe(0);
      }
    }
    await app.dispose();
  }, 600_000);

  it("keeps words whole in narrow table columns, breaking only words wider than a column can be", async () => {
    const table = (columns: number, long = "") =>
      [
        `| ${Array.from({ length: columns }, (_, i) => `Column ${i + 1}`).join(" | ")} |`,
        `|${" --- |".repeat(columns)}`,
        ...Array.from({ length: 3 }, (_, r) => `| ${Array.from({ length: columns }, (_, c) => (r === 2 && c === 0 ? long : `value ${r}${c}`)).join(" | ")} |`),
      ].join("\n");
    const token = "z".repeat(90);
    app = await openWindow(["# Tables", table(8), "Between", table(12, token), "After", ""].join("\n\n"));
    const whole = (text: string) => ["Column", "value"].includes(text) || /^\d+$/.test(text) || /^z+$/.test(text);
    for (const scale of [100, 150]) {
      const facts = await printJob(app, scale);
      const [eight, twelve] = [wordsBetween(facts, "Tables", "Between"), wordsBetween(facts, "Between", "After")];
      const pieces = [eight, twelve].map((words) => words.map((w) => w.text).filter((text) => !whole(text)));
      console.log(`pieces of broken words at ${scale}%: 8 columns ${JSON.stringify(pieces[0])}, 12 columns ${JSON.stringify(pieces[1])}`);
      // Where the table has room for every word, none breaks; where it has not, a word breaks
      // into as few pieces as its column allows (two at 100%, three at 150%), never letter by
      // letter, and the short words stay whole at 100%.
      const heads = (list: string[]) => list.filter((text) => /^[CVv]/.test(text)).length;
      for (const list of pieces) expect(list.length, `${scale}%: ${list.join(" ")}`).toBeLessThanOrEqual(heads(list) * (scale === 100 ? 2 : 3));
      if (scale === 100) {
        expect(pieces[0], "8 columns at 100%").toEqual([]);
        expect(twelve.filter((w) => w.text === "value").length, "12 columns at 100%").toBe(35);
      }
      // The word too long for any column breaks, and nothing goes past the margin.
      expect(twelve.filter((w) => /^z+$/.test(w.text)).map((w) => w.text).join(""), `${scale}%`).toBe(token);
      expect(Math.max(...facts.words.map((w) => w.xMax)), `${scale}%`).toBeLessThanOrEqual(A4_WIDTH - MARGIN + 1);
    }
    await app.dispose();
  }, 600_000);
});

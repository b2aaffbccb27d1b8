// Shared by the print end-to-end files: a seeded session, the PDF tools of
// poppler-utils and pixel reads of a rendered page.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import type { Page } from "playwright-core";

export interface SeedTab {
  markdown: string;
  mode?: "rich" | "source";
}

/** An init script that stores a session with these tabs (first active) and theme. */
export function seedSession(tabs: SeedTab[], theme: "light" | "dark" | "system" = "light", extra = ""): string {
  const record = {
    version: 1,
    theme,
    activeIndex: 0,
    tabs: tabs.map((tab, index) => ({
      id: `tab-${index}`,
      path: null,
      markdown: tab.markdown,
      savedMarkdown: tab.markdown,
      mode: tab.mode ?? "rich",
    })),
  };
  return `localStorage.setItem("ondel.session.v1", ${JSON.stringify(JSON.stringify(record))});${extra}`;
}

/** Replaces the browser's print with a recorder of what the page looked like when it was called. */
export const RECORD_PRINT = `
  window.__printCalls = [];
  window.print = () => {
    window.__printCalls.push({
      layout: document.getElementById("print-layout")?.textContent ?? null,
    });
  };
`;

export async function openDialog(page: Page): Promise<void> {
  await page.keyboard.press("Control+p");
  await page.getByTestId("print-dialog").waitFor();
}

export function tempDir(): { dir: string; remove: () => void } {
  const dir = mkdtempSync(path.join(tmpdir(), "lumora-print-"));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

export interface PdfWord {
  page: number;
  text: string;
  xMin: number;
  yMin: number;
  xMax: number;
  yMax: number;
}

export interface PdfFacts {
  pages: number;
  /** Points, per page, as the page's content stands (the media box, before any turn). */
  sizes: { width: number; height: number }[];
  /** Per page: the sheet's turn in degrees (a printer's landscape page lies across its sheet). */
  rotations: number[];
  /** Every word in its page's content frame, in reading order. */
  words: PdfWord[];
}

/** Maps a word from the displayed sheet into the frame of the page's content. */
function unturn(word: PdfWord, rotation: number, shown: { width: number; height: number }): PdfWord {
  if (rotation === 270) {
    return { ...word, xMin: shown.height - word.yMax, xMax: shown.height - word.yMin, yMin: word.xMin, yMax: word.xMax };
  }
  if (rotation === 90) {
    return { ...word, xMin: word.yMin, xMax: word.yMax, yMin: shown.width - word.xMax, yMax: shown.width - word.xMin };
  }
  return word;
}

export function readPdf(file: string): PdfFacts {
  const info = execFileSync("pdfinfo", ["-l", "999", file], { encoding: "utf8" });
  const pages = Number(/^Pages:\s+(\d+)/m.exec(info)![1]);
  const media = [...info.matchAll(/^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/gm)].map((m) => ({
    width: Number(m[1]),
    height: Number(m[2]),
  }));
  const rotations = [...info.matchAll(/^Page\s+\d+ rot:\s+(\d+)/gm)].map((m) => Number(m[1]) % 360);
  const turned = (i: number) => rotations[i] === 90 || rotations[i] === 270;
  // What a viewer shows: the media box turned by the page's rotation.
  const shown = media.map((size, i) => (turned(i) ? { width: size.height, height: size.width } : size));
  const sizes = media;
  const bbox = execFileSync("pdftotext", ["-bbox", file, "-"], { encoding: "utf8" });
  const words: PdfWord[] = [];
  let pageNumber = 0;
  for (const line of bbox.split("\n")) {
    if (line.includes("<page ")) pageNumber += 1;
    const m = /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*)<\/word>/.exec(line);
    if (m) {
      const word: PdfWord = {
        page: pageNumber,
        xMin: Number(m[1]),
        yMin: Number(m[2]),
        xMax: Number(m[3]),
        yMax: Number(m[4]),
        text: m[5].replace(/&amp;/g, "&").replace(/&lt;/g, "<").replace(/&gt;/g, ">"),
      };
      words.push(unturn(word, rotations[pageNumber - 1] ?? 0, shown[pageNumber - 1]));
    }
  }
  // Reading order: by page, then line (tops within 3 pt), then left to right.
  words.sort((a, b) => a.page - b.page || (Math.abs(a.yMin - b.yMin) < 3 ? a.xMin - b.xMin : a.yMin - b.yMin));
  return { pages, sizes, rotations, words };
}

/** The words of one page, in reading order, as one line. */
export function pageText(facts: PdfFacts, page: number): string {
  return facts.words
    .filter((word) => word.page === page)
    .map((word) => word.text)
    .join(" ");
}

export interface Raster {
  width: number;
  height: number;
  /** [r, g, b] at a pixel. */
  at(x: number, y: number): [number, number, number];
  /** Every distinct colour with its pixel count inside a box. */
  colours(x0: number, y0: number, x1: number, y1: number): Map<string, number>;
}

/** Renders one page at `dpi` (72 makes one pixel one point) with pdftoppm. */
export function renderPage(file: string, page: number, dpi: number, keepPng?: string): Raster {
  const base = `${file}-p${page}`;
  execFileSync("pdftoppm", ["-r", String(dpi), "-f", String(page), "-l", String(page), "-singlefile", file, base]);
  if (keepPng) {
    execFileSync("pdftoppm", ["-r", String(dpi), "-f", String(page), "-l", String(page), "-singlefile", "-png", file, keepPng]);
  }
  const data = readFileSync(`${base}.ppm`);
  // P6 header: magic, width, height, maximum, each separated by white space.
  const header = /^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(data.subarray(0, 64).toString("latin1"))!;
  const width = Number(header[1]);
  const height = Number(header[2]);
  const offset = header[0].length;
  const at = (x: number, y: number): [number, number, number] => {
    const i = offset + (Math.round(y) * width + Math.round(x)) * 3;
    return [data[i], data[i + 1], data[i + 2]];
  };
  return {
    width,
    height,
    at,
    colours(x0, y0, x1, y1) {
      const counts = new Map<string, number>();
      for (let y = Math.max(0, Math.floor(y0)); y < Math.min(height, y1); y += 1) {
        for (let x = Math.max(0, Math.floor(x0)); x < Math.min(width, x1); x += 1) {
          const key = at(x, y).join(",");
          counts.set(key, (counts.get(key) ?? 0) + 1);
        }
      }
      return counts;
    },
  };
}


export const MM = 72 / 25.4;

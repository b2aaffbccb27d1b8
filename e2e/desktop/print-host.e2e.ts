// Printing through the real window and the private CUPS server that scripts/test.sh starts
// (CUPS_SERVER, LUMORA_CUPS_OUT). The page here is the app's own, with test content and a
// page rule of its own put in by script; each job's PDF is read back with poppler-utils.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";

const out = process.env.LUMORA_CUPS_OUT ?? "";
const haveCups = Boolean(out && process.env.CUPS_SERVER);

const pageRule = (paper: string, margin: number) =>
  `@media print{@page{size:${paper};margin:${margin}mm;background:#ffffff;` +
  `@top-left{content:none}@top-center{content:none}@top-right{content:none}` +
  `@bottom-left{content:none}@bottom-center{content:none}` +
  `@bottom-right{content:counter(page) " / " counter(pages);font-family:"Segoe UI",sans-serif;font-size:9pt;color:#3d4a44}}}`;

const MM = 72 / 25.4;

interface Printed {
  answer: unknown;
  events: string[];
  pdf?: string;
  options?: string;
}

interface Word {
  text: string;
  xMin: number;
  yMin: number;
  xMax: number;
  yMax: number;
}

function words(pdf: string, page: number): Word[] {
  const xml = execFileSync("pdftotext", ["-bbox", "-f", String(page), "-l", String(page), pdf, "-"], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
  });
  return [...xml.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)].map(
    (m) => ({ xMin: +m[1], yMin: +m[2], xMax: +m[3], yMax: +m[4], text: m[5] }),
  );
}

function info(pdf: string) {
  const text = execFileSync("pdfinfo", [pdf], { encoding: "utf8" });
  const size = /Page size:\s+([\d.]+) x ([\d.]+)/.exec(text)!;
  return {
    pages: Number(/Pages:\s+(\d+)/.exec(text)![1]),
    width: Number(size[1]),
    height: Number(size[2]),
    rotation: Number(/Page rot:\s+(\d+)/.exec(text)?.[1] ?? 0),
  };
}

function plainText(pdf: string) {
  // Words of turned pages come one per line: compare with single spaces.
  return execFileSync("pdftotext", ["-raw", pdf, "-"], { encoding: "utf8" }).replace(/\s+/g, " ");
}

function jobIds(): number[] {
  return readdirSync(out)
    .map((f) => /^job-(\d+)\.pdf$/.exec(f)?.[1])
    .filter((id): id is string => Boolean(id))
    .map(Number);
}

describe.skipIf(!haveCups)("printing through the host", () => {
  let app: DesktopApp;
  let tmp: string;

  beforeAll(async () => {
    tmp = mkdtempSync(join(tmpdir(), "lumora-print-tmp-"));
    app = await launchDesktop({ env: { TMPDIR: tmp, MESA_SHADER_CACHE_DISABLE: "true" } });
    await app.waitForShown();
    await app.evaluate(`
      document.body.innerHTML =
        '<p>Alpha page one</p>' +
        '<div style="break-before: page">Bravo page two</div>' +
        '<div style="break-before: page">Charlie page three</div>';
      const style = document.createElement('style');
      style.textContent = 'html,body{background:transparent!important;margin:0}p{margin:0}';
      document.head.appendChild(style);
      window.__events = [];
      window.addEventListener('ondel-print-finished', (e) => window.__events.push(JSON.stringify(e.detail)));
      window.addEventListener('afterprint', () => window.__events.push('afterprint'));
      return true;`);
  });

  afterAll(async () => {
    await app?.dispose();
    rmSync(tmp, { recursive: true, force: true });
  });

  async function print(job: Record<string, unknown>, rule = pageRule("A4 portrait", 16)): Promise<Printed> {
    await app.evaluate(`
      window.__events = [];
      let el = document.getElementById('print-layout');
      if (!el) { el = document.createElement('style'); el.id = 'print-layout'; document.head.appendChild(el); }
      el.textContent = ${JSON.stringify(rule)};
      return true;`);
    const before = new Set(jobIds());
    const answer = await app.invoke("print_document", { job });
    if (!(answer as { ok: boolean }).ok) return { answer, events: [] };
    await app.waitFor(`return window.__events.length >= 2`, 60_000);
    // A stray third event would arrive right behind the pair.
    await new Promise((r) => setTimeout(r, 300));
    const events = await app.evaluate<string[]>(`return window.__events`);
    const fresh = jobIds().filter((id) => !before.has(id));
    const id = fresh.length ? Math.max(...fresh) : undefined;
    return {
      answer,
      events,
      pdf: id === undefined ? undefined : join(out, `job-${id}.pdf`),
      options: id === undefined ? undefined : readFileSync(join(out, `job-${id}.options`), "utf8"),
    };
  }

  test("the printer list is the server's queues with its default first", async () => {
    const listed = await app.invoke("list_printers");
    expect(listed.ok).toBe(true);
    const list = (listed as { value: Array<{ name: string; default: boolean }> }).value;
    expect(list[0]).toEqual({ name: "Lumora_PDF", default: true });
    expect(list.filter((p) => p.default)).toHaveLength(1);
    expect(list.map((p) => p.name)).toEqual(expect.arrayContaining(["Lumora_Office", "Lumora_Stopped"]));
  });

  test("A4 landscape with a 20 mm margin: pages, paper, text position and page numbers", async () => {
    const printed = await print({ printer: "Lumora_Office", orientation: "landscape", paper: "a4" }, pageRule("A4 landscape", 20));
    expect(printed.answer).toEqual({ ok: true, value: null });
    expect(printed.events).toEqual(["afterprint", '{"ok":true}']);
    const pdf = printed.pdf!;
    const meta = info(pdf);
    expect(meta.pages).toBe(3);
    // The sheet is A4; the landscape page lies across it (the printer turns it).
    expect([meta.width, meta.height].sort((a, b) => a - b)).toEqual([595, 842].map((n) => expect.closeTo(n, 0)));
    expect(meta.rotation % 180).toBe(90);
    expect(plainText(pdf)).toMatch(/Alpha page one[\s\S]*1 \/ 3[\s\S]*Bravo page two[\s\S]*2 \/ 3[\s\S]*Charlie page three[\s\S]*3 \/ 3/);
    // In the turned frame x runs down the landscape page and y up from its left edge.
    const margin = 20 * MM;
    const page2 = words(pdf, 2);
    const bravo = page2.find((w) => w.text === "Bravo")!;
    expect(bravo.xMin).toBeCloseTo(margin, 0);
    expect(842 - bravo.yMax).toBeCloseTo(margin, 0);
    // "2 / 3" sits in the bottom margin, ending at the text column's right edge.
    const number = page2.filter((w) => ["2", "/", "3"].includes(w.text) && w.xMin > 595 - margin);
    expect(number).toHaveLength(3);
    expect(Math.min(...number.map((w) => w.yMin))).toBeCloseTo(margin, 0);
    expect(Math.max(...number.map((w) => w.xMax))).toBeLessThan(595);
  });

  test("an empty job prints on the default destination", async () => {
    const printed = await print({});
    expect(printed.events).toEqual(["afterprint", '{"ok":true}']);
    expect(printed.options).toContain("printer=Lumora_PDF\n");
    expect(info(printed.pdf!).pages).toBe(3);
  });

  test("without a paper of its own the job takes the printer's paper", async () => {
    const printed = await print({ printer: "Lumora_Letter" });
    expect(printed.events).toEqual(["afterprint", '{"ok":true}']);
    const meta = info(printed.pdf!);
    expect([meta.width, meta.height]).toEqual([612, 792]);
    expect(meta.pages).toBe(3);
    // Laid out on Letter itself, not fitted onto it: the 16 mm margin holds exactly.
    const bravo = words(printed.pdf!, 2).find((w) => w.text === "Bravo")!;
    expect(bravo.xMin).toBeCloseTo(16 * MM, 0);
    expect(bravo.yMin).toBeCloseTo(16 * MM, 0);
  });

  test("page ranges, scale, grayscale, pages per sheet and copies reach the output", async () => {
    const plain = await print({ printer: "Lumora_Office", paper: "a4" });
    const plainBravo = words(plain.pdf!, 2).find((w) => w.text === "Bravo")!;

    const printed = await print({
      printer: "Lumora_Office",
      paper: "a4",
      pages: "2-3",
      scale: 50,
      copies: 2,
      collate: false,
      color: "grayscale",
      pagesPerSide: 2,
      sides: "long-edge",
    });
    expect(printed.events).toEqual(["afterprint", '{"ok":true}']);
    const text = plainText(printed.pdf!);
    expect(text).not.toContain("Alpha");
    expect(text.match(/Bravo page two/g)).toHaveLength(2);
    expect(text.match(/3 \/ 3/g)).toHaveLength(2);
    // Two pages on one side, two-sided, two copies: each copy is one sheet, front and an empty back.
    expect(info(printed.pdf!).pages).toBe(4);
    expect(words(printed.pdf!, 2)).toEqual([]);
    for (const option of ["print-color-mode=monochrome", "number-up=2", "sides=two-sided-long-edge", "copies=2"]) {
      expect(printed.options).toContain(option);
    }
    expect(printed.options).toContain("separate-documents-uncollated-copies");
    // Half the scale is half the type (the sheet itself is shrunk once more for 2-up).
    const small = words(printed.pdf!, 1).find((w) => w.text === "Bravo")!;
    const length = (w: Word) => Math.max(w.xMax - w.xMin, w.yMax - w.yMin); // 2-up turns the pages
    const ratio = length(small) / length(plainBravo);
    expect(ratio).toBeGreaterThan(0.2);
    expect(ratio).toBeLessThan(0.45);
  });

  test("failures reach the page as one pair of events, afterprint once the job is with the server", async () => {
    const cases: Array<[Record<string, unknown>, string, boolean]> = [
      [{ printer: "Lumora_Stopped" }, "That printer is not available.", false],
      [{ printer: "Lumora_Closed" }, "That printer is not available.", false],
      [{ printer: "No such printer" }, "That printer is not available.", false],
      [{ pages: "7-9" }, "This document has 3 pages.", false],
      [{ printer: "Lumora_Failing" }, "Printing did not finish.", true],
    ];
    for (const [job, message, handedOver] of cases) {
      const printed = await print(job);
      expect(printed.answer, JSON.stringify(job)).toEqual({ ok: true, value: null });
      const report = JSON.stringify({ ok: false, message });
      expect(printed.events, JSON.stringify(job)).toEqual(handedOver ? ["afterprint", report] : [report, "afterprint"]);
    }
    const refused = await app.invoke("print_document", { job: { printer: "a\nb" } });
    expect(refused).toEqual({ ok: false, error: "That printer name is not valid." });
    // Every print has ended: nothing of it is left in the temporary folder.
    expect(readdirSync(tmp).filter((f) => f.startsWith("lumora-print"))).toEqual([]);
  });

  test("a dark window prints white pages and is dark again once the last of two prints ends", async () => {
    const dark = await app.invoke("plugin:webview|set_webview_background_color", { label: "main", value: "#101412" });
    expect(dark.ok).toBe(true);
    const centre = async (name: string) => {
      const shot = await app.screenshot(join(tmp, name));
      const red = execFileSync("convert", [shot, "-gravity", "center", "-crop", "1x1+0+0", "-format", "%[fx:int(255*r)]", "info:"], {
        encoding: "utf8",
      });
      return Number(red);
    };
    // The window repaints on its own time: look again for up to two seconds.
    const settles = async (name: string, ok: (red: number) => boolean) => {
      let red = await centre(name);
      for (let i = 0; i < 10 && !ok(red); i++) {
        await new Promise((r) => setTimeout(r, 200));
        red = await centre(name);
      }
      return red;
    };
    expect(await settles("before.png", (red) => red < 40)).toBeLessThan(40);
    const before = new Set(jobIds());
    await app.evaluate(`window.__events = []; return true`);
    // The slow queue keeps its job printing for a few seconds; the other one ends first.
    const answers = await app.evaluate(`
      const bridge = window.__LUMORA_BRIDGE__;
      return Promise.all([
        bridge.invoke('print_document', { job: { printer: 'Lumora_Slow', paper: 'a4' } }),
        bridge.invoke('print_document', { job: { printer: 'Lumora_Office', paper: 'a4' } }),
      ]);`);
    expect(answers).toEqual([null, null]);
    await app.waitFor(`return window.__events.length >= 2`, 30_000);
    expect(await settles("between.png", (red) => red > 230)).toBeGreaterThan(230);
    await app.waitFor(`return window.__events.length >= 4`, 30_000);
    expect((await app.evaluate<string[]>(`return window.__events`)).sort()).toEqual(["afterprint", "afterprint", '{"ok":true}', '{"ok":true}']);
    expect(await settles("after.png", (red) => red < 40)).toBeLessThan(40);

    const fresh = jobIds().filter((id) => !before.has(id));
    expect(fresh).toHaveLength(2);
    const png = join(tmp, "page");
    execFileSync("pdftoppm", ["-r", "20", "-f", "1", "-l", "1", "-png", "-singlefile", join(out, `job-${fresh[0]}.pdf`), png]);
    const mean = execFileSync("convert", [`${png}.png`, "-resize", "1x1!", "-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "info:"], {
      encoding: "utf8",
    });
    expect(Math.min(...mean.split(",").map(Number))).toBeGreaterThan(240);
  });
});

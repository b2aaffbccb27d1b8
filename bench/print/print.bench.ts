// Time from print_document to the finished PDF at the private CUPS server's output folder,
// for a 20-page document, next to WebKitGTK printing the same page straight to a PDF file
// (plain_print) in the same run. Prints figures and the ratio; asserts nothing.
import { afterAll, beforeAll, it } from "vitest";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchDesktop, type DesktopApp } from "../../e2e/support/desktop";
// @ts-expect-error plain module shared with nothing else
import { benchBody } from "./page.mjs";

const RUNS = 7;
const out = process.env.LUMORA_CUPS_OUT!;
const plainBin = process.env.LUMORA_PLAIN_PRINT!;
const scratch = mkdtempSync(join(tmpdir(), "lumora-print-bench-"));
const rule =
  '@media print{@page{size:A4 portrait;margin:16mm;background:#ffffff;@bottom-right{content:counter(page) " / " counter(pages);font-family:"Segoe UI",sans-serif;font-size:9pt;color:#3d4a44}}}';
let app: DesktopApp;

const median = (v: number[]) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

beforeAll(async () => {
  app = await launchDesktop({ env: { MESA_SHADER_CACHE_DISABLE: "true" } });
  await app.waitForShown();
  await app.evaluate(`
    document.body.innerHTML = ${JSON.stringify(benchBody())};
    const el = document.createElement('style'); el.id = 'print-layout'; el.textContent = ${JSON.stringify(rule)};
    document.head.appendChild(el);
    window.__done = 0;
    window.addEventListener('ondel-print-finished', () => { window.__done += 1; });
    return true;`);
});

afterAll(async () => {
  await app?.dispose();
  rmSync(scratch, { recursive: true, force: true });
});

it("print_document to finished PDF, against a plain print to file", async () => {
  const html = join(scratch, "page.html");
  writeFileSync(html, `<!doctype html><meta charset="utf-8"><body>${benchBody()}</body>`);
  const plainRuns = execFileSync(plainBin, [html, scratch, String(RUNS + 1)], { encoding: "utf8" })
    .trim()
    .split("\n")
    .map(Number)
    .slice(1);

  const hostRuns: number[] = [];
  for (let i = 0; i <= RUNS; i++) {
    const before = new Set(readdirSync(out));
    const start = performance.now();
    const answer = await app.invoke("print_document", { job: { paper: "a4", printer: "Lumora_PDF" } });
    if (!answer.ok) throw new Error(`print_document: ${JSON.stringify(answer)}`);
    let file: string | undefined;
    while (!file) {
      file = readdirSync(out).find((f) => f.endsWith(".pdf") && !before.has(f));
      if (!file) await new Promise((r) => setTimeout(r, 5));
    }
    const elapsed = performance.now() - start;
    await app.waitFor(`return window.__done >= ${i + 1}`, 30_000);
    if (i > 0) hostRuns.push(elapsed);
    if (i === 0) {
      const pages = /Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [join(out, file)], { encoding: "utf8" }))![1];
      console.log(`host print: ${pages} pages on paper`);
    }
  }
  const plain = median(plainRuns);
  const host = median(hostRuns);
  console.log(`plain WebKitGTK print to file: median ${plain.toFixed(0)} ms over ${RUNS} runs`);
  console.log(`print_document to finished PDF: median ${host.toFixed(0)} ms over ${RUNS} runs`);
  console.log(`ratio ${(host / plain).toFixed(2)}x (target 1.30x)`);
  if (!existsSync(out)) throw new Error("no CUPS output folder");
});

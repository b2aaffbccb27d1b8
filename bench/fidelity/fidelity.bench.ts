// Round-trip fidelity of the formatted view: each example is opened in the editor page in
// Chromium as a tab's document, and the text the formatted view writes back is taken (the first
// save), then opened and written back again (the second save). cmark-gfm judges whether the
// first save means what the example meant; the second save should equal the first. The bare kit
// (Crepe without our plugins or build patches) runs the same way for comparison. Prints
// figures; asserts nothing.
//
//   bash bench/fidelity/run.sh
//   FIDELITY_ONLY="cm 12,gfm 201" FIDELITY_KINDS=ours bash bench/fidelity/run.sh   # a few examples
//   FIDELITY_JSON=/tmp/fidelity.json bash bench/fidelity/run.sh                     # every result
import { afterAll, beforeAll, it } from "vitest";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import type { Browser, Page } from "playwright-core";
import { build } from "vite";
import { launchChromium, serveStatic, type StaticServer } from "../../e2e/support/browser";
import { kitPatches } from "../../vite-plugins/kitPatches";
import { allExamples, type Example } from "./examples";
import { meanings } from "./judge";

const KINDS = (process.env.FIDELITY_KINDS ?? "ours,bare").split(",");
const ONLY = process.env.FIDELITY_ONLY ? new Set(process.env.FIDELITY_ONLY.split(",").map((s) => s.trim())) : null;
const PAGE_ROOT = fileURLToPath(new URL("../../e2e/fixtures/editor-page", import.meta.url));
const BATCH = 20;
const PAGES = Number(process.env.FIDELITY_PAGES ?? 3);

interface Result {
  example: Example;
  first: string | null;
  second: string | null;
  kept: boolean;
  stable: boolean;
}

// The same editor page twice: with the build patches of the kit (ours) and without (bare).
async function buildPage(patched: boolean): Promise<string> {
  const outDir = mkdtempSync(path.join(tmpdir(), "lumora-fidelity-"));
  const before = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  try {
    await build({
      configFile: false,
      root: PAGE_ROOT,
      base: "/",
      logLevel: "error",
      mode: "production",
      plugins: patched ? [kitPatches(), react()] : [react()],
      build: { outDir, emptyOutDir: true, chunkSizeWarningLimit: 8192, reportCompressedSize: false },
    });
  } finally {
    process.env.NODE_ENV = before;
  }
  return outDir;
}

// Runs in the page: each text opened as the only tab, and the text written back once ready.
function saveInPage(kind: string, texts: string[]): Promise<(string | null)[]> {
  const api = (window as unknown as { editorTest: any }).editorTest;
  const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
  return (async () => {
    const out: (string | null)[] = [];
    for (const text of texts) {
      if (kind === "bare") {
        const root = document.createElement("div");
        document.body.append(root);
        try {
          const crepe = await api.createBare(root, text);
          out.push(crepe.getMarkdown());
          await crepe.destroy();
        } catch {
          out.push(null);
        }
        root.remove();
        continue;
      }
      const errors = api.state().errors.length;
      api.open(text);
      const start = performance.now();
      while (api.state().readies === 0 && api.state().errors.length === errors && performance.now() - start < 10_000) {
        await sleep(2);
      }
      out.push(api.state().readies > 0 ? api.state().tab.markdown : null);
    }
    return out;
  })();
}

// The texts in batches, spread over a few pages of the same context.
async function saveAll(pages: Page[], kind: string, texts: string[]): Promise<(string | null)[]> {
  const out: (string | null)[] = new Array(texts.length).fill(null);
  let next = 0;
  await Promise.all(
    pages.map(async (page) => {
      while (next < texts.length) {
        const from = next;
        next += BATCH;
        const batch = texts.slice(from, from + BATCH);
        const saved = await page.evaluate(([k, t]) => (window as any).saveInPage(k, t), [kind, batch] as const);
        saved.forEach((s: string | null, i: number) => (out[from + i] = s));
      }
    }),
  );
  return out;
}

let browser: Browser;
const servers: StaticServer[] = [];
const folders: string[] = [];

beforeAll(async () => {
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  for (const s of servers) await s.close();
  for (const f of folders) rmSync(f, { recursive: true, force: true });
});

async function run(kind: string, examples: Example[]): Promise<Result[]> {
  const folder = await buildPage(kind !== "bare");
  folders.push(folder);
  const server = await serveStatic(folder);
  servers.push(server);
  const pages: Page[] = [];
  const contexts = [];
  for (let i = 0; i < PAGES; i++) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    contexts.push(context);
    const page = await context.newPage();
    await page.goto(server.url + "/");
    await page.waitForFunction(() => "editorTest" in window);
    await page.evaluate(`window.saveInPage = ${saveInPage.toString()}`);
    pages.push(page);
  }
  const started = performance.now();
  const firsts = await saveAll(pages, kind, examples.map((e) => e.markdown));
  const seconds = await saveAll(pages, kind, firsts.map((t) => t ?? ""));
  const saved = performance.now();
  for (const c of contexts) await c.close();
  const judged = meanings([...examples.map((e) => e.markdown), ...firsts.map((t) => t ?? "")]);
  const results = examples.map((example, i) => {
    const first = firsts[i]!;
    const second = first === null ? null : seconds[i]!;
    return {
      example,
      first,
      second,
      kept: first !== null && judged[examples.length + i] === judged[i],
      stable: first !== null && second === first,
    };
  });
  const each = (ms: number) => (ms / examples.length).toFixed(0);
  console.log(`${kind}: ${each(saved - started)} ms per example in the page, ${each(performance.now() - saved)} ms judging`);
  return results;
}

const pct = (n: number, d: number) => `${n}/${d} = ${d ? ((100 * n) / d).toFixed(1) : "0.0"}%`;

function report(kind: string, results: Result[]): void {
  const sections = new Map<string, Result[]>();
  for (const r of results) sections.set(r.example.section, [...(sections.get(r.example.section) ?? []), r]);
  const lines = [`\n== ${kind}: meaning kept and second save equals first, by section ==`];
  const width = Math.max(...[...sections.keys()].map((s) => s.length));
  for (const [section, rs] of sections) {
    const kept = rs.filter((r) => r.kept).length;
    const stable = rs.filter((r) => r.stable).length;
    if (kept === rs.length && stable === rs.length) continue;
    lines.push(`${section.padEnd(width)}  kept ${pct(kept, rs.length).padEnd(16)}  stable ${pct(stable, rs.length)}`);
  }
  lines.push(`(sections not listed keep every example on both counts)`);
  const kept = results.filter((r) => r.kept).length;
  const stable = results.filter((r) => r.stable).length;
  lines.push(`${kind} total: meaning kept ${pct(kept, results.length)}, second save equals first ${pct(stable, results.length)}`);
  console.log(lines.join("\n"));
}

function failures(kind: string, results: Result[]): void {
  const lines = [`\n== ${kind}: failing examples (original -> first save [-> second save]) ==`];
  for (const r of results) {
    if (r.kept && r.stable) continue;
    const what = [!r.kept && "meaning", !r.stable && "second save"].filter(Boolean).join(", ");
    const chain = [JSON.stringify(r.example.markdown), JSON.stringify(r.first)];
    if (!r.stable && r.first !== null) chain.push(JSON.stringify(r.second));
    lines.push(`${r.example.id} (${r.example.section}; ${what}): ${chain.join(" -> ")}`);
  }
  console.log(lines.join("\n"));
}

it("keeps what each example means through the formatted view", async () => {
  const examples = allExamples().filter((e) => !ONLY || ONLY.has(e.id));
  const all: Record<string, Result[]> = {};
  for (const kind of KINDS) all[kind] = await run(kind, examples);
  for (const kind of KINDS) failures(kind, all[kind]!);
  for (const kind of KINDS) report(kind, all[kind]!);
  if (process.env.FIDELITY_JSON) writeFileSync(process.env.FIDELITY_JSON, JSON.stringify(all, null, 1));
});

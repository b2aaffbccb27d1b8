// Round-trip fidelity of the formatted view: each example is opened in the editor page in
// Chromium as a tab's document, and the text the formatted view writes back is taken (the first
// save), then opened and written back again (the second save). cmark-gfm judges whether the
// first save means what the example meant; the second save should equal the first. Then a word is
// typed at the start of the middle paragraph or heading: the lines of the file that edit changed,
// whether they lie in one block, and whether the rest still means what it meant.
//
// Kinds: "ours" is the program (the file's own text of the blocks not edited), "writer" the same
// editor writing every block anew (how the writer itself fares), "bare" the kit alone (Crepe
// without our plugins or build patches; no edit). Sets: the CommonMark and GFM spec examples
// ("spec") and some 300 real Markdown files of this machine ("real"). Prints figures; asserts
// nothing.
//
//   bash bench/fidelity/run.sh
//   FIDELITY_ONLY="cm 12,gfm 201" FIDELITY_KINDS=ours bash bench/fidelity/run.sh   # a few examples
//   FIDELITY_SETS=real FIDELITY_KINDS=ours,writer bash bench/fidelity/run.sh       # real files only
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
import { lineChange } from "./lineChanges";
import { realFiles } from "./realFiles";

const KINDS = (process.env.FIDELITY_KINDS ?? "ours,writer,bare").split(",");
const SETS = (process.env.FIDELITY_SETS ?? "spec,real").split(",");
// Typed into each file; taken out of its rendering again to judge the rest.
const WORD = "Zqxword ";
// The rendering without the word, wherever the editor put it (in a paragraph of its own, say).
const withoutWord = (html: string) => html.replace(/<p>Zqxword ?<\/p>/g, "").replace(/Zqxword ?/g, "");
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
  identical: boolean;
  /** The text saved after the edit, null when the file has no paragraph or heading to type in. */
  edited: string | null;
  editLines: number;
  editOneBlock: boolean;
  editKept: boolean;
}

interface Saved {
  first: string | null;
  edited: string | null;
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

// Runs in the page: each text opened as the only tab, the text written back once ready, and with
// `edit`, the text written back after a word typed at the start of the middle paragraph or heading.
function saveInPage(kind: string, texts: string[], edit: boolean, word: string): Promise<Saved[]> {
  const api = (window as unknown as { editorTest: any }).editorTest;
  const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
  const typeWord = (): boolean => {
    const root = document.querySelector<HTMLElement>(".ProseMirror");
    if (!root) return false;
    const blocks = [...root.children].filter((c) => /^(P|H[1-6])$/.test(c.tagName) && /\S/.test(c.textContent ?? ""));
    const block = blocks[Math.floor(blocks.length / 2)];
    if (!block) return false;
    const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
    let text: Text | null = null;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (/\S/.test((node as Text).data) && !node.parentElement?.closest("[contenteditable=false]")) {
        text = node as Text;
        break;
      }
    }
    if (!text) return false;
    root.focus();
    getSelection()!.collapse(text, 0);
    return document.execCommand("insertText", false, word);
  };
  return (async () => {
    const out: Saved[] = [];
    for (const text of texts) {
      if (kind === "bare") {
        const root = document.createElement("div");
        document.body.append(root);
        try {
          const crepe = await api.createBare(root, text);
          out.push({ first: crepe.getMarkdown(), edited: null });
          await crepe.destroy();
        } catch {
          out.push({ first: null, edited: null });
        }
        root.remove();
        continue;
      }
      const errors = api.state().errors.length;
      api.open(text, { writer: kind === "writer" });
      const start = performance.now();
      while (api.state().readies === 0 && api.state().errors.length === errors && performance.now() - start < 10_000) {
        await sleep(2);
      }
      if (api.state().readies === 0) {
        out.push({ first: null, edited: null });
        continue;
      }
      const first: string = api.state().tab.markdown;
      let edited: string | null = null;
      if (edit && typeWord()) {
        const typed = performance.now();
        while (api.state().tab.markdown === first && performance.now() - typed < 3_000) await sleep(2);
        // A long text is written once more when its outline arrives: the text that stays is taken.
        let last = api.state().tab.markdown;
        let since = performance.now();
        const settle = text.length > 24 * 1024 ? 400 : 0;
        while (last !== first && performance.now() - since < settle && performance.now() - typed < 20_000) {
          await sleep(20);
          if (api.state().tab.markdown !== last) {
            last = api.state().tab.markdown;
            since = performance.now();
          }
        }
        edited = last === first ? null : last;
      }
      out.push({ first, edited });
    }
    return out;
  })();
}

// The texts in batches, spread over a few pages of the same context.
async function saveAll(pages: Page[], kind: string, texts: string[], edit: boolean): Promise<Saved[]> {
  const out: Saved[] = new Array(texts.length).fill({ first: null, edited: null });
  let next = 0;
  await Promise.all(
    pages.map(async (page) => {
      while (next < texts.length) {
        const from = next;
        next += BATCH;
        const batch = texts.slice(from, from + BATCH);
        const saved = await page.evaluate(([k, t, e, w]) => (window as any).saveInPage(k, t, e, w), [kind, batch, edit, WORD] as const);
        saved.forEach((s: Saved, i: number) => (out[from + i] = s));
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
  const saves = await saveAll(pages, kind, examples.map((e) => e.markdown), kind !== "bare");
  const firsts = saves.map((x) => x.first);
  const seconds = (await saveAll(pages, kind, firsts.map((t) => t ?? ""), false)).map((x) => x.first);
  const saved = performance.now();
  for (const c of contexts) await c.close();
  const n = examples.length;
  const judged = meanings([...examples.map((e) => e.markdown), ...firsts.map((t) => t ?? ""), ...saves.map((x) => x.edited ?? "")]);
  const results = examples.map((example, i) => {
    const first = firsts[i]!;
    const second = first === null ? null : seconds[i]!;
    const edited = saves[i]!.edited;
    const change = edited === null ? { lines: 0, oneBlock: true } : lineChange(example.markdown, edited);
    return {
      example,
      first,
      second,
      kept: first !== null && judged[n + i] === judged[i],
      stable: first !== null && second === first,
      identical: first === example.markdown,
      edited,
      editLines: change.lines,
      editOneBlock: change.oneBlock,
      editKept: edited !== null && withoutWord(judged[2 * n + i]!) === judged[i],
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
  const identical = results.filter((r) => r.identical).length;
  lines.push(`${kind} total: saved byte for byte without an edit ${pct(identical, results.length)}`);
  const edits = results.filter((r) => r.edited !== null);
  if (edits.length > 0) {
    const sorted = edits.map((r) => r.editLines).sort((a, b) => a - b);
    const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    const sum = sorted.reduce((a, b) => a + b, 0);
    const originalLines = edits.reduce((a, r) => a + r.example.markdown.split("\n").length, 0);
    lines.push(
      `${kind} one-word edit (${edits.length} files with a paragraph or heading): lines changed median ${at(0.5)}, ` +
        `90th percentile ${at(0.9)}, max ${sorted[sorted.length - 1]}, total ${sum} of ${originalLines} (${((100 * sum) / originalLines).toFixed(1)}%); ` +
        `changes within one block ${pct(edits.filter((r) => r.editOneBlock).length, edits.length)}; ` +
        `meaning of the rest kept ${pct(edits.filter((r) => r.editKept).length, edits.length)}`,
    );
  }
  console.log(lines.join("\n"));
}

function failures(kind: string, results: Result[]): void {
  const lines = [`\n== ${kind}: failing examples (original -> first save [-> second save]) ==`];
  for (const r of results) {
    const editFailed = r.edited !== null && (!r.editKept || !r.editOneBlock);
    if (r.kept && r.stable && !editFailed) continue;
    const what = [!r.kept && "meaning", !r.stable && "second save", editFailed && "edit"].filter(Boolean).join(", ");
    const long = r.example.markdown.length > 2000;
    const chain = long ? [] : [JSON.stringify(r.example.markdown), JSON.stringify(r.first)];
    if (!long && !r.stable && r.first !== null) chain.push(JSON.stringify(r.second));
    if (!long && editFailed) chain.push("edited: " + JSON.stringify(r.edited));
    lines.push(`${r.example.id} (${r.example.section}; ${what}): ${chain.join(" -> ")}`);
  }
  console.log(lines.join("\n"));
}

it("keeps what each example means through the formatted view", async () => {
  const sets: Record<string, () => Example[]> = { spec: allExamples, real: () => realFiles() };
  const all: Record<string, Record<string, Result[]>> = {};
  for (const set of SETS) {
    const examples = sets[set]!().filter((e) => !ONLY || ONLY.has(e.id));
    if (examples.length === 0) continue;
    all[set] = {};
    for (const kind of KINDS) all[set][kind] = await run(kind, examples);
  }
  for (const [set, kinds] of Object.entries(all)) {
    console.log(`\n######## ${set === "spec" ? "spec examples" : "real files"} ########`);
    for (const kind of KINDS) failures(kind, kinds[kind]!);
    for (const kind of KINDS) report(kind, kinds[kind]!);
  }
  if (process.env.FIDELITY_JSON) writeFileSync(process.env.FIDELITY_JSON, JSON.stringify(all, null, 1));
});

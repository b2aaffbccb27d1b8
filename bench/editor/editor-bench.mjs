// Opening and write-back cost of the formatted editor next to the bare editor kit, in Chromium,
// on generated documents of about 10 KB, 100 KB and 1 MB. Prints figures; asserts nothing.
//
//   node bench/editor/editor-bench.mjs [sizes in KB, default 10,100,1000]
import { createServer } from "node:http";
import { createReadStream, existsSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";
import { build } from "vite";
import { generateDocument } from "./generate.mjs";

const repo = fileURLToPath(new URL("../..", import.meta.url));
const { chromium } = createRequire(path.join(repo, "package.json"))("playwright-core");
const sizes = (process.argv[2] ?? "10,100,1000").split(",").map((s) => Number(s) * 1000);

const out = mkdtempSync(path.join(tmpdir(), "lumora-editor-bench-"));
process.env.NODE_ENV = "production";
await build({
  configFile: path.join(repo, "e2e/fixtures/editor-page/vite.config.ts"),
  mode: "production",
  logLevel: "error",
  build: { outDir: out },
});

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".woff2": "font/woff2", ".woff": "font/woff", ".ttf": "font/ttf" };
const server = createServer((req, res) => {
  let file = path.join(out, decodeURIComponent(new URL(req.url, "http://x").pathname));
  if (existsSync(file) && statSync(file).isDirectory()) file = path.join(file, "index.html");
  if (!file.startsWith(out) || !existsSync(file)) return void res.writeHead(404).end();
  res.writeHead(200, { "Content-Type": types[path.extname(file)] ?? "application/octet-stream" });
  createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking"] });

// Runs in the page: create one editor, wait until the main thread has been quiet for 1 s.
async function measureOpen(page, kind, markdown) {
  return page.evaluate(
    async ([kind, markdown]) => {
      const tasks = [];
      const observer = new PerformanceObserver((list) => {
        for (const e of list.getEntries()) tasks.push({ start: e.startTime, end: e.startTime + e.duration, duration: e.duration });
      });
      observer.observe({ type: "longtask", buffered: false });
      const root = document.createElement("div");
      document.body.append(root);
      const t0 = performance.now();
      const api = window.editorTest;
      const crepe = kind === "bare" ? await api.createBare(root, markdown) : await api.createOurs(root, markdown);
      const created = performance.now() - t0;
      for (;;) {
        await new Promise((r) => setTimeout(r, 250));
        const last = tasks.length ? tasks[tasks.length - 1].end : t0;
        if (performance.now() - last > 1000) break;
      }
      observer.disconnect();
      const settledAt = tasks.length ? tasks[tasks.length - 1].end : t0 + created;
      const longest = tasks.reduce((m, t) => Math.max(m, t.duration), 0);
      // One keystroke's write-back: serialise (bare); serialise, then the document text and the
      // store update (ours). The serialisation alone is timed too, so our own pass shows apart.
      const runs = [];
      const serialiseOnly = [];
      let store = { markdown: "" };
      crepe.getMarkdown();
      for (let i = 0; i < 5; i++) {
        const s = performance.now();
        crepe.getMarkdown();
        serialiseOnly.push(performance.now() - s);
      }
      for (let i = 0; i < 5; i++) {
        const s = performance.now();
        const text = crepe.getMarkdown();
        if (kind === "ours") {
          const doc = api.documentText(text, "\n");
          if (doc !== store.markdown) store = { ...store, markdown: doc };
        }
        runs.push(performance.now() - s);
      }
      serialiseOnly.sort((a, b) => a - b);
      runs.sort((a, b) => a - b);
      await crepe.destroy();
      root.remove();
      return { created, settled: settledAt - t0, longest, writeBack: runs[2], serialise: serialiseOnly[2] };
    },
    [kind, markdown],
  );
}

const fmt = (ms) => (ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${ms.toFixed(1)} ms`);
console.log("size      kind  created    settled    longest task  write-back");
for (const target of sizes) {
  const markdown = generateDocument(target);
  const items = (markdown.match(/^\s*(?:-|\d+\.) /gm) ?? []).length;
  const results = {};
  for (const kind of ["bare", "ours"]) {
    const page = await browser.newPage();
    await page.goto(url);
    results[kind] = await measureOpen(page, kind, markdown);
    await page.close();
    const r = results[kind];
    console.log(
      `${(markdown.length / 1000).toFixed(0).padStart(5)} KB  ${kind.padEnd(4)}  ${fmt(r.created).padEnd(9)}  ${fmt(r.settled).padEnd(9)}  ${fmt(r.longest).padEnd(12)}  ${fmt(r.writeBack)}`,
    );
  }
  const { bare, ours } = results;
  console.log(
    `          ${items} list items; ours/bare: settled ${(ours.settled / bare.settled).toFixed(2)} (target < 1), ` +
      `write-back ${(ours.writeBack / bare.writeBack).toFixed(2)} (target <= 1.10); ` +
      `our write-back over our own serialisation ${(ours.writeBack / ours.serialise).toFixed(2)} ` +
      `(our document holds one empty paragraph per empty line, so the kit serialises more blocks)`,
  );
}
await browser.close();
server.close();
rmSync(out, { recursive: true, force: true });

// Typing in a long document in the program's own desktop window, next to the formatted editor
// alone (the large-document harness page in the same engine), all in the same run: what the
// program adds to each key beyond its editor. Prints figures; asserts nothing.
//
//   npx vitest run --config bench/large-docs/vitest.config.ts app-typing
//   APP_SIZES=1000 APP_ROUNDS=3 APP_BASELINE_BUILD=/work/wt/base/build npx vitest run ...
//
// Per size: the generated document of bench/large-docs is written to a file and dropped onto the
// window (the editor alone gets the same text); once it has arrived (the page's main thread free
// for two seconds), the view is scrolled to the document's middle and a paragraph there clicked,
// then APP_KEYS keys are typed, each once the page has shown the one before ("steady"), and as
// many again in bursts of five, 120 ms apart, with a pause of 1.5 s after each burst ("bursts":
// as people type, so that what the page does once typing pauses meets the next keys). Figures:
// key press to the frame after its paint, p50 and p90; the longest main-thread task in a pause
// (median and max over the pauses); and the program's p90 over the editor's of the same round. APP_BASELINE_BUILD names the build folder of an earlier test build (its
// lumora-automation): it runs in turns with this one as "base". The harness executable is built
// into /tmp/lumora-large-bench-build (as large.bench.ts does); APP_EDITOR_BUILD names a ready one
// to use as it is instead (say the large-document benchmark's build of the same editor).
import { afterAll, beforeAll, it } from "vitest";
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchDesktop, repoRoot, type DesktopApp } from "../../e2e/support/desktop";
import { buildLargeHarness } from "./page/build";
// @ts-expect-error plain JavaScript module
import { generateDocument } from "./generate.mjs";
import { percentile } from "./figures";
import { MIDDLE } from "./windowProbes";

const SIZES = (process.env.APP_SIZES ?? "1000,8000").split(",").map((s) => Number(s) * 1000);
const KEYS = Number(process.env.APP_KEYS ?? 40);
const ROUNDS = Number(process.env.APP_ROUNDS ?? 1);
const BURST_GAP_MS = 120;
const PAUSE_MS = 1500;
const CAP_MS = Number(process.env.APP_CAP_S ?? 400) * 1000;
const BASELINE = process.env.APP_BASELINE_BUILD;
const EDITOR_BUILD = process.env.APP_EDITOR_BUILD ?? "/tmp/lumora-large-bench-build";
const BUILD_EDITOR = process.env.APP_EDITOR_BUILD === undefined;

type Kind = "editor" | "base" | "app";
interface Row {
  kind: Kind;
  arrived: number | null;
  steady: number[];
  bursts: number[];
  pauses: number[];
  note: string;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

const fmt = (ms: number | null | undefined) =>
  ms === null || ms === undefined ? "-" : ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${ms.toFixed(1)} ms`;

// Runs in the page: a probe timing each key from its event to the frame after its paint, and a
// 10 ms timer (running only while watched, so as not to weigh on typing) whose late runs mark the
// main thread's busy stretches.
const PROBE = `
  if (window.__appBench) return true;
  const b = (window.__appBench = { keys: [], watching: false, lastBeat: 0, lastBusy: 0, longest: 0 });
  const beat = () => {
    const now = performance.now();
    if (now - b.lastBeat > 60) {
      b.lastBusy = now;
      b.longest = Math.max(b.longest, now - b.lastBeat - 10);
    }
    b.lastBeat = now;
    if (b.watching) setTimeout(beat, 10);
  };
  b.watch = () => {
    b.longest = 0;
    b.lastBeat = b.lastBusy = performance.now();
    if (!b.watching) {
      b.watching = true;
      setTimeout(beat, 10);
    }
  };
  b.unwatch = () => {
    b.watching = false;
    return b.longest;
  };
  window.addEventListener("keydown", (event) => {
    const t = event.timeStamp;
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => b.keys.push(performance.now() - t);
      channel.port2.postMessage(null);
    });
  }, { capture: true });
  return true;`;

// Quiet for two seconds (and the editor there); the timer stops then.
const QUIET = `
  const b = window.__appBench;
  if (!b.watching) b.watch();
  const now = performance.now();
  const quiet = now - b.lastBeat < 60 && now - b.lastBusy > 2000 && !!document.querySelector(".ProseMirror");
  if (quiet) b.unwatch();
  return quiet;`;

async function waitUntil(check: () => Promise<boolean>, ms: number): Promise<boolean> {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    if (await check().catch(() => false)) return true;
    await sleep(250);
  }
  return false;
}

/**
 * Types KEYS keys, each once the page has shown the one before; then KEYS more in bursts of five
 * with a pause of PAUSE_MS after each burst, in which the page's longest task is taken: work the
 * page does once typing pauses, which a key typed then waits for. Null when a key was not shown
 * within 30 s.
 */
async function typeKeys(app: DesktopApp): Promise<{ steady: number[]; bursts: number[]; pauses: number[] } | null> {
  const shown = () => app.evaluate<number>("return window.__appBench.keys.length");
  const typeOne = async () => {
    const before = await shown();
    await app.key("a");
    const until = Date.now() + 30_000;
    while ((await shown()) <= before) {
      if (Date.now() > until) return false;
      await sleep(5);
    }
    return true;
  };
  for (let i = 0; i < KEYS; i++) if (!(await typeOne())) return null;
  const pauses: number[] = [];
  for (let i = 0; i < KEYS; i++) {
    if (!(await typeOne())) return null;
    await sleep(BURST_GAP_MS);
    if (i % 5 === 4) {
      await app.evaluate("window.__appBench.watch(); return 1");
      await sleep(PAUSE_MS);
      pauses.push(await app.evaluate<number>("return window.__appBench.unwatch()"));
    }
  }
  const keys = await app.evaluate<number[]>("return window.__appBench.keys");
  return { steady: keys.slice(0, KEYS), bursts: keys.slice(KEYS), pauses };
}

/** The program itself (this build's or the baseline's): the file dropped onto its window. */
async function measureApp(kind: Kind, executable: string, file: string): Promise<Row> {
  const row: Row = { kind, arrived: null, steady: [], bursts: [], pauses: [], note: "" };
  const app = await launchDesktop({ executable });
  try {
    await app.waitForShown(30_000);
    await app.waitFor(`return document.querySelectorAll("[role=tab]").length > 0`, 30_000);
    const t0 = Date.now();
    await app.dragFiles([file], 500, 300);
    await app.evaluate(PROBE);
    await app.waitFor(`return !!document.querySelector(".ProseMirror")`, CAP_MS);
    if (!(await waitUntil(() => app.evaluate<boolean>(QUIET), CAP_MS))) {
      row.note = "did not settle";
      return row;
    }
    row.arrived = Date.now() - t0 - 2000;
    await app.evaluate(MIDDLE(true));
    let at: { x: number; y: number; text: string } | null = null;
    for (let i = 0; i < 40 && at === null; i++) {
      await sleep(500);
      at = await app.evaluate(MIDDLE(false));
    }
    if (!at) {
      row.note = "no paragraph in the middle";
      return row;
    }
    await app.click(at.x, at.y);
    await sleep(1500);
    const typed = await typeKeys(app);
    if (typed) Object.assign(row, typed);
    else row.note = "typing cut off";
    // The keys went where the caret was put, and the window shows the unsaved mark.
    const landed = await app.evaluate<boolean>(`return [...document.querySelectorAll(".ProseMirror > p")].some((p) => p.textContent.includes(${JSON.stringify(at.text + "aaaa")}))`);
    const title = await app.evaluate<string>("return document.title");
    if (!landed) row.note += " (keys not seen after the clicked text)";
    if (!title.includes("\u2022")) row.note += " (no unsaved mark)";
  } catch (e) {
    row.note = String(e).slice(0, 200);
  } finally {
    await app.dispose();
  }
  return row;
}

/** The formatted editor alone: the harness page's "after" kind, in the same engine. */
async function measureEditor(executable: string, bytes: number): Promise<Row> {
  const row: Row = { kind: "editor", arrived: null, steady: [], bursts: [], pauses: [], note: "" };
  const app = await launchDesktop({ executable });
  try {
    await app.waitForShown(30_000);
    await app.waitFor("return !!window.largeBench", 30_000);
    const t0 = Date.now();
    await app.evaluate(`return window.largeBench.start("after", ${bytes}, false)`);
    const settled = await waitUntil(async () => {
      const s = await app.evaluate<{ settled: number | null; error: string | null }>("return window.largeBench.status()");
      if (s.error) throw new Error(s.error);
      return s.settled !== null;
    }, CAP_MS);
    if (!settled) {
      row.note = "did not settle";
      return row;
    }
    row.arrived = Date.now() - t0;
    const blocks = await app.evaluate<number>("return window.largeBench.status().blocks");
    await app.evaluate(`return window.largeBench.startTyping(${Math.floor(blocks / 2)})`);
    await app.evaluate(PROBE);
    await sleep(1500);
    const typed = await typeKeys(app);
    if (typed) Object.assign(row, typed);
    else row.note = "typing cut off";
  } catch (e) {
    row.note = String(e).slice(0, 200);
  } finally {
    await app.dispose();
  }
  return row;
}

let dist: string | undefined;
const scratch = mkdtempSync(path.join(tmpdir(), "lumora-app-typing-"));
beforeAll(async () => {
  if (!BUILD_EDITOR) return;
  dist = await buildLargeHarness();
  for (const args of [
    ["-S", path.join(repoRoot, "native"), "-B", EDITOR_BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo", `-DLUMORA_DIST_DIR=${dist}`],
    ["--build", EDITOR_BUILD, "--target", "lumora-automation"],
  ]) {
    const r = spawnSync("cmake", args, { encoding: "utf8" });
    if (r.status !== 0) throw new Error(`cmake ${args.join(" ")} failed:\n${r.stdout}\n${r.stderr}`);
  }
}, 1800_000);
afterAll(() => {
  if (dist) rmSync(dist, { recursive: true, force: true });
  rmSync(scratch, { recursive: true, force: true });
});

it("typing in the program's window next to its editor alone", async () => {
  const own = path.join(repoRoot, "build/lumora-automation");
  const editorExe = path.join(EDITOR_BUILD, "lumora-automation");
  console.log(
    "\nsize     kind     arrived  steady p50  steady p90  bursts p50  bursts p90  pause task p50  max   over the editor's steady p90, bursts p90",
  );
  for (const bytes of SIZES) {
    const file = path.join(scratch, `long-${bytes / 1000}k.md`);
    writeFileSync(file, generateDocument(bytes) as string);
    for (let round = 0; round < ROUNDS; round++) {
      const rows: Row[] = [await measureEditor(editorExe, bytes)];
      if (BASELINE) rows.push(await measureApp("base", path.join(BASELINE, "lumora-automation"), file));
      rows.push(await measureApp("app", own, file));
      const editor = rows[0]!;
      for (const r of rows) {
        const ratio = (a: number[], b: number[]) => {
          const x = percentile(a, 0.9);
          const y = percentile(b, 0.9);
          return x && y ? (x / y).toFixed(2) : "-";
        };
        console.log(
          [
            `${(bytes / 1000).toFixed(0)} KB`.padEnd(7),
            r.kind.padEnd(6),
            fmt(r.arrived).padStart(9),
            fmt(percentile(r.steady, 0.5)).padStart(10),
            fmt(percentile(r.steady, 0.9)).padStart(10),
            fmt(percentile(r.bursts, 0.5)).padStart(10),
            fmt(percentile(r.bursts, 0.9)).padStart(10),
            fmt(percentile(r.pauses, 0.5)).padStart(14),
            fmt(percentile(r.pauses, 1)).padStart(9),
            r === editor ? "" : `   ${ratio(r.steady, editor.steady)}, ${ratio(r.bursts, editor.bursts)}`,
            r.note ? `  ${r.note}` : "",
          ].join("  "),
        );
      }
    }
  }
}, 24 * 3600_000);

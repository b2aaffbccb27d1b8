// Large documents in the formatted editor: opening and typing on generated documents, in
// Chromium and in the desktop window, for the bare kit, the program's editor without its
// large-document pieces ("before") and with them ("after"), all in the same run. Prints
// figures; asserts nothing.
//
//   bash bench/large-docs/run.sh            # every size, both engines
//   LARGE_SIZES=100,1000 LARGE_ENGINES=chromium LARGE_KINDS=before,after bash bench/large-docs/run.sh
//
// Per document: first editable screen (first frame showing the editor's text), settled (the
// page has had no long task for a second), the longest main-thread task while opening, key
// press to the frame after its paint while typing in the middle of the document (p50, p90; the
// caret is put there first: "caret put" is from then to the frame after its paint), and
// the write-back per keystroke (serialisation and document text, p50, p90). An opening that
// does not settle within LARGE_CAP_S seconds (default 150) is cut off and shown as "> cap".
//
// LARGE_WHOLE names sizes (in KB, as LARGE_SIZES) whose documents are put in whole, in one step
// after the first screen, rather than arriving piece by piece: for typing figures where the
// arrival would take longer than the cap. Their opening figures are then not an arrival's.
//
// On a shared machine the figures of one run say little alone. LARGE_BASELINE_BUILD names the
// build folder an earlier run left (its LARGE_DESKTOP_BUILD, say at an earlier commit): the
// desktop rows then also run that executable's "after" as "base", in turns with this one's, and
// print this one's figures over it. LARGE_ROUNDS repeats every row in turns (default 1).
import { afterAll, beforeAll, it } from "vitest";
import { spawnSync } from "node:child_process";
import { rmSync } from "node:fs";
import path from "node:path";
import type { Browser, Page } from "playwright-core";
import { launchChromium, serveStatic, type StaticServer } from "../../e2e/support/browser";
import { launchDesktop, repoRoot, type DesktopApp } from "../../e2e/support/desktop";
import { buildLargeHarness } from "./page/build";
import type { OpenFigures } from "./page/main";
import { percentile } from "./figures";

const SIZES = (process.env.LARGE_SIZES ?? "10,100,1000,8000").split(",").map((s) => Number(s) * 1000);
const KINDS = (process.env.LARGE_KINDS ?? "bare,before,after").split(",");
const ENGINES = (process.env.LARGE_ENGINES ?? "chromium,desktop").split(",");
const CAP_MS = Number(process.env.LARGE_CAP_S ?? 150) * 1000;
const KEYS = Number(process.env.LARGE_KEYS ?? 40);
const BASELINE_BUILD = process.env.LARGE_BASELINE_BUILD;
const ROUNDS = Number(process.env.LARGE_ROUNDS ?? 1);
const WHOLE = new Set((process.env.LARGE_WHOLE ?? "").split(",").filter(Boolean).map((s) => Number(s) * 1000));

interface Row {
  kind: string;
  open: OpenFigures | null;
  capped: boolean;
  keys: number[];
  writes: number[];
  caret?: number | null;
  typingCut?: boolean;
}

/** One place to run an editor: evaluate in its page, press a key, throw it away. */
interface Session {
  evaluate<T>(expression: string, timeoutMs: number): Promise<T>;
  pressKey(): Promise<void>;
  dispose(): Promise<void>;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const TIMED_OUT = Symbol("timed out");
async function within<T>(promise: Promise<T>, ms: number): Promise<T | typeof TIMED_OUT> {
  let timer: NodeJS.Timeout | undefined;
  const result = await Promise.race([promise, new Promise<typeof TIMED_OUT>((r) => (timer = setTimeout(() => r(TIMED_OUT), ms)))]);
  clearTimeout(timer);
  return result;
}

async function measure(session: Session, kind: string, bytes: number): Promise<Row> {
  const row: Row = { kind, open: null, capped: false, keys: [], writes: [] };
  const deadline = Date.now() + CAP_MS;
  try {
    // The page may freeze as soon as the opening starts, before it can answer.
    await session.evaluate(`window.largeBench.start(${JSON.stringify(kind)}, ${bytes}, ${WHOLE.has(bytes)})`, CAP_MS);
  } catch {
    row.capped = true;
    return row;
  }
  for (;;) {
    const left = deadline - Date.now();
    const status = left > 0 ? await session.evaluate<OpenFigures>("window.largeBench.status()", left).catch(() => TIMED_OUT) : TIMED_OUT;
    if (status === TIMED_OUT) {
      row.capped = true;
      return row;
    }
    row.open = status;
    if (status.error || status.settled !== null) break;
    await sleep(250);
  }
  if (row.open?.error) return row;
  const middle = Math.floor((row.open!.blocks || 1) / 2);
  try {
    await session.evaluate(`window.largeBench.startTyping(${middle})`, CAP_MS);
    await sleep(300);
    for (let i = 0; i < KEYS; i++) {
      await session.pressKey();
      const until = Date.now() + 30_000;
      while ((await session.evaluate<number>("window.largeBench.keyCount()", 30_000)) <= i && Date.now() < until) await sleep(5);
    }
    const typing = await session.evaluate<{ keys: number[]; writes: number[]; caret?: number | null }>("window.largeBench.typing()", 30_000);
    row.caret = typing.caret;
    row.keys = typing.keys;
    row.writes = typing.writes;
  } catch {
    // A page too slow to answer while typing shows no typing figures.
    row.typingCut = true;
  }
  return row;
}

const fmt = (ms: number | null | undefined) =>
  ms === null || ms === undefined ? "-" : ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${ms.toFixed(1)} ms`;

function print(engine: string, bytes: number, rows: Row[]) {
  const head = `${engine} ${(bytes / 1000).toFixed(0)} KB${WHOLE.has(bytes) ? " (put in whole)" : ""}`;
  console.log(`\n${head}`);
  console.log("kind    blocks  first screen  settled     longest task  caret put  typing p50  typing p90  write-back p50  p90");
  for (const r of rows) {
    const o = r.open;
    const cap = `> ${CAP_MS / 1000} s`;
    console.log(
      [
        r.kind.padEnd(6),
        String(o?.blocks || "-").padStart(6),
        (o?.firstScreen === null && r.capped ? cap : fmt(o?.firstScreen)).padStart(12),
        (r.capped ? cap : fmt(o?.settled)).padStart(10),
        (r.capped ? `> ${fmt(o?.longest ?? 0)}` : fmt(o?.longest)).padStart(13),
        fmt(r.caret).padStart(10),
        fmt(percentile(r.keys, 0.5)).padStart(11),
        fmt(percentile(r.keys, 0.9)).padStart(11),
        fmt(percentile(r.writes, 0.5)).padStart(15),
        fmt(percentile(r.writes, 0.9)).padStart(9),
        o?.error ? ` error: ${o.error}` : r.typingCut ? " (typing cut off: no answer within 30 s)" : "",
      ].join("  "),
    );
  }
  const ratio = (a: number | null | undefined, b: number | null | undefined) => (a && b ? (a / b).toFixed(2) : "-");
  const bare = rows.find((r) => r.kind === "bare");
  for (const r of rows) {
    if (r === bare || r.kind === "base" || !bare?.open?.settled || !r.open?.settled) continue;
    console.log(
      `  ${r.kind}/bare: first screen ${ratio(r.open.firstScreen, bare.open.firstScreen)}, settled ${ratio(r.open.settled, bare.open.settled)}, ` +
        `typing p90 ${ratio(percentile(r.keys, 0.9), percentile(bare.keys, 0.9))}, write-back p50 ${ratio(percentile(r.writes, 0.5), percentile(bare.writes, 0.5))}`,
    );
  }
  // Each "after" over the "base" run just before it.
  rows.forEach((r, i) => {
    const base = rows.slice(0, i).reverse().find((b) => b.kind === "base");
    if (r.kind !== "after" || !base?.open || !r.open) return;
    const settled = (x: Row) => (x.capped ? null : x.open?.settled);
    console.log(
      `  after/base: first screen ${ratio(r.open.firstScreen, base.open!.firstScreen)}, settled ${ratio(settled(r), settled(base))}, ` +
        `longest task ${ratio(r.open.longest, base.open!.longest)}, typing p90 ${ratio(percentile(r.keys, 0.9), percentile(base.keys, 0.9))}`,
    );
  });
}

let dist: string;
beforeAll(async () => {
  dist = await buildLargeHarness();
}, 300_000);
afterAll(() => {
  if (dist) rmSync(dist, { recursive: true, force: true });
});

it.runIf(ENGINES.includes("chromium"))("Chromium", async () => {
  const server: StaticServer = await serveStatic(dist);
  let browser: Browser = await launchChromium();
  try {
    for (const bytes of SIZES) {
      const rows: Row[] = [];
      for (const kind of Array.from({ length: ROUNDS }, () => KINDS).flat()) {
        const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
        const page: Page = await context.newPage();
        await page.goto(server.url + "/", { waitUntil: "load" });
        const session: Session = {
          evaluate: async (expression, ms) => {
            const r = await within(page.evaluate(expression), ms);
            if (r === TIMED_OUT) throw new Error("timed out");
            return r as never;
          },
          pressKey: () => page.keyboard.press("a"),
          dispose: () => context.close(),
        };
        const row = await measure(session, kind, bytes);
        rows.push(row);
        if (row.capped) {
          // A page still working would take a core from the next measurement.
          await within(browser.close(), 10_000);
          browser = await launchChromium();
        } else {
          await session.dispose();
        }
      }
      print("Chromium", bytes, rows);
    }
  } finally {
    await browser.close().catch(() => undefined);
    await server.close();
  }
}, 24 * 3600_000);

it.runIf(ENGINES.includes("desktop"))("desktop window", async () => {
  // The test build of the executable with the harness page embedded in place of the program's.
  const build = process.env.LARGE_DESKTOP_BUILD ?? "/tmp/lumora-large-bench-build";
  for (const args of [
    ["-S", path.join(repoRoot, "native"), "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo", `-DLUMORA_DIST_DIR=${dist}`],
    ["--build", build, "--target", "lumora-automation"],
  ]) {
    const r = spawnSync("cmake", args, { encoding: "utf8" });
    if (r.status !== 0) throw new Error(`cmake ${args.join(" ")} failed:\n${r.stdout}\n${r.stderr}`);
  }
  const executable = path.join(build, "lumora-automation");
  const runs = KINDS.flatMap((kind) => [
    ...(kind === "after" && BASELINE_BUILD ? [{ kind: "base", executable: path.join(BASELINE_BUILD, "lumora-automation") }] : []),
    { kind, executable },
  ]);
  for (const bytes of SIZES) {
    const rows: Row[] = [];
    for (const run of Array.from({ length: ROUNDS }, () => runs).flat()) {
      const kind = run.kind === "base" ? "after" : run.kind;
      const app: DesktopApp = await launchDesktop({ executable: run.executable });
      const session: Session = {
        evaluate: async (expression, ms) => {
          const r = await within(app.evaluate(`return ${expression};`), ms);
          if (r === TIMED_OUT) throw new Error("timed out");
          return r as never;
        },
        pressKey: () => app.key("a"),
        dispose: () => app.dispose(),
      };
      try {
        await app.waitForShown(30_000);
        await app.waitFor("return !!window.largeBench", 30_000);
        rows.push({ ...(await measure(session, kind, bytes)), kind: run.kind });
      } catch (e) {
        rows.push({ kind: run.kind, open: null, capped: false, keys: [], writes: [] });
        console.log(`desktop ${run.kind} ${bytes}: ${String(e)}`);
      } finally {
        await session.dispose();
      }
    }
    print("Desktop window (WebKitGTK)", bytes, rows);
  }
}, 24 * 3600_000);

// Long documents in the program's desktop window, timed from outside as a user meets them: each key
// from its X key press to the window's next repaint on the X server (the damage the server
// reports for the window; key_repaint.c), on a quiet processor and on a busy one (the window's
// processes pinned to two cores, each running a busy loop beside it), next to a 10 KB control
// of the same shape. Prints figures; asserts nothing. A third layer, "pinned", is the window on
// those two cores without the busy loops: what the pinning alone changes.
//
//   npx vitest run --config bench/large-docs/vitest.config.ts window-keys
//   WINDOW_SIZES=10,1000 WINDOW_LAYERS=quiet WINDOW_KEYS=20 npx vitest run ... window-keys
//
// Documents: WINDOW_GENERATOR (a program writing doc-<KB>k.md of headings, paragraphs, lists,
// tables and code fences into a folder, run as `GENERATOR DIR KB...`) where given and present,
// and this folder's own generate.mjs ("own" rows) for the sizes in WINDOW_OWN_SIZES.
// Per document and layer, in one window of 1100 x 800 with the caret's blink off: first screen
// (drop to the document's text in the editor), arrived (the file's last heading in the editor;
// capped at WINDOW_CAP_S), memory of all the window's processes (PSS), key to repaint
// p50/p90 at the top, the middle and the end of the formatted view, a save (Ctrl+S to the tab's
// unsaved mark gone), switching to the source view and its keys at the same three places.
// WINDOW_BASELINE_BUILD names an earlier build folder whose lumora-automation runs in turns.
import { afterAll, beforeAll, it } from "vitest";
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync, chmodSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { launchDesktop, repoRoot, type DesktopApp } from "../../e2e/support/desktop";
// @ts-expect-error plain JavaScript module
import { generateDocument } from "./generate.mjs";
import { percentile } from "./figures";
import { MIDDLE } from "./windowProbes";

const list = (value: string) => value.split(",").filter(Boolean);
const SIZES = list(process.env.WINDOW_SIZES ?? "10,1000,8000").map(Number);
const OWN_SIZES = list(process.env.WINDOW_OWN_SIZES ?? "1000").map(Number);
const LAYERS = list(process.env.WINDOW_LAYERS ?? "quiet,busy");
const KEYS = Number(process.env.WINDOW_KEYS ?? 20);
const KEY_GAP_MS = Number(process.env.WINDOW_KEY_GAP_MS ?? 100);
const CAP_MS = Number(process.env.WINDOW_CAP_S ?? 300) * 1000;
const BUSY_CORES = process.env.WINDOW_BUSY_CORES ?? "6,7";
const GENERATOR = process.env.WINDOW_GENERATOR ?? "/work/shared/tools/gen-long-markdown";
const BASELINE = process.env.WINDOW_BASELINE_BUILD;
const SOURCE = process.env.WINDOW_SOURCE !== "0";

const trace = process.env.WINDOW_TRACE ? (what: string) => console.log(`  ${new Date().toISOString().slice(11, 19)} ${what}`) : () => undefined;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const scratch = mkdtempSync(path.join(tmpdir(), "lumora-window-keys-"));
const helper = path.join(scratch, "key_repaint");

const fmt = (ms: number | null | undefined) =>
  ms === null || ms === undefined ? "-" : ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${ms.toFixed(0)} ms`;
const pair = (keys: number[]) => `${fmt(percentile(keys, 0.5))}/${fmt(percentile(keys, 0.9))}`;

/** Presses keys into a window and answers each key's time to the window's next repaint. */
class KeyClock {
  private readonly proc: ChildProcess;
  private readonly lines: string[] = [];
  private waiter: (() => void) | null = null;
  constructor(display: string, xid: number) {
    this.proc = spawn(helper, [String(xid), "60000"], { env: { ...process.env, DISPLAY: display }, stdio: ["pipe", "pipe", "inherit"] });
    createInterface({ input: this.proc.stdout! }).on("line", (line) => {
      this.lines.push(line);
      this.waiter?.();
    });
  }
  async next(): Promise<string> {
    while (this.lines.length === 0) await new Promise<void>((r) => (this.waiter = r));
    this.waiter = null;
    return this.lines.shift()!;
  }
  async send(line: string): Promise<string> {
    this.proc.stdin!.write(line + "\n");
    return this.next();
  }
  /** Key press to repaint in ms (-1: no repaint within a minute). */
  async press(key = "a"): Promise<number> {
    return Number(await this.send(key));
  }
  close(): void {
    this.proc.stdin!.end();
    this.proc.kill();
  }
}

// The window's processes: the program and every process below it.
function processTree(root: number): number[] {
  const children = new Map<number, number[]>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      children.set(ppid, [...(children.get(ppid) ?? []), Number(entry)]);
    } catch {
      /* gone meanwhile */
    }
  }
  const out: number[] = [];
  const walk = (pid: number) => {
    out.push(pid);
    for (const c of children.get(pid) ?? []) walk(c);
  };
  walk(root);
  return out;
}

function memoryMB(root: number): number {
  let kb = 0;
  for (const pid of processTree(root)) {
    try {
      const m = /^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
      if (m) kb += Number(m[1]);
    } catch {
      /* gone meanwhile */
    }
  }
  return kb / 1024;
}

// Busy loops on the cores the window is pinned to, started and ended by this run only.
function startBusy(): ChildProcess[] {
  return list(BUSY_CORES).map((core) => spawn("taskset", ["-c", core, process.execPath, "-e", "for(;;){}"], { stdio: "ignore" }));
}
function stopBusy(loops: ChildProcess[]): void {
  for (const loop of loops) loop.kill("SIGKILL");
}

// Runs the program pinned to the busy cores: every process it starts inherits the pinning.
function pinned(executable: string): string {
  const wrapper = path.join(scratch, `pinned-${path.basename(path.dirname(executable))}-${Math.random().toString(36).slice(2)}.sh`);
  writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${BUSY_CORES} ${JSON.stringify(executable)}\n`);
  chmodSync(wrapper, 0o755);
  return wrapper;
}

// Quiet for two seconds: a 10 ms timer in the page never ran late by more than 50 ms meanwhile.
const QUIET = `
  const b = (window.__windowBench ??= { lastBeat: performance.now(), lastBusy: performance.now(), on: false });
  if (!b.on) {
    b.on = true;
    const beat = () => {
      const now = performance.now();
      if (now - b.lastBeat > 60) b.lastBusy = now;
      b.lastBeat = now;
      if (b.on) setTimeout(beat, 10);
    };
    b.lastBeat = b.lastBusy = performance.now();
    setTimeout(beat, 10);
  }
  const now = performance.now();
  const quiet = now - b.lastBeat < 60 && now - b.lastBusy > 2000;
  if (quiet) b.on = false;
  return quiet;`;

// The source view's caret at a share of its text, on a line's end, scrolled into view.
const SOURCE_CARET = (share: number) => `
  const area = document.querySelector('[data-testid="source-editor"] textarea') ?? document.querySelector("textarea");
  if (!area) return false;
  let at = Math.floor(area.value.length * ${share});
  const eol = area.value.indexOf("\\n", at);
  at = eol < 0 ? area.value.length : eol;
  area.focus();
  area.setSelectionRange(at, at);
  area.blur();
  area.focus();
  return true;`;

// In the source view, per key: from the key's event to the text area's input event (the engine's
// edit of its text), that event's handlers (the page's own work: the history, the document text,
// the tab's state), and from there to the end of the task.
const SOURCE_SPLIT = `
  if (window.__sourceSplit) return 1;
  const s = (window.__sourceSplit = { keys: [], down: 0, input: 0 });
  window.addEventListener("keydown", () => (s.down = performance.now()), { capture: true });
  window.addEventListener("input", () => (s.input = performance.now()), { capture: true });
  window.addEventListener("input", () => {
    const handled = performance.now();
    const key = [s.input - s.down, handled - s.input, 0];
    s.keys.push(key);
    setTimeout(() => (key[2] = performance.now() - handled), 0);
  });
  return 1;`;

interface Figures {
  first: number | null;
  arrived: number | null;
  memory: number | null;
  rich: Record<string, number[]>;
  save: number | null;
  toSource: number | null;
  source: Record<string, number[]>;
  // Per place: the medians of the engine's edit, the page's handlers and the rest of the task.
  split: Record<string, number[]>;
  memoryAfter: number | null;
  note: string;
}

// The editor's elements in the page, after the keys at a place: a few screens' worth where far
// blocks are kept out of the page.
const IN_PAGE = `return document.querySelector(".ProseMirror")?.childElementCount ?? 0`;

async function typeKeys(clock: KeyClock): Promise<number[]> {
  const keys: number[] = [];
  for (let i = 0; i < KEYS; i++) {
    const ms = await clock.press("a");
    if (ms >= 0) keys.push(ms);
    await sleep(KEY_GAP_MS);
  }
  return keys;
}

async function settle(app: DesktopApp, ms: number): Promise<boolean> {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    if (await app.evaluate<boolean>(QUIET).catch(() => false)) return true;
    await sleep(250);
  }
  return false;
}

async function measure(executable: string, file: string, layer: string): Promise<Figures> {
  const busy = layer === "busy";
  const f: Figures = { first: null, arrived: null, memory: null, rich: {}, save: null, toSource: null, source: {}, split: {}, memoryAfter: null, note: "" };
  const config = path.join(scratch, "config");
  mkdirSync(path.join(config, "gtk-3.0"), { recursive: true });
  writeFileSync(path.join(config, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-cursor-blink=false\n");
  const loops = busy ? startBusy() : [];
  const app = await launchDesktop({ executable: layer === "quiet" ? executable : pinned(executable), env: { XDG_CONFIG_HOME: config } });
  let clock: KeyClock | null = null;
  try {
    await app.waitForShown(60_000);
    await app.waitFor(`return document.querySelectorAll("[role=tab]").length > 0 && !!document.querySelector(".ProseMirror")`, 120_000);
    const { xid } = await app.state();
    spawnSync("xdotool", ["windowsize", "--sync", String(xid), "1100", "800"], { env: { ...process.env, DISPLAY: app.display } });
    clock = new KeyClock(app.display, xid as number);
    await clock.next();
    const name = path.basename(file).replace(/\.md$/, "");
    const t0 = Date.now();
    await app.dragFiles([file], 500, 300);
    await app.waitFor(
      `return document.title.includes(${JSON.stringify(name)}) && (document.querySelector(".ProseMirror")?.textContent.length ?? 0) > 200`,
      CAP_MS,
    );
    f.first = Date.now() - t0;
    trace(`first screen ${f.first} ms`);
    // Arrived: the file's last heading is among the editor's last blocks.
    const text = readFileSync(file, "utf8");
    const last = text.slice(text.lastIndexOf("\n#") + 1).split("\n")[0]!.replace(/^#+\s*/, "");
    try {
      await app.waitFor(
        `const doc = document.querySelector(".ProseMirror")?.pmViewDesc?.node;
         if (!doc) return false;
         for (let i = doc.childCount - 1; i >= Math.max(0, doc.childCount - 400); i--) if (doc.child(i).textContent.includes(${JSON.stringify(last)})) return true;
         return false;`,
        CAP_MS,
      );
      f.arrived = Date.now() - t0;
    } catch {
      f.note += " not arrived within the cap;";
    }
    await settle(app, CAP_MS);
    f.memory = memoryMB(app.process.pid!);
    trace(`arrived ${f.arrived} ms`);
    await clock.send("focus");
    // Formatted view: top, middle, end.
    await app.key("ctrl+Home");
    await settle(app, 20_000);
    trace("typing at the top");
    f.rich.top = await typeKeys(clock);
    f.note += ` top: ${await app.evaluate<number>(IN_PAGE)} blocks in the page;`;
    await app.evaluate(MIDDLE(true));
    let at: { x: number; y: number } | null = null;
    for (let i = 0; i < 40 && at === null; i++) {
      await sleep(500);
      at = await app.evaluate(MIDDLE(false));
    }
    if (at) {
      await app.click(at.x, at.y);
      await settle(app, 20_000);
      f.rich.middle = await typeKeys(clock);
      f.note += ` middle: ${await app.evaluate<number>(IN_PAGE)} blocks in the page;`;
    } else f.note += " no paragraph in the middle;";
    await app.key("ctrl+End");
    await settle(app, 20_000);
    trace("typing at the end");
    f.rich.end = await typeKeys(clock);
    f.note += ` end: ${await app.evaluate<number>(IN_PAGE)} blocks in the page;`;
    const s0 = Date.now();
    await app.key("ctrl+s");
    try {
      await app.waitFor(`return !document.title.includes("\\u2022")`, CAP_MS);
      f.save = Date.now() - s0;
    } catch {
      f.note += " save not done;";
    }
    if (SOURCE) {
      await settle(app, 20_000);
      const v0 = Date.now();
      await app.key("ctrl+slash");
      await app.waitFor(`return (document.querySelector("textarea")?.value.length ?? 0) > 1000`, CAP_MS);
      f.toSource = Date.now() - v0;
      for (const [place, share] of [
        ["top", 0.001],
        ["middle", 0.5],
        ["end", 1],
      ] as const) {
        await app.evaluate(SOURCE_CARET(share));
        await app.evaluate(SOURCE_SPLIT);
        await settle(app, 20_000);
        await app.evaluate("window.__sourceSplit.keys = []; return 1");
        f.source[place] = await typeKeys(clock);
        const keys = await app.evaluate<number[][]>("return window.__sourceSplit.keys");
        f.split[place] = [0, 1, 2].map((i) => percentile(keys.map((k) => k[i]!), 0.5) ?? 0);
      }
    }
    f.memoryAfter = memoryMB(app.process.pid!);
  } catch (e) {
    f.note += ` ${String(e).slice(0, 160)}`;
  } finally {
    clock?.close();
    await app.dispose();
    stopBusy(loops);
  }
  return f;
}

function documents(): { label: string; file: string; bytes: number }[] {
  const out: { label: string; file: string; bytes: number }[] = [];
  if (existsSync(GENERATOR)) {
    const dir = path.join(scratch, "generated");
    mkdirSync(dir, { recursive: true });
    const r = spawnSync(GENERATOR, [dir, ...SIZES.map(String)], { encoding: "utf8" });
    if (r.status !== 0) throw new Error(`${GENERATOR} failed: ${r.stderr}`);
    for (const kb of SIZES) {
      const file = path.join(dir, `doc-${kb}k.md`);
      out.push({ label: `gen ${kb} KB`, file, bytes: statSync(file).size });
    }
  } else console.log(`(no ${GENERATOR}: only this folder's own documents)`);
  for (const kb of OWN_SIZES) {
    const file = path.join(scratch, `own-${kb}k.md`);
    writeFileSync(file, generateDocument(kb * 1000) as string);
    out.push({ label: `own ${kb} KB`, file, bytes: statSync(file).size });
  }
  return out;
}

beforeAll(() => {
  const r = spawnSync("cc", ["-O2", "-o", helper, path.join(repoRoot, "bench/large-docs/key_repaint.c"), "-lX11", "-lXdamage", "-lXtst"], { encoding: "utf8" });
  if (r.status !== 0) throw new Error(`building the key clock failed:\n${r.stderr}`);
});
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

it("key press to window repaint on long documents, quiet and busy", async () => {
  const builds: [string, string][] = [["this", path.join(repoRoot, "build/lumora-automation")]];
  if (BASELINE) builds.unshift(["base", path.join(BASELINE, "lumora-automation")]);
  const gedit = spawnSync("sh", ["-c", "command -v gedit"], { encoding: "utf8" }).stdout.trim();
  console.log(gedit ? `gedit at ${gedit} (not driven by this benchmark)` : "gedit: not installed on this machine");
  console.log(
    "\ndocument      layer  build  first    arrived   memory  rich top p50/p90   middle        end           save     to source  source top     middle        end           memory after",
  );
  for (const doc of documents()) {
    for (const layer of LAYERS) {
      for (const [build, exe] of builds) {
        const f = await measure(exe, doc.file, layer);
        console.log(
          [
            doc.label.padEnd(12),
            layer.padEnd(5),
            build.padEnd(5),
            fmt(f.first).padStart(7),
            fmt(f.arrived).padStart(8),
            (f.memory === null ? "-" : `${f.memory.toFixed(0)} MB`).padStart(8),
            pair(f.rich.top ?? []).padStart(16),
            pair(f.rich.middle ?? []).padStart(13),
            pair(f.rich.end ?? []).padStart(13),
            fmt(f.save).padStart(8),
            fmt(f.toSource).padStart(9),
            pair(f.source.top ?? []).padStart(13),
            pair(f.source.middle ?? []).padStart(13),
            pair(f.source.end ?? []).padStart(13),
            (f.memoryAfter === null ? "-" : `${f.memoryAfter.toFixed(0)} MB`).padStart(9),
            f.note,
          ].join("  "),
        );
        const split = Object.entries(f.split).map(([place, [edit, page, rest]]) => `${place} ${fmt(edit)} + ${fmt(page)} + ${fmt(rest)}`);
        if (split.length > 0) console.log(`${"".padEnd(27)}source view, in the page per key (engine's edit + page's handlers + rest of the task, p50): ${split.join(", ")}`);
      }
    }
  }
}, 24 * 3600_000);

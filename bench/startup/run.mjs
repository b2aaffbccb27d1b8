// Start-up and idle benchmark (prints figures, asserts nothing):
//   node bench/startup/run.mjs [build-dir] [runs] [idle-seconds] [baseline-build-dir]
// Lumora (its test build, which reports its moments on its control pipe) next to a bare GTK +
// WebKitGTK window that loads a one-line page from a custom scheme and is shown by that page's
// script, measured in the same run, alternating, each run with a fresh profile:
//   - cold start to window shown, and to ready (Lumora: its tab's title set by the page; the bare
//     window: its page loaded); for Lumora also to its formatted editor taking input (asked
//     through the control pipe once the title is set);
//   - then, once both have sat still for a while, the CPU each process uses over the idle
//     seconds (20 by default) and the proportional set size (PSS) of all their processes.
// Then the time to serve the largest embedded file, decode included. Uses $DISPLAY, or starts
// a private Xvfb. With a baseline build directory (an earlier checkout's build, not built
// here), its lumora-automation is started in the same turns and its figures printed next to
// this build's. Idle seconds of 0 leave out the idle figures (and their wait).
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL("../..", import.meta.url));
const build = resolve(process.argv[2] ?? join(root, "build"));
const runs = Number(process.argv[3] ?? 7);
const idleSeconds = Number(process.argv[4] ?? 20);
const baseline = process.argv[5] ? resolve(process.argv[5]) : null;
const measureIdle = idleSeconds > 0;
// After ready: past the caret's blinking (GTK stops it 10 s after the last move by default) and
// start-up's deferred work (session save, late chunks).
const SETTLE_MS = 15_000;
const CLK_TCK = Number(spawnSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).stdout) || 100;

const built = spawnSync("cmake", ["--build", build, "--target", "lumora-automation", "lumora_bench_serve", "lumora_bench_bare_window"], {
  stdio: "inherit",
});
if (built.status !== 0) process.exit(1);

let xvfb;
if (!process.env.DISPLAY) {
  const display = `:${100 + Math.floor(Math.random() * 40)}`;
  xvfb = spawn("Xvfb", [display, "-screen", "0", "1280x860x24", "-nolisten", "tcp"], { stdio: "ignore" });
  process.env.DISPLAY = display;
  await new Promise((r) => setTimeout(r, 1000));
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** `pid` and every process below it, each with its short name. */
function processTree(pid) {
  const children = new Map();
  const names = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      const ppid = Number(stat.slice(close + 2).split(" ")[1]);
      names.set(Number(entry), stat.slice(stat.indexOf("(") + 1, close));
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const tree = [];
  const walk = (p) => {
    tree.push({ pid: p, name: names.get(p) ?? "?" });
    for (const c of children.get(p) ?? []) walk(c);
  };
  walk(pid);
  return tree;
}

/** User plus system CPU time of a process, in clock ticks. */
function cpuTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

function pssKiB(pid) {
  try {
    const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

// The web engine's helpers, by their (truncated) process names.
const role = (p, host) => (p.pid === host ? "host" : p.name.startsWith("WebKitWebProces") ? "web" : "other");

// Answers, in the page, the wall-clock time at which the formatted editor first took input.
const EDITABLE_PROBE = `return await new Promise((done) => {
  const check = () => document.querySelector('.ProseMirror[contenteditable="true"]')
    ? done(performance.timeOrigin + performance.now()) : requestAnimationFrame(check);
  check();
});`;

/** Starts `exe`; ms from spawn to the first line matching each marker; then idle CPU and PSS. */
function measure(exe, markers, { idle = true, editable = false } = {}) {
  return new Promise((resolveRun, reject) => {
    const home = mkdtempSync(join(tmpdir(), "lumora-bench-"));
    const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache"),
                  DBUS_SESSION_BUS_ADDRESS: "disabled:", NO_AT_BRIDGE: "1" };
    const start = performance.now();
    const startEpoch = Date.now();
    const child = spawn(exe, [], { env, stdio: ["pipe", "pipe", "ignore"] });
    const seen = {};
    let buffer = "";
    let sampled = false;
    const timer = setTimeout(() => child.kill("SIGKILL"), 60_000 + SETTLE_MS + idleSeconds * 1000);
    const end = () => {
      for (const p of processTree(child.pid).reverse()) {
        try {
          process.kill(p.pid, "SIGKILL");
        } catch {
          // already gone
        }
      }
    };
    const sample = async () => {
      await sleep(SETTLE_MS);
      const tree = processTree(child.pid);
      const before = new Map(tree.map((p) => [p.pid, cpuTicks(p.pid)]));
      await sleep(idleSeconds * 1000);
      const cpu = { host: 0, web: 0, other: 0 };
      const pss = { host: 0, web: 0, other: 0 };
      for (const p of tree) {
        const r = role(p, child.pid);
        cpu[r] += ((cpuTicks(p.pid) - before.get(p.pid)) / CLK_TCK / idleSeconds) * 100;
        pss[r] += pssKiB(p.pid) / 1024;
      }
      seen.cpu = cpu;
      seen.pss = pss;
      end();
    };
    child.stdout.on("data", (chunk) => {
      buffer += chunk;
      let nl;
      while ((nl = buffer.indexOf("\n")) >= 0) {
        const line = buffer.slice(0, nl);
        buffer = buffer.slice(nl + 1);
        for (const [name, test] of Object.entries(markers)) {
          if (!(name in seen) && test(line)) seen[name] = performance.now() - start;
        }
        if (editable && "ready" in seen && !("editableAsked" in seen)) {
          seen.editableAsked = true;
          child.stdin.write(JSON.stringify({ id: 1, op: "eval", body: EDITABLE_PROBE }) + "\n");
        }
        const answer = /^@@lumora (\{"id":1,.*)$/.exec(line);
        if (answer) {
          const reply = JSON.parse(answer[1]);
          if (reply.ok) seen.editable = reply.value - startEpoch;
        }
        const wanted = editable ? [...Object.keys(markers), "editable"] : Object.keys(markers);
        if (!sampled && wanted.every((k) => k in seen)) {
          sampled = true;
          if (idle) sample().catch(end);
          else end();
        }
      }
    });
    child.on("exit", () => {
      clearTimeout(timer);
      rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
      if (Object.keys(markers).every((k) => k in seen) && (!editable || "editable" in seen) && (!idle || seen.cpu)) resolveRun(seen);
      else reject(new Error(`${exe} ended before reporting ${Object.keys(markers).join(", ")}`));
    });
  });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const lumora = join(build, "lumora-automation");
const bare = join(build, "lumora_bench_bare_window");
const before = baseline && join(baseline, "lumora-automation");
for (const exe of [lumora, bare, before].filter(Boolean)) if (!existsSync(exe)) throw new Error(`${exe} is missing`);

const bareMarkers = { shown: (l) => l === "shown", ready: (l) => l === "loaded" };
const lumoraMarkers = {
  created: (line) => line.includes('"event":"ready"'),
  shown: (line) => line.includes('"event":"shown"'),
  loaded: (line) => line.includes('"event":"loaded"'),
  // The page sets the bare "Lumora" before its tabs are back; ready is the tab's title.
  ready: (line) => line.includes('"event":"title"') && line.includes("\u2014 Lumora"),
};
const results = { lumora: [], bare: [], before: [] };
// One warm-up each, so the disk cache is equally warm for all.
await measure(bare, bareMarkers, { idle: false });
await measure(lumora, lumoraMarkers, { idle: false });
if (before) await measure(before, lumoraMarkers, { idle: false });
for (let i = 0; i < runs; i++) {
  results.bare.push(await measure(bare, bareMarkers, { idle: measureIdle }));
  // The two builds take turns at going first, so neither always follows the bare window.
  const pair = [
    ["lumora", lumora],
    ["before", before],
  ].filter(([, exe]) => exe);
  if (i % 2) pair.reverse();
  for (const [who, exe] of pair) results[who].push(await measure(exe, lumoraMarkers, { editable: true, idle: measureIdle }));
}

const of = (who, pick) => median(results[who].map(pick));
const pad = (text, n) => String(text).padStart(n);
const ms = (v) => pad(`${v.toFixed(0)} ms`, 9);
const pct = (v) => pad(`${v.toFixed(1)} %`, 9);
const mb = (v) => pad(`${v.toFixed(0)} MB`, 9);
function row(label, pick, format, compare, target = "") {
  const l = of("lumora", pick);
  const b = of("bare", pick);
  let line = `  ${label.padEnd(34)}${format(l)}  ${format(b)}   ${compare(l, b).padStart(9)}`;
  if (before) {
    const e = of("before", pick);
    line += `   ${format(e)}   ${compare(e, b).padStart(9)}`;
  }
  console.log(line + (target ? `   (target: ${target})` : ""));
}
const ratio = (l, b) => `${(l / b).toFixed(2)}x`;
const diff = (unit, digits) => (l, b) => `${l - b >= 0 ? "+" : ""}${(l - b).toFixed(digits)} ${unit}`;
const total = (part) => (r) => r[part].host + r[part].web + r[part].other;

console.log(`start-up and idle, median of ${runs} cold starts each (fresh profile each, alternating):`);
const heading = `  ${"".padEnd(34)}${pad("lumora", 9)}  ${pad("bare", 9)}   ${pad("lumora-bare", 9)}`;
console.log(before ? `${heading}   ${pad("before", 9)}   ${pad("before-bare", 9)}` : heading);
row("window shown", (r) => r.shown, ms, ratio, "1.15x or less");
row("ready (title set / loaded)", (r) => r.ready, ms, diff("ms", 0), "+400 ms or less");
row("editor takes input / loaded", (r) => r.editable ?? r.ready, ms, diff("ms", 0));
if (measureIdle) {
  row(`idle CPU over ${idleSeconds} s, web process`, (r) => r.cpu.web, pct, diff("pp", 1), "+1 pp or less");
  row(`idle CPU over ${idleSeconds} s, host`, (r) => r.cpu.host, pct, diff("pp", 1), "+1 pp or less");
  row(`idle CPU over ${idleSeconds} s, all`, total("cpu"), pct, diff("pp", 1));
  row("PSS at idle, all processes", total("pss"), mb, diff("MB", 0), "+80 MB or less");
  row("PSS at idle, web process", (r) => r.pss.web, mb, diff("MB", 0));
  row("PSS at idle, host", (r) => r.pss.host, mb, diff("MB", 0));
  row("PSS at idle, other helpers", (r) => r.pss.other, mb, diff("MB", 0));
}
if (before) {
  // Each turn's own difference: the load of a shared machine moves both builds of a turn alike.
  const turns = (pick) => median(results.lumora.map((r, i) => pick(r) - pick(results.before[i])));
  const signed = (v) => `${v >= 0 ? "+" : ""}${v.toFixed(0)} ms`;
  console.log(`  lumora-before in the same turn, median: window shown ${signed(turns((r) => r.shown))}, ready ${signed(turns((r) => r.ready))}, editor takes input ${signed(turns((r) => r.editable ?? r.ready))}`);
  // The page's own part, without the engine's launch that comes before it.
  const after = (who, pick) => of(who, (r) => pick(r) - r.shown);
  console.log(`  after the window shown, median: ready ${after("lumora", (r) => r.ready).toFixed(0)} ms (before: ${after("before", (r) => r.ready).toFixed(0)} ms), editor takes input ${after("lumora", (r) => r.editable ?? r.ready).toFixed(0)} ms (before: ${after("before", (r) => r.editable ?? r.ready).toFixed(0)} ms)`);
}
const beforeToo = (pick) => (before ? `   (before: ${ms(of("before", pick)).trim()})` : "");
console.log(`  lumora's page loaded (load finished):   ${ms(of("lumora", (r) => r.loaded))}${beforeToo((r) => r.loaded)}`);
console.log(`  lumora's window created (before its page starts loading): ${ms(of("lumora", (r) => r.created))}${beforeToo((r) => r.created)}`);
console.log("  (the page shows the window from its reveal script; the application starts once it is shown, its files requested meanwhile)");
const serve = spawnSync(join(build, "lumora_bench_serve"), { encoding: "utf8" });
process.stdout.write("  " + serve.stdout);
xvfb?.kill();

// Start-up benchmark (prints figures, asserts nothing):
//   node bench/startup/run.mjs [build-dir] [runs]
// Cold start to window shown and to page loaded for Lumora (its test build, which reports
// both moments on its control pipe) next to a bare GTK + WebKitGTK window that loads a
// one-line page from a custom scheme and is shown by that page's script, measured in the
// same run, alternating, each run with a fresh profile. Then the time to serve the largest
// embedded file, decode included. Uses $DISPLAY, or starts a private Xvfb.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL("../..", import.meta.url));
const build = resolve(process.argv[2] ?? join(root, "build"));
const runs = Number(process.argv[3] ?? 7);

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

/** Starts `exe`, returns ms from spawn to the first line matching each marker. */
function measure(exe, markers) {
  return new Promise((resolveRun, reject) => {
    const home = mkdtempSync(join(tmpdir(), "lumora-bench-"));
    const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache"),
                  DBUS_SESSION_BUS_ADDRESS: "disabled:", NO_AT_BRIDGE: "1" };
    const start = performance.now();
    const child = spawn(exe, [], { env, stdio: ["pipe", "pipe", "ignore"] });
    const seen = {};
    let buffer = "";
    const timer = setTimeout(() => child.kill("SIGKILL"), 30_000);
    child.stdout.on("data", (chunk) => {
      buffer += chunk;
      let nl;
      while ((nl = buffer.indexOf("\n")) >= 0) {
        const line = buffer.slice(0, nl);
        buffer = buffer.slice(nl + 1);
        for (const [name, test] of Object.entries(markers)) {
          if (!(name in seen) && test(line)) seen[name] = performance.now() - start;
        }
        if (Object.keys(seen).length === Object.keys(markers).length) child.kill("SIGKILL");
      }
    });
    child.on("exit", () => {
      clearTimeout(timer);
      rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
      if (Object.keys(seen).length === Object.keys(markers).length) resolveRun(seen);
      else reject(new Error(`${exe} ended before reporting ${Object.keys(markers).join(", ")}`));
    });
  });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const lumora = join(build, "lumora-automation");
const bare = join(build, "lumora_bench_bare_window");
for (const exe of [lumora, bare]) if (!existsSync(exe)) throw new Error(`${exe} is missing`);

const results = { lumora: { shown: [], loaded: [], created: [] }, bare: { shown: [], loaded: [] } };
// One warm-up each, so the disk cache is equally warm for both.
await measure(bare, { shown: (l) => l === "shown" });
await measure(lumora, { shown: (l) => l.includes('"event":"shown"') });
for (let i = 0; i < runs; i++) {
  const b = await measure(bare, { shown: (l) => l === "shown", loaded: (l) => l === "loaded" });
  const l = await measure(lumora, {
    created: (line) => line.includes('"event":"ready"'),
    shown: (line) => line.includes('"event":"shown"'),
    loaded: (line) => line.includes('"event":"loaded"'),
  });
  for (const k of ["shown", "loaded"]) results.bare[k].push(b[k]);
  for (const k of ["shown", "loaded", "created"]) results.lumora[k].push(l[k]);
}

const fmt = (ms) => `${ms.toFixed(0).padStart(5)} ms`;
console.log(`start-up, median of ${runs} cold starts (fresh profile each):`);
for (const k of ["shown", "loaded"]) {
  const l = median(results.lumora[k]);
  const b = median(results.bare[k]);
  console.log(`  window ${k.padEnd(6)}  lumora ${fmt(l)}   bare window ${fmt(b)}   ratio ${(l / b).toFixed(2)}x` +
              (k === "shown" ? "   (target: 1.15x or less)" : ""));
}
console.log(`  lumora's window created (before its page starts loading): ${fmt(median(results.lumora.created))}`);
console.log("  (the page shows the window from its reveal script; its script bundle runs between the reveal's calls)");
const serve = spawnSync(join(build, "lumora_bench_serve"), { encoding: "utf8" });
process.stdout.write("  " + serve.stdout);
xvfb?.kill();

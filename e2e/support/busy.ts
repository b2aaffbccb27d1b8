// The window on a busy machine: its processes get a small share of one processor. With a
// writable cgroup v2 hierarchy (cpu controller), the window runs in a child group limited by
// `cpu.max`; otherwise it is pinned with `taskset` to one core that a busy loop started here
// shares with it (the web engine's processes inherit the launcher's affinity and group).
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, rmdirSync, writeFileSync } from "node:fs";
import { cpus, tmpdir } from "node:os";
import { join } from "node:path";
import { launchDesktop, repoRoot, type DesktopApp, type LaunchOptions } from "./desktop";

const CGROUP_ROOT = "/sys/fs/cgroup";

export interface BusyMachine {
  /** How the window is held to its share, for the test's log. */
  readonly how: string;
  /** The launcher that starts the test build under the limit (for `executable` of a launch). */
  readonly executable: string;
  /** Launches the test build under the limit. */
  launch(options?: LaunchOptions): Promise<DesktopApp>;
  /** Ends the busy loops and removes the group (safe to call twice). */
  stop(): void;
}

function cgroupV2Writable(): boolean {
  try {
    const controllers = readFileSync(join(CGROUP_ROOT, "cgroup.controllers"), "utf8");
    if (!controllers.split(/\s+/).includes("cpu")) return false;
    const probe = join(CGROUP_ROOT, `lumora-probe-${process.pid}`);
    mkdirSync(probe);
    const ok = existsSync(join(probe, "cpu.max"));
    rmdirSync(probe);
    return ok;
  } catch {
    return false;
  }
}

/** The core the window and the loops share: LUMORA_BUSY_CORE, or the last one this process may run on. */
function sharedCore(): number {
  const chosen = Number(process.env.LUMORA_BUSY_CORE);
  if (process.env.LUMORA_BUSY_CORE && Number.isInteger(chosen) && chosen >= 0) return chosen;
  const mask = spawnSync("taskset", ["-p", String(process.pid)], { encoding: "utf8" }).stdout.match(/:\s*([0-9a-f]+)\s*$/i);
  const bits = mask ? BigInt(`0x${mask[1]}`) : (1n << BigInt(cpus().length)) - 1n;
  let core = 0;
  for (let i = 0; i < 1024; i++) if ((bits >> BigInt(i)) & 1n) core = i;
  return core;
}

/**
 * Holds the window to about `share` of one core (0.2 by default: with taskset, four busy loops
 * beside it on its core).
 */
export function busyMachine(share = 0.2): BusyMachine {
  const folder = mkdtempSync(join(tmpdir(), "lumora-busy-"));
  const executable = process.env.LUMORA_AUTOMATION_BIN ?? join(repoRoot, "build/lumora-automation");
  const wrapper = join(folder, "launch.sh");
  const loops: ChildProcess[] = [];
  let group: string | null = null;
  let how: string;
  if (cgroupV2Writable()) {
    group = join(CGROUP_ROOT, `lumora-busy-${process.pid}-${Date.now()}`);
    mkdirSync(group);
    const period = 100_000;
    writeFileSync(join(group, "cpu.max"), `${Math.max(1000, Math.round(period * share))} ${period}`);
    writeFileSync(wrapper, `#!/bin/sh\necho $$ > '${group}/cgroup.procs'\nexec '${executable}' "$@"\n`);
    how = `cgroup cpu.max ${share}`;
  } else {
    const core = sharedCore();
    const count = Math.max(1, Math.round(1 / share) - 1);
    for (let i = 0; i < count; i++) {
      loops.push(spawn("taskset", ["-c", String(core), "sh", "-c", "while :; do :; done"], { stdio: "ignore" }));
    }
    writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${core} '${executable}' "$@"\n`);
    how = `taskset core ${core} with ${count} busy loop${count === 1 ? "" : "s"}`;
  }
  chmodSync(wrapper, 0o755);
  let stopped = false;
  return {
    how,
    executable: wrapper,
    launch: (options = {}) => launchDesktop({ ...options, executable: wrapper }),
    stop() {
      if (stopped) return;
      stopped = true;
      for (const loop of loops) loop.kill("SIGKILL");
      if (group) {
        try {
          rmdirSync(group);
        } catch {
          /* the window's processes may still be leaving; the system removes an empty group */
        }
      }
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

// Kills the real executable (kill -9) at a random moment of a save of a 1-5 MB document, then
// looks at the file: the whole old text, the whole new text, or anything else. Another running
// copy of the program then saves the same file, after which no temporary file may be left beside it.
// A file with a second hard link is written in place, which no kill-safe replacement can do;
// it is measured apart, with kills aimed at the start of the write: how many files hold bytes of
// neither text (zero bytes) and how many the program then refuses to open.
// KILL_SAVE_BASELINE_BUILD (a build folder) runs the same rounds with that build, turn about.
import { afterAll, beforeAll, it } from "vitest";
import { closeSync, linkSync, mkdirSync, openSync, readSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchDesktop, repoRoot, type DesktopApp } from "../../e2e/support/desktop";

const ROUNDS = Number(process.env.KILL_SAVE_ROUNDS ?? 20);
const scratch = mkdtempSync(join(tmpdir(), "lumora-kill-save-"));
// The program with a page that only loads the shell's bridge: the same host and channel, and a
// start that does not keep the page busy while the save is under way.
const builds: { label: string; executable: string; checker?: DesktopApp }[] = [
  { label: "this build", executable: join(repoRoot, "build/lumora-automation-quiet") },
];
if (process.env.KILL_SAVE_BASELINE_BUILD) {
  builds.push({ label: "baseline", executable: join(process.env.KILL_SAVE_BASELINE_BUILD, "lumora-automation-quiet") });
}
const start = async (executable: string) => {
  const app = await launchDesktop({ executable });
  await app.waitForEvent("loaded");
  await app.waitFor("return !!window.__LUMORA_BRIDGE__");
  return app;
};

/** An expression giving numbered lines up to about `bytes` bytes, evaluated alike in the page and here. */
const textSource = (tag: string, bytes: number) =>
  `(() => { const lines = []; let size = 0; for (let i = 0; size < ${bytes}; i++) { const line = ${JSON.stringify(tag)} + " line " + i + "\\n"; lines.push(line); size += line.length; } return lines.join(""); })()`;
const makeText = (tag: string, bytes: number): string => (0, eval)(textSource(tag, bytes));

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const leftovers = (folder: string) => readdirSync(folder).filter((name) => name.startsWith(".lumora-"));

/** Has the page make the text, then saves it; the answer is the host's. */
async function save(app: DesktopApp, path: string, tag: string, bytes: number): Promise<unknown> {
  await app.evaluate(`window.__next = ${textSource(tag, bytes)}; return window.__next.length;`);
  return saveMade(app, path);
}

/** Saves the text the page has made. */
function saveMade(app: DesktopApp, path: string): Promise<unknown> {
  return app.evaluate(
    `try { return await window.__LUMORA_BRIDGE__.invoke("write_text_file", { path: ${JSON.stringify(path)}, contents: window.__next }); }
     catch (error) { return { refused: String(error) }; }`,
  );
}

interface Counts {
  kills: number;
  old: number;
  new: number;
  other: number;
  leftAfterKill: number;
  leftAfterNextSave: number;
  failedNextSaves: number;
  zeroBytes: number;
  refusedToOpen: number;
}

async function probe(
  build: (typeof builds)[number],
  name: string,
  linked: boolean,
  rounds: number,
  saveMs: number,
): Promise<Counts> {
  const checker = build.checker!;
  const folder = join(scratch, name);
  const path = join(folder, "doc.md");
  const counts: Counts = {
    kills: 0, old: 0, new: 0, other: 0, leftAfterKill: 0, leftAfterNextSave: 0, failedNextSaves: 0, zeroBytes: 0, refusedToOpen: 0,
  };
  for (let round = 0; round < rounds; round++) {
    rmSync(folder, { recursive: true, force: true });
    const bytes = 1_000_000 + Math.floor(Math.random() * 4_000_000);
    const newBytes = bytes + Math.floor(Math.random() * 200_000) - 100_000;
    const oldText = makeText(`old ${round}`, bytes);
    const newText = makeText(`new ${round}`, newBytes);
    mkdirSync(folder, { recursive: true });
    writeFileSync(path, oldText);
    if (linked) linkSync(path, join(folder, "other-name.md"));

    const victim = await start(build.executable);
    try {
      const before = statSync(path);
      if (linked) {
        await victim.evaluate(`window.__next = ${textSource(`new ${round}`, newBytes)}; return 0;`);
        void saveMade(victim, path).catch(() => undefined);
        await sleep(1);
        // Aimed at the start of the write in place: its first new bytes are watched for without
        // a pause (the write takes a few milliseconds), and the kill follows within half of one.
        const watch = openSync(path, "r");
        const head = Buffer.alloc(16);
        const wanted = Buffer.from(`new ${round}`);
        for (const until = Date.now() + saveMs * 3; Date.now() < until; ) {
          if (readSync(watch, head, 0, 16, 0) === 16 && head.subarray(0, wanted.length).equals(wanted)) break;
        }
        closeSync(watch);
        for (const until = performance.now() + Math.random() * 0.5; performance.now() < until; );
      } else if (round % 2 === 0) {
        void save(victim, path, `new ${round}`, newBytes).catch(() => undefined);
        // Anywhere in the call, from the page's side to the answer.
        await sleep(Math.random() * saveMs * 1.2);
      } else {
        void save(victim, path, `new ${round}`, newBytes).catch(() => undefined);
        // Most of a call is the text crossing the channel; here the kill falls while the host
        // writes: within 40 ms of its first trace on disk.
        const writing = () => {
          const now = statSync(path);
          return leftovers(folder).length > 0 || now.mtimeMs !== before.mtimeMs || now.size !== before.size;
        };
        for (const until = Date.now() + saveMs * 3; !writing() && Date.now() < until; ) await sleep(1);
        await sleep(Math.random() * 40);
      }
      victim.process.kill("SIGKILL");
      await victim.exited(10_000);
    } finally {
      await victim.dispose();
    }
    counts.kills++;
    const onDisk = readFileSync(path);
    const now = onDisk.toString("utf8");
    if (now === oldText) counts.old++;
    else if (now === newText) counts.new++;
    else counts.other++;
    if (onDisk.includes(0)) counts.zeroBytes++;
    if (leftovers(folder).length > 0) counts.leftAfterKill++;
    const opened = await checker.evaluate<boolean>(
      `try { await window.__LUMORA_BRIDGE__.invoke("read_text_file", { path: ${JSON.stringify(path)} }); return true; }
       catch { return false; }`,
    );
    if (!opened) counts.refusedToOpen++;

    if ((await save(checker, path, `old ${round}`, bytes)) !== null) counts.failedNextSaves++;
    if (leftovers(folder).length > 0) counts.leftAfterNextSave++;
  }
  return counts;
}

function report(build: string, name: string, c: Counts) {
  console.log(
    `${build.padEnd(10)} ${name.padEnd(34)} ${String(c.kills).padStart(3)} kills: ${c.old} old text, ${c.new} new text, ` +
      `${c.other} anything else (${c.zeroBytes} with zero bytes); refused to open ${c.refusedToOpen}; ` +
      `side file left by the kill ${c.leftAfterKill}, after the next save ${c.leftAfterNextSave}; failed next saves ${c.failedNextSaves}`,
  );
}

beforeAll(async () => {
  for (const build of builds) build.checker = await start(build.executable);
});

afterAll(async () => {
  for (const build of builds) await build.checker?.dispose();
  rmSync(scratch, { recursive: true, force: true });
});

it("kills saves at random moments", async () => {
  // How long a whole save of a 5 MB text takes, from the call to the answer, in this run.
  const sample = join(scratch, "sample.md");
  writeFileSync(sample, "");
  const checker = builds[0].checker!;
  const times: number[] = [];
  for (let i = 0; i < 5; i++) {
    await checker.evaluate(`window.__next = ${textSource(`sample ${i}`, 5_000_000)}; return 0;`);
    times.push(
      await checker.evaluate<number>(`const start = performance.now();
        await window.__LUMORA_BRIDGE__.invoke("write_text_file", { path: ${JSON.stringify(sample)}, contents: window.__next });
        return performance.now() - start;`),
    );
  }
  const saveMs = [...times].sort((a, b) => a - b)[2];
  console.log(
    `a 5 MB save through the channel takes ${saveMs.toFixed(0)} ms here; half the kills fall within ` +
      `0-${(saveMs * 1.2).toFixed(0)} ms of its call, half within 40 ms of the host's first write; ` +
      `in place, all within 0.5 ms of the first new bytes on disk`,
  );

  for (const build of builds) {
    report(build.label, "single name (replaced in one rename)", await probe(build, "single", false, ROUNDS, saveMs));
  }
  // Turn about, so that both builds meet the same load.
  const linked = new Map<string, Counts>();
  for (let turn = 0; turn < ROUNDS; turn++) {
    for (const build of builds) {
      const c = await probe(build, "linked", true, 1, saveMs);
      const sum = linked.get(build.label);
      if (!sum) linked.set(build.label, c);
      else for (const key of Object.keys(c) as (keyof Counts)[]) sum[key] += c[key];
    }
  }
  for (const build of builds) report(build.label, "second hard link (written in place)", linked.get(build.label)!);
});

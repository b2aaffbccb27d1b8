// Page-to-host-to-page round trips of the file commands in the real executable, each against a
// plain copy or encoding measured in the same run. Prints ratios; asserts nothing.
import { afterAll, beforeAll, it } from "vitest";
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { randomBytes } from "node:crypto";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchDesktop, type DesktopApp } from "../../e2e/support/desktop";

const MiB = 1024 * 1024;
const scratch = mkdtempSync(join(tmpdir(), "lumora-roundtrip-"));
let app: DesktopApp;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function timeNode(runs: number, work: () => void): number {
  work();
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    work();
    times.push(performance.now() - start);
  }
  return median(times);
}

/** Times `invoke` inside the page, from the call to the settled promise, as the page sees it. */
async function timePage(runs: number, setup: string, call: string): Promise<number> {
  return app.evaluate<number>(`
    ${setup}
    const invoke = window.__LUMORA_BRIDGE__.invoke;
    const times = [];
    for (let i = 0; i <= ${runs}; i++) {
      const start = performance.now();
      const answer = await ${call};
      if (i > 0) times.push(performance.now() - start);
      if (typeof answer === "string" && answer.length === 0) throw new Error("empty answer");
    }
    times.sort((a, b) => a - b);
    return times[Math.floor(times.length / 2)];
  `);
}

function line(what: string, ours: number, baseline: string, base: number, target: number) {
  console.log(
    `${what.padEnd(38)} ${ours.toFixed(2).padStart(9)} ms   ${baseline.padEnd(14)} ${base.toFixed(2).padStart(8)} ms` +
      `   ratio ${(ours / base).toFixed(2).padStart(6)}x  (target ${target}x)`,
  );
}

beforeAll(async () => {
  writeFileSync(join(scratch, "doc.md"), "m".repeat(8 * MiB));
  writeFileSync(join(scratch, "image.png"), randomBytes(12 * MiB));
  app = await launchDesktop();
  await app.waitForShown();
});

afterAll(async () => {
  await app?.dispose();
  rmSync(scratch, { recursive: true, force: true });
});

it("prints the round-trip figures", async () => {
  const doc = join(scratch, "doc.md");
  const copy = timeNode(7, () => copyFileSync(doc, join(scratch, "copy.md")));
  const cp = timeNode(7, () => spawnSync("cp", [doc, join(scratch, "cp.md")]));

  const read = await timePage(7, "", `invoke("read_text_file", { path: ${JSON.stringify(doc)} })`);
  const write = await timePage(
    7,
    `const contents = "w".repeat(${8 * MiB});`,
    `invoke("write_text_file", { path: ${JSON.stringify(join(scratch, "out.md"))}, contents })`,
  );
  // The channel alone, for telling its share from the command's: the same 8 MiB argument
  // refused by the first check, before any file is touched.
  const channelOnly = await timePage(
    7,
    `const contents = "w".repeat(${8 * MiB});`,
    `invoke("write_text_file", { path: "/nowhere/out.rtf", contents }).catch((e) => e)`,
  );
  const image = await timePage(5, "", `invoke("read_image_data_url", { path: ${JSON.stringify(join(scratch, "image.png"))} })`);
  const base64 = timeNode(5, () => spawnSync("sh", ["-c", `base64 -w0 '${join(scratch, "image.png")}' >/dev/null`]));

  console.log(`plain copies of 8 MiB: copyFileSync ${copy.toFixed(2)} ms, cp ${cp.toFixed(2)} ms`);
  line("read_text_file 8 MiB round trip", read, "copyFileSync", copy, 10);
  line("write_text_file 8 MiB round trip", write, "copyFileSync", copy, 10);
  line("read_text_file 8 MiB round trip", read, "cp", cp, 10);
  line("write_text_file 8 MiB round trip", write, "cp", cp, 10);
  line("8 MiB argument, refused at once", channelOnly, "copyFileSync", copy, 10);
  line("read_image_data_url 12 MiB round trip", image, "base64", base64, 3);
});

// A user's round again and again in the real window: a new tab, a picture uploaded through the
// engine's file chooser, a save through the save dialog (every third round kept open for 12 s,
// as someone choosing a name does, long enough for the engine to drop its idle script context),
// the view switched there and back and the theme cycled twice. Prints the rounds done and how
// the program ended; asserts nothing; not part of the test command.
//
//   SOAK_ROUNDS=20                                 rounds (default 20)
//   LUMORA_AUTOMATION_BIN=/tmp/asan/lumora-automation   another build, e.g. with AddressSanitizer
//   SOAK_ENV='{"ASAN_OPTIONS":"detect_leaks=0"}'     more environment for it (JSON)
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../../e2e/support/desktop";

const ROUNDS = Number(process.env.SOAK_ROUNDS ?? 20);
const EXTRA_ENV: Record<string, string> = process.env.SOAK_ENV ? JSON.parse(process.env.SOAK_ENV) : {};
const scratch = mkdtempSync(join(tmpdir(), "lumora-soak-"));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function xdo(app: DesktopApp, ...args: string[]): string {
  const r = spawnSync("xdotool", args, { env: { ...process.env, DISPLAY: app.display }, encoding: "utf8" });
  return r.stdout;
}

async function dialogOf(app: DesktopApp, main: string, waitMs: number): Promise<string | undefined> {
  for (const until = Date.now() + waitMs; ; await sleep(100)) {
    const found = xdo(app, "search", "--onlyvisible", "--pid", String(app.process.pid))
      .split("\n")
      .find((id) => id && id !== main);
    if (found || Date.now() > until) return found;
  }
}

/** Answers the program's open file chooser with `path` after `holdMs`; nothing crosses the channel meanwhile. */
async function answerChooser(app: DesktopApp, path: string, holdMs: number): Promise<void> {
  const main = String((await app.state()).xid);
  const dialog = await dialogOf(app, main, 10_000);
  if (!dialog) throw new Error("no chooser opened");
  await sleep(Math.max(holdMs, 300));
  for (let attempt = 0; attempt < 3; attempt++) {
    xdo(app, "windowfocus", "--sync", dialog);
    xdo(app, "key", "ctrl+l");
    xdo(app, "key", "ctrl+a");
    xdo(app, "type", "--delay", "5", path);
    await sleep(200);
    xdo(app, "key", "Return");
    if (!(await dialogOf(app, main, 0))) return;
    await sleep(1000);
    if (!(await dialogOf(app, main, 0))) return;
  }
  throw new Error(`the chooser did not take ${path}`);
}

const tabCount = (app: DesktopApp) => app.evaluate<number>(`return document.querySelectorAll(".tab").length`);

/** One round; answers whether the saved file holds the uploaded picture. */
async function round(app: DesktopApp, n: number, png: string, holdMs: number): Promise<boolean> {
  const tabs = await tabCount(app);
  await app.key("ctrl+n");
  await app.waitFor(`return document.querySelectorAll(".tab").length === ${tabs + 1}`);
  await sleep(300);
  await app.type("/image");
  await sleep(400);
  await app.key("Return");
  const at = await app.waitFor<{ x: number; y: number }>(`
    const el = [...document.querySelectorAll(".milkdown-image-block *")].find((e) => e.textContent?.trim() === "Upload file" && e.children.length === 0);
    if (!el) return null; const r = el.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 };`);
  await app.click(Math.round(at.x), Math.round(at.y));
  await answerChooser(app, png, 0);
  await app.waitFor(`return [...document.querySelectorAll(".ProseMirror img")].some((i) => i.src.startsWith("data:image/png"))`, 20_000);
  const target = join(scratch, `round-${n}.md`);
  await app.key("ctrl+s");
  await answerChooser(app, target, holdMs);
  for (let i = 0; i < 100 && !existsSync(target); i++) await sleep(100);
  const saved = existsSync(target) && readFileSync(target, "utf8").includes("](data:image/png;base64,");
  for (const combo of ["ctrl+slash", "ctrl+slash", "ctrl+shift+d", "ctrl+shift+d"]) {
    await app.key(combo);
    await sleep(150 + Math.random() * 400);
  }
  return saved;
}

it("runs the round until it fails or the rounds are done", async () => {
  const png = join(scratch, "picture.png");
  spawnSync("convert", ["-size", "320x240", "plasma:", png]);
  mkdirSync(join(scratch, "profile"));
  const app = await launchDesktop({ dataHome: join(scratch, "profile"), env: EXTRA_ENV });
  const started = Date.now();
  let done = 0;
  let held = 0;
  let saved = 0;
  let failure = "";
  try {
    await app.waitForShown(120_000);
    await app.waitFor(`return document.querySelector(".tab[aria-selected=true]") !== null`, 120_000);
    for (; done < ROUNDS; done++) {
      const holdMs = done % 3 === 2 ? 12_000 : Math.random() * 3_000;
      if (await round(app, done, png, holdMs)) saved++;
      if (holdMs > 10_000) held++;
      // Few tabs: the round's tab is saved, so closing it asks nothing.
      if (done % 5 === 4) {
        for (let count = await tabCount(app); count > 1; count--) {
          await app.key("ctrl+w");
          await app.waitFor(`return document.querySelectorAll(".tab").length === ${count - 1}`);
        }
      }
    }
  } catch (error) {
    failure = String(error).split("\n")[0];
    if (app.process.exitCode === null && app.process.signalCode === null) {
      await app.screenshot(join(tmpdir(), `lumora-soak-stopped-${Date.now()}.png`)).catch(() => undefined);
    }
  }
  await sleep(500);
  const ended = app.process.signalCode ?? (app.process.exitCode === null ? null : `exit ${app.process.exitCode}`);
  console.log(
    `soak: ${done}/${ROUNDS} rounds (${held} with the save dialog open 12 s), ${saved} saved with the picture, ` +
      `${Math.round((Date.now() - started) / 1000)} s; program ${ended ?? "still running"}` +
      (failure ? `; stopped by: ${failure}` : ""),
  );
  await app.dispose();
});

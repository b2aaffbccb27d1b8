// The file dialogs of the real window: their titles, the folder the save dialog opens in and
// the name it proposes, for a new document with and without an open folder and for a document
// saved before; names it refuses while they can still be changed, and pasted line breaks.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { launchDesktop, seedStoredRecord, type DesktopApp } from "../support/desktop";

const root = mkdtempSync(join(tmpdir(), "lumora-save-dialog-"));
const dataHome = join(root, "profile");
const running: DesktopApp[] = [];
afterAll(async () => {
  await Promise.all(running.map((app) => app.dispose()));
  rmSync(root, { recursive: true, force: true });
});

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

// `env` given: a fresh profile of its own, so no folder is open.
async function launch(env?: Record<string, string>): Promise<DesktopApp> {
  const app = await launchDesktop(env ? { env } : { dataHome });
  running.push(app);
  await app.waitForShown();
  await app.waitFor(`return document.querySelector(".tab[aria-selected=true]") !== null`);
  return app;
}

function windowsOf(app: DesktopApp): string[] {
  const env = { ...process.env, DISPLAY: app.display };
  const found = spawnSync("xdotool", ["search", "--onlyvisible", "--pid", String(app.process.pid)], { env, encoding: "utf8" });
  return found.stdout.split("\n").filter(Boolean);
}

// Presses `combo` in the window and answers the window it opens: its X id and title.
async function dialogFrom(app: DesktopApp, combo: string): Promise<{ id: string; title: string }> {
  const before = new Set(windowsOf(app));
  await app.key(combo);
  for (let i = 0; i < 100; i++) {
    const id = windowsOf(app).find((w) => !before.has(w));
    if (id) {
      const env = { ...process.env, DISPLAY: app.display };
      return { id, title: spawnSync("xdotool", ["getwindowname", id], { env, encoding: "utf8" }).stdout.trim() };
    }
    await sleep(100);
  }
  throw new Error(`${combo} opened no window`);
}

// Types `text` into the dialog and accepts it.
function answer(app: DesktopApp, id: string, text: string): void {
  const env = { ...process.env, DISPLAY: app.display };
  spawnSync("xdotool", ["windowfocus", "--sync", id], { env });
  if (text) spawnSync("xdotool", ["type", "--delay", "30", text], { env });
  spawnSync("xdotool", ["key", "Return"], { env });
}

// Opens a new tab and writes `text` into it in the source view.
async function newDocument(app: DesktopApp, text: string): Promise<void> {
  const tabs = await app.evaluate<number>(`return document.querySelectorAll(".tab").length`);
  await app.key("ctrl+n");
  await app.waitFor(`return document.querySelectorAll(".tab").length === ${tabs + 1}`);
  await app.key("ctrl+slash");
  await app.waitFor(`return document.activeElement?.dataset.testid === "source-editor"`);
  await app.type(text);
}

// A picture of the whole screen, dialogs included (kept when SHOTS_DIR names a folder).
function screenOf(app: DesktopApp, name: string): string {
  const file = join(process.env.SHOTS_DIR ?? root, name);
  spawnSync("import", ["-display", app.display, "-window", "root", file]);
  return file;
}

async function waitForFile(path: string): Promise<string> {
  for (let i = 0; i < 100 && !existsSync(path); i++) await sleep(100);
  return readFileSync(path, "utf8");
}

describe("the save dialog", () => {
  it("opens in the open folder with the proposed name for a new document, titled Save as", async () => {
    const folder = join(root, "workspace");
    mkdirSync(folder);
    const first = await launch();
    // The page stores its own folder state once its start's effects run, which may follow the
    // first tab on screen: the seeded record must outlive that write.
    await seedStoredRecord(first, "ondel.workspace.v1", { rootPath: folder, paneOpen: true, expanded: [] });
    expect(await first.close(10_000)).toBe(0);

    const app = await launch();
    await app.key("ctrl+slash");
    await app.waitFor(`return document.activeElement?.dataset.testid === "source-editor"`);
    await app.type("# Field Notes");
    const dialog = await dialogFrom(app, "ctrl+s");
    expect(dialog.title).toBe("Save as");
    // Held open a while, as a user choosing a name does; the answer must still arrive.
    await sleep(12_000);
    answer(app, dialog.id, "");
    expect(await waitForFile(join(folder, "field-notes.md"))).toBe("# Field Notes");
    await app.waitFor(`return document.querySelector(".tab[aria-selected=true] .tab-dirty") === null`);
    expect(await app.close(10_000)).toBe(0);
  });

  it("opens in the document's own folder with its name for Save as", async () => {
    const folder = join(root, "elsewhere", "notes");
    mkdirSync(folder, { recursive: true });
    const original = join(folder, "draft.md");
    writeFileSync(original, "# Draft\n");
    const app = await launch();
    await app.dragFiles([original], 500, 400);
    await app.waitFor(`return document.querySelectorAll(".tab").length === 2`);

    const dialog = await dialogFrom(app, "ctrl+shift+s");
    expect(dialog.title).toBe("Save as");
    // The proposed name's stem is selected: typing replaces it and keeps the extension.
    answer(app, dialog.id, "copy");
    expect(await waitForFile(join(folder, "copy.md"))).toBe("# Draft\n");
    expect(readFileSync(original, "utf8")).toBe("# Draft\n");
  });
});

describe("file dialogs of a new document with no folder open", () => {
  it("titles the open dialog Open", async () => {
    const app = await launch({});
    const dialog = await dialogFrom(app, "ctrl+o");
    expect(dialog.title).toBe("Open");
    screenOf(app, "open-dialog.png");
    await app.dialogKey("Escape");
    expect(await app.close(10_000)).toBe(0);
  });

  it.each([
    ["the user's documents folder", true],
    ["the home folder when no documents folder is set", false],
  ])("opens Save as in %s, not the working directory", async (_where, documentsSet) => {
    const documents = mkdtempSync(join(root, "Papers-"));
    const config = mkdtempSync(join(root, "config-"));
    if (documentsSet) writeFileSync(join(config, "user-dirs.dirs"), `XDG_DOCUMENTS_DIR="${documents}"\n`);
    const app = await launch({ XDG_CONFIG_HOME: config });
    await newDocument(app, "# Ledger");
    const dialog = await dialogFrom(app, "ctrl+s");
    expect(dialog.title).toBe("Save as");
    screenOf(app, `save-dialog-${documentsSet ? "documents" : "home"}.png`);
    answer(app, dialog.id, "");
    expect(await waitForFile(join(documentsSet ? documents : app.home, "ledger.md"))).toBe("# Ledger");
    expect(await app.close(10_000)).toBe(0);
  });

  it("refuses a name without an extension inside the dialog, which keeps the name for mending", async () => {
    const documents = join(root, "Refused");
    const config = join(root, "config-refused");
    mkdirSync(documents);
    mkdirSync(config);
    writeFileSync(join(config, "user-dirs.dirs"), `XDG_DOCUMENTS_DIR="${documents}"\n`);
    const app = await launch({ XDG_CONFIG_HOME: config });
    await newDocument(app, "Alpha text");
    const dialog = await dialogFrom(app, "ctrl+s");
    const env = { ...process.env, DISPLAY: app.display };
    spawnSync("xdotool", ["windowfocus", "--sync", dialog.id], { env });
    spawnSync("xdotool", ["key", "ctrl+a"], { env });
    answer(app, dialog.id, "Alpha copy");
    // Still open, with the reason: nothing was saved, and no later message says so instead.
    await sleep(1500);
    expect(windowsOf(app)).toContain(dialog.id);
    screenOf(app, "save-dialog-refused.png");
    expect(await app.evaluate(`return document.querySelector("[data-testid=toast], .toast")?.textContent ?? ""`)).toBe("");
    answer(app, dialog.id, ".md");
    expect(await waitForFile(join(documents, "Alpha copy.md"))).toContain("Alpha text");
    expect(await app.close(10_000)).toBe(0);
  });

  it.each([
    ["Plan.md\nv2.md", "Plan.md v2.md"],
    ["Minutes.md\r\n", "Minutes.md"],
  ])("takes a pasted name %j whole, breaks inside as blanks, and saves under the name shown", async (pasted, saved) => {
    const documents = mkdtempSync(join(root, "pasted-"));
    const config = mkdtempSync(join(root, "config-pasted-"));
    writeFileSync(join(config, "user-dirs.dirs"), `XDG_DOCUMENTS_DIR="${documents}"\n`);
    const app = await launch({ XDG_CONFIG_HOME: config });
    await newDocument(app, "Pasted");
    const stop = await app.offerClipboard("terminal", pasted);
    try {
      const dialog = await dialogFrom(app, "ctrl+s");
      const env = { ...process.env, DISPLAY: app.display };
      spawnSync("xdotool", ["windowfocus", "--sync", dialog.id], { env });
      spawnSync("xdotool", ["key", "ctrl+a", "ctrl+v"], { env });
      await sleep(1000);
      screenOf(app, `save-dialog-pasted-${saved.length}.png`);
      answer(app, dialog.id, "");
      expect(await waitForFile(join(documents, saved))).toContain("Pasted");
      expect(readdirSync(documents)).toEqual([saved]);
    } finally {
      stop();
    }
    expect(await app.close(10_000)).toBe(0);
  });
});

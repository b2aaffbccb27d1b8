// The save dialog of the real window: its title, the folder it opens in and the name it
// proposes, for a new document in an open folder and for a document saved before.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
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

async function launch(): Promise<DesktopApp> {
  const app = await launchDesktop({ dataHome });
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

// The folder pane in the real desktop executable on a real folder on disk: the real folder dialog
// (driven with keystrokes), the host's folder commands, saving, and the folder kept across restarts.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchDesktop, type DesktopApp } from "../support/desktop";

const WORKSPACE_KEY = "ondel.workspace.v1";

const scratch = mkdtempSync(join(tmpdir(), "lumora-folder-e2e-"));
const folder = join(scratch, "Garden notes");
// The folder is opened through a linked parent, so the folder's path is not its canonical path.
const opened = join(scratch, "via-link", "Garden notes");
const dataHome = join(scratch, "data");
// The folder dialog starts in the working folder rather than in "Recent", where a typed path cannot be chosen.
const configHome = join(scratch, "config");
let app: DesktopApp | undefined;

beforeAll(() => {
  const files: Record<string, string> = {
    "a.md": "# A\n\nfirst\n",
    "Beds/b.md": "# B\n",
    "Beds/Deep/c.md": "# C\n",
    "node_modules/pkg/readme.md": "skipped\n",
    "notes.txt": "not listed\n",
  };
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(join(folder, path, ".."), { recursive: true });
    writeFileSync(join(folder, path), text);
  }
  symlinkSync(join(folder, "a.md"), join(folder, "link.md"));
  symlinkSync(join(folder, "Beds"), join(folder, "linked-folder"));
  symlinkSync(scratch, join(scratch, "via-link"));
  mkdirSync(join(configHome, "glib-2.0/settings"), { recursive: true });
  writeFileSync(join(configHome, "glib-2.0/settings/keyfile"), "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n");
});

afterAll(async () => {
  await app?.dispose().catch(() => undefined);
  rmSync(scratch, { recursive: true, force: true });
});

function start(): Promise<DesktopApp> {
  return launchDesktop({ dataHome, env: { GSETTINGS_BACKEND: "keyfile", XDG_CONFIG_HOME: configHome } });
}

function sleep(ms: number) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function xdo(display: string, ...args: string[]): string {
  const r = spawnSync("xdotool", args, { env: { ...process.env, DISPLAY: display }, encoding: "utf8" });
  if (r.status !== 0) throw new Error(`xdotool ${args.join(" ")}: ${r.stderr}`);
  return r.stdout.trim();
}

function findWindow(display: string, name: string): string {
  const r = spawnSync("xdotool", ["search", "--onlyvisible", "--name", name], {
    env: { ...process.env, DISPLAY: display },
    encoding: "utf8",
  });
  return r.stdout.trim().split("\n")[0] ?? "";
}

/** Answers the shell's folder dialog: type the path into its location entry, go there, choose it. */
async function chooseInFolderDialog(a: DesktopApp, path: string): Promise<void> {
  let dialog = "";
  for (let i = 0; i < 100 && !dialog; i++) {
    dialog = findWindow(a.display, "^Open folder$");
    if (!dialog) await sleep(100);
  }
  if (!dialog) throw new Error("the folder dialog did not appear");
  xdo(a.display, "windowfocus", "--sync", dialog);
  xdo(a.display, "key", "ctrl+l");
  xdo(a.display, "type", "--delay", "15", `${path}/`);
  await sleep(300);
  xdo(a.display, "key", "Delete"); // drop an inline completion of a sub-folder
  xdo(a.display, "key", "Return"); // go into the folder
  // Choose the folder shown; on a slow machine the first press may come before the dialog has moved there.
  for (let attempt = 0; attempt < 5; attempt++) {
    await sleep(400);
    if (!findWindow(a.display, "^Open folder$")) return;
    try {
      xdo(a.display, "windowfocus", "--sync", dialog);
      xdo(a.display, "key", "alt+o");
    } catch {
      // The dialog closed in between.
    }
  }
}

const click = (a: DesktopApp, selector: string) =>
  a.evaluate(`document.querySelector(${JSON.stringify(selector)}).click(); return true;`);
const rowSelector = (path: string) => `[data-testid="file-row"][data-path="${path}"]`;
const rowPaths = (a: DesktopApp) =>
  a.evaluate<string[]>(`return [...document.querySelectorAll('[data-testid="file-row"]')].map((r) => r.dataset.path)`);
const waitForText = (a: DesktopApp, selector: string, text: string) =>
  a.waitFor(`return document.querySelector(${JSON.stringify(selector)})?.textContent === ${JSON.stringify(text)}`);

describe("the folder pane in the desktop window", () => {
  it("opens a real folder, opens, edits and saves a file, creates and deletes files", async () => {
    app = await start();
    await app.waitForShown();
    await app.waitFor(`return !!document.querySelector('[data-testid="files-button"]')`);
    await click(app, '[data-testid="files-button"]');
    await app.waitFor(`return !!document.querySelector('[data-testid="open-folder-button"]')`);
    await click(app, '[data-testid="open-folder-button"]');
    await chooseInFolderDialog(app, opened);
    await app.waitFor(`return !!document.querySelector('[data-testid="file-tree"] [data-path="a.md"]')`);

    expect(await app.evaluate(`return document.querySelector(".file-pane-header h2").textContent`)).toBe("Garden notes");
    // Top-level folders expanded; no link, no skipped folder, no plain-text file.
    expect(await rowPaths(app)).toEqual(["Beds", "Beds/Deep", "Beds/b.md", "a.md"]);
    await click(app, rowSelector("Beds/Deep"));
    expect(await rowPaths(app)).toEqual(["Beds", "Beds/Deep", "Beds/Deep/c.md", "Beds/b.md", "a.md"]);

    // Open a.md, type into its Markdown source for real, save with the keyboard, read the bytes on disk.
    await click(app, `${rowSelector("a.md")} .file-row-main`);
    await waitForText(app, ".pathlabel", join(opened, "a.md"));
    await click(app, '[data-testid="source-button"]');
    await app.waitFor(`return !!document.querySelector('[data-testid="source-editor"]')`);
    await app.evaluate(`const t = document.querySelector('[data-testid="source-editor"]');
      t.focus(); t.setSelectionRange(t.value.length, t.value.length); return true;`);
    await app.type("typed in the window");
    await app.waitFor(`return document.querySelector('[data-testid="source-editor"]').value.includes("typed in the window")`);
    await app.key("ctrl+s");
    await waitForText(app, ".toast", "Saved");
    const shown = await app.evaluate<string>(`return document.querySelector('[data-testid="source-editor"]').value`);
    expect(readFileSync(join(folder, "a.md"), "utf8")).toBe(shown);
    expect(shown.startsWith("# A\n\nfirst\n")).toBe(true);
    expect(shown.endsWith("typed in the window")).toBe(true);

    // Select the folder Beds (this collapses it), then New file: it expands and takes the name.
    await click(app, rowSelector("Beds"));
    await click(app, '[data-testid="new-file"]');
    await app.waitFor(`return document.activeElement?.dataset.testid === "new-file-name"`);
    await app.type("plan");
    await app.key("Return");
    await app.waitFor(`return !!document.querySelector('${rowSelector("Beds/plan.md")}')`);
    expect(statSync(join(folder, "Beds/plan.md")).size).toBe(0);
    await waitForText(app, ".pathlabel", join(opened, "Beds/plan.md"));
    expect(await app.evaluate(`return document.querySelector('${rowSelector("Beds/plan.md")}').className`)).toBe(
      "file-row is-active",
    );
    // The new file's tab is found again from the tree: no second tab for the same file.
    const tabs = await app.evaluate<number>(`return document.querySelectorAll(".tab").length`);
    await click(app, `${rowSelector("a.md")} .file-row-main`);
    await waitForText(app, ".pathlabel", join(opened, "a.md"));
    await click(app, `${rowSelector("Beds/plan.md")} .file-row-main`);
    await waitForText(app, ".pathlabel", join(opened, "Beds/plan.md"));
    expect(await app.evaluate<number>(`return document.querySelectorAll(".tab").length`)).toBe(tabs);

    // An existing name is refused by the host and the file is left alone.
    await click(app, '[data-testid="new-file"]');
    await app.waitFor(`return document.activeElement?.dataset.testid === "new-file-name"`);
    await app.type("b");
    await app.key("Return");
    await waitForText(app, ".toast", "That file already exists.");
    expect(readFileSync(join(folder, "Beds/b.md"), "utf8")).toBe("# B\n");
    await app.key("Escape");

    // Delete after the confirmation.
    await click(app, `${rowSelector("Beds/b.md")} [data-testid="delete-file"]`);
    await waitForText(app, "#confirm-delete-title", "Delete file?");
    await sleep(600);
    await app.screenshot(join(tmpdir(), "lumora-folder-desktop-delete.png"));
    await click(app, '[data-testid="confirm-delete"]');
    await app.waitFor(`return !document.querySelector('${rowSelector("Beds/b.md")}')`);
    expect(existsSync(join(folder, "Beds/b.md"))).toBe(false);
    expect(await rowPaths(app)).toEqual(["Beds", "Beds/Deep", "Beds/Deep/c.md", "Beds/plan.md", "a.md"]);
    await sleep(600); // the window shows the page a moment after the DOM changed
    await app.screenshot(join(tmpdir(), "lumora-folder-desktop.png"));
    expect(await app.close()).toBe(0);
  });

  it("finds the same folder open with the same folders expanded after a restart", async () => {
    app = await start();
    await app.waitForShown();
    await app.waitFor(`return !!document.querySelector('${rowSelector("Beds/Deep/c.md")}')`);
    expect(await app.evaluate(`return document.querySelector(".file-pane-header h2").textContent`)).toBe("Garden notes");
    expect(await rowPaths(app)).toEqual(["Beds", "Beds/Deep", "Beds/Deep/c.md", "Beds/plan.md", "a.md"]);
    const stored = JSON.parse(await app.evaluate<string>(`return localStorage.getItem("${WORKSPACE_KEY}")`));
    expect(stored.rootPath).toBe(opened);
    expect(stored.paneOpen).toBe(true);
    expect([...stored.expanded].sort()).toEqual(["Beds", "Beds/Deep"]);
    // Leave no document tabs behind, so that the next start's only message is the folder's.
    await app.evaluate(`for (const b of document.querySelectorAll(".tab-close")) b.click(); return true;`);
    await app.waitFor(`return document.querySelectorAll(".tab").length === 0`);
    await sleep(400);
    expect(await app.close()).toBe(0);
  });

  it("shows one toast and no folder when the folder was deleted between runs", async () => {
    rmSync(folder, { recursive: true, force: true });
    app = await start();
    await app.waitForShown();
    await app.waitFor(`return !!document.querySelector('[data-testid="open-folder"]')`);
    const toasts = new Set<string>();
    for (let i = 0; i < 25; i++) {
      const text = await app.evaluate<string>(`return document.querySelector(".toast")?.textContent ?? ""`);
      if (text) toasts.add(text);
      await sleep(100);
    }
    expect([...toasts]).toHaveLength(1);
    expect([...toasts][0]).toMatch(/os error 2/);
    await app.waitFor(`return JSON.parse(localStorage.getItem("${WORKSPACE_KEY}")).rootPath === null`);
    await app.screenshot(join(tmpdir(), "lumora-folder-desktop-gone.png"));
    expect(await app.close()).toBe(0);
  });
});

// The shell in the real executable under X: reveal in the stored theme, the native title,
// and the quit question with two unsaved tabs across a restart.
import { afterAll, describe, expect, it } from "vitest";
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchDesktop, type DesktopApp } from "../support/desktop";

const dataHome = mkdtempSync(join(tmpdir(), "lumora-shell-"));
const running: DesktopApp[] = [];
afterAll(async () => {
  await Promise.all(running.map((app) => app.dispose()));
  rmSync(dataHome, { recursive: true, force: true });
});

async function launch(): Promise<DesktopApp> {
  const app = await launchDesktop({ dataHome });
  running.push(app);
  return app;
}

// The window manager's name of the window, as any other X client reads it.
async function nativeTitle(app: DesktopApp): Promise<string> {
  const { xid } = await app.state();
  const r = spawnSync("xdotool", ["getwindowname", String(xid)], { env: { ...process.env, DISPLAY: app.display } });
  return r.stdout.toString().trim();
}

async function waitForTitle(app: DesktopApp, expected: string): Promise<string> {
  let title = "";
  for (let i = 0; i < 50; i++) {
    title = await nativeTitle(app);
    if (title === expected) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  return title;
}

function pixel(png: string, x: number, y: number): string {
  const r = spawnSync("convert", [png, "-format", `%[hex:p{${x},${y}}]`, "info:"]);
  return "#" + r.stdout.toString().trim().slice(0, 6).toLowerCase();
}

const question = (app: DesktopApp) =>
  app.evaluate<{ title: string; message: string } | null>(`
    const dialog = document.querySelector("[data-testid=confirm-dialog]");
    return dialog ? { title: dialog.querySelector("h2").textContent, message: dialog.querySelector("p").textContent } : null;
  `);
// Clicked after the answer has gone back, since a click that quits ends the process.
const press = (app: DesktopApp, label: string) =>
  app.evaluate(`
    const button = [...document.querySelectorAll(".modal button")].find((b) => b.textContent === ${JSON.stringify(label)});
    setTimeout(() => button.click(), 50);
    return true;
  `);

describe("desktop shell", () => {
  it("closes at once when nothing is unsaved", async () => {
    const app = await launchDesktop();
    running.push(app);
    await app.waitForShown();
    await app.waitFor(`return document.querySelector(".tab[aria-selected=true]") !== null`);
    expect(await app.close(10_000)).toBe(0);
  });

  it("follows the active tab in the native title and asks before quitting with unsaved tabs", async () => {
    const app = await launch();
    await app.waitForShown();
    await app.waitFor(`return document.querySelector(".tab[aria-selected=true]") !== null`);
    expect(await waitForTitle(app, "Untitled \u2014 Lumora")).toBe("Untitled \u2014 Lumora");

    await app.key("ctrl+slash");
    await app.waitFor(`return document.activeElement?.dataset.testid === "source-editor"`);
    await app.type("# Plan");
    expect(await waitForTitle(app, "Plan \u2022 \u2014 Lumora")).toBe("Plan \u2022 \u2014 Lumora");

    await app.key("ctrl+n");
    // The view switch goes to the tab that is active when the key arrives: wait for the new one.
    await app.waitFor(`return document.querySelectorAll(".tab").length === 2 && document.querySelector(".tab[aria-selected=true]") === document.querySelectorAll(".tab")[1]`);
    await app.key("ctrl+slash");
    await app.waitFor(`return document.activeElement?.dataset.testid === "source-editor"`);
    await app.type("second words");
    expect(await waitForTitle(app, "Untitled \u2022 \u2014 Lumora")).toBe("Untitled \u2022 \u2014 Lumora");
    await app.key("ctrl+Tab");
    expect(await waitForTitle(app, "Plan \u2022 \u2014 Lumora")).toBe("Plan \u2022 \u2014 Lumora");

    // Dark from now on, so the next start has a stored dark theme to reveal in.
    await app.key("ctrl+shift+d");
    await app.key("ctrl+shift+d");
    await app.waitFor(`return document.documentElement.dataset.themePreference === "dark"`);

    await expect(app.close(1500)).rejects.toThrow(/still running/);
    expect(await question(app)).toEqual({
      title: "Quit without saving?",
      message: "2 documents have changes that are not saved.",
    });
    await press(app, "Keep editing");
    await new Promise((r) => setTimeout(r, 600));
    expect((await app.state()).alive).toBe(true);
    expect(await question(app)).toBeNull();

    await expect(app.close(1500)).rejects.toThrow(/still running/);
    expect((await question(app))?.title).toBe("Quit without saving?");
    await press(app, "Quit without saving");
    expect(await app.exited(10_000)).toBe(0);
  });

  it("starts again in the stored dark theme, with both tabs back and unsaved", async () => {
    const app = await launch();
    await app.waitForShown();
    const shot = await app.screenshot();
    // The tray at the tool bar's far left and the window's bottom left corner: never the light colour.
    const { width = 0, height = 0 } = await app.state();
    expect([pixel(shot, 2, 2), pixel(shot, 2, height - 2)]).toEqual(["#101412", "#101412"]);
    expect(width).toBeGreaterThan(0);

    await app.waitFor(`return document.querySelectorAll(".tab").length === 2`);
    const tabs = await app.evaluate<{ title: string; dirty: boolean }[]>(`
      return [...document.querySelectorAll(".tab")].map((t) => ({
        title: t.querySelector(".tab-title").textContent,
        dirty: t.querySelector(".tab-dirty") !== null,
      }));
    `);
    expect(tabs).toEqual([
      { title: "Plan", dirty: true },
      { title: "Untitled", dirty: true },
    ]);
    expect(await app.evaluate(`return document.querySelector("[data-testid=source-editor]")?.value`)).toBe("# Plan");
    await app.dispose();
  });

  it("shows the veil while files are dragged over and opens a dropped file once", async () => {
    const app = await launchDesktop();
    running.push(app);
    await app.waitForShown();
    await app.waitFor(`return document.querySelector(".tab[aria-selected=true]") !== null`);
    const folder = mkdtempSync(join(tmpdir(), "lumora-drop-"));
    const file = join(folder, "Dropped notes.md");
    writeFileSync(file, "# Heron count\n\nFour on the north bank.\n");
    try {
      await app.evaluate(`
        window.veil = [];
        new MutationObserver(() => window.veil.push(document.querySelector(".app").dataset.dropping + (document.querySelector(".dropveil") ? "+veil" : "")))
          .observe(document.querySelector(".app"), { attributes: true, attributeFilter: ["data-dropping"] });
        return true;`);

      await app.dragFiles([file], 500, 300, { drop: false });
      expect(await app.evaluate("return window.veil.splice(0)")).toEqual(["true+veil", "false"]);
      expect(await app.evaluate(`return document.querySelectorAll(".tab").length`)).toBe(1);

      await app.dragFiles([file], 500, 300);
      await app.waitFor(`return document.querySelector(".pathlabel")?.textContent === ${JSON.stringify(file)}`);
      expect(await app.evaluate("return window.veil.splice(0)")).toEqual(["true+veil", "false"]);
      expect(await app.evaluate(`return document.querySelector(".tab[aria-selected=true]").title`)).toBe("Dropped notes");
      // The drop opens a tab and no window besides the main one.
      expect(await app.windows()).toEqual([String((await app.state()).xid)]);
      await expect(app.dialogKey("Escape")).rejects.toThrow("no dialog of the program is open");

      // The same file again activates its tab instead of opening a second one.
      await app.evaluate(`document.querySelector(".tab").click(); return true;`);
      await app.dragFiles([file], 500, 300);
      await app.waitFor(`return document.querySelector(".pathlabel")?.textContent === ${JSON.stringify(file)}`);
      expect(await app.evaluate(`return document.querySelectorAll(".tab").length`)).toBe(2);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

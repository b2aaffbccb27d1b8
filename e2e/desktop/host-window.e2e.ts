// The native window of the real executable, with a quiet page that never reveals it and
// paints nothing: what shows is the host's own doing.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { launchDesktop, repoRoot, type DesktopApp } from "../support/desktop";

const quiet = process.env.LUMORA_AUTOMATION_QUIET_BIN ?? join(repoRoot, "build/lumora-automation-quiet");

/** The colour of one pixel of a PNG, as "#rrggbb". */
function pixel(png: string, x: number, y: number): string {
  const r = spawnSync("convert", [png, "-format", `%[hex:p{${x},${y}}]`, "info:"], { encoding: "utf8" });
  return "#" + r.stdout.trim().slice(0, 6).toLowerCase();
}

let app: DesktopApp | undefined;
afterEach(async () => {
  await app?.dispose();
  app = undefined;
});

describe("the native window", () => {
  it("is shown and focused by the fallback about 8 s after start when the page never shows it", async () => {
    app = await launchDesktop({ executable: quiet });
    const ready = app.events.find((e) => e.event === "ready")!;
    await app.waitForEvent("loaded");
    const early = await app.state();
    expect(early.visible).toBe(false);
    expect(early.title).toBe("Lumora");

    const shown = await app.waitForEvent("shown", 20_000);
    const waited = shown.ms - ready.ms;
    expect(waited).toBeGreaterThanOrEqual(7_900);
    expect(waited).toBeLessThan(11_000);
    let after = await app.state();
    for (let i = 0; i < 20 && !after.active; i++) {
      await new Promise((r) => setTimeout(r, 100));
      after = await app.state();
    }
    expect(after).toMatchObject({ visible: true, active: true, width: 1100, height: 760 });
    // Centred on the 1280 x 860 screen.
    expect(Math.abs(after.x! - (1280 - 1100) / 2)).toBeLessThanOrEqual(2);
    expect(Math.abs(after.y! - (860 - 760) / 2)).toBeLessThanOrEqual(2);

    // Closing the only window ends the process with status 0.
    expect(await app.close()).toBe(0);
  });

  it.each([
    ["light", {}, "#e4eae6", false],
    ["dark", { GTK_THEME: "Adwaita:dark" }, "#101412", true],
  ] as const)("paints window and web view in the %s system theme, as the page sees it", async (theme, env, colour, dark) => {
    app = await launchDesktop({ executable: quiet, env });
    await app.waitForEvent("loaded");
    expect(await app.invoke("plugin:window|theme", { label: "main" })).toEqual({ ok: true, value: theme });
    expect(await app.evaluate("return matchMedia('(prefers-color-scheme: dark)').matches")).toBe(dark);
    expect(await app.invoke("plugin:window|show", { label: "main" })).toEqual({ ok: true, value: null });
    await app.waitForShown();
    await new Promise((r) => setTimeout(r, 300));
    const shot = await app.screenshot();
    // The quiet page paints no background: the web view's own colour shows through.
    expect(pixel(shot, 600, 500)).toBe(colour);
  });

  it("holds the close while the page listens for it, and closes when the page lets it", async () => {
    app = await launchDesktop({ executable: quiet });
    await app.waitForEvent("loaded");
    await app.evaluate(`
      window.closeRequests = 0;
      window.unlisten = await window.__LUMORA_BRIDGE__.listen("close-requested", () => { window.closeRequests++; });
      return null;`);
    await app.close(1_500).catch(() => undefined);
    expect(await app.waitFor("return window.closeRequests")).toBe(1);
    expect((await app.state()).alive).toBe(true);

    // With no listener left, the next close goes through at once.
    await app.evaluate("window.unlisten(); return null;");
    await new Promise((r) => setTimeout(r, 200));
    expect(await app.close()).toBe(0);
  });

  it("reports files dragged onto the window to the page, which stays where it is", async () => {
    app = await launchDesktop({ executable: quiet });
    await app.waitForEvent("loaded");
    const dir = mkdtempSync(join(tmpdir(), "lumora-drop-"));
    const files = [join(dir, "notes.md"), join(dir, "with space ü.md")];
    for (const f of files) writeFileSync(f, "# dropped\n");
    try {
      await app.evaluate(`
        window.drops = [];
        await window.__LUMORA_BRIDGE__.listen("drag-drop", (p) => window.drops.push(p));
        await window.__LUMORA_BRIDGE__.invoke("plugin:window|show", { label: "main" });
        return null;`);
      await app.waitForShown();

      await app.dragFiles(files, 400, 300, { drop: false });
      const away = await app.evaluate<Array<{ type: string; paths: string[] }>>("return window.drops.splice(0)");
      expect(away[0]).toMatchObject({ type: "enter", paths: files });
      expect(away.at(-1)).toMatchObject({ type: "leave", paths: [] });
      expect(away.map((e) => e.type)).not.toContain("drop");

      await app.dragFiles(files, 400, 300);
      const dropped = await app.evaluate<Array<{ type: string; paths: string[]; position: { x: number; y: number } }>>(
        "return window.drops.splice(0)",
      );
      expect(dropped[0]).toMatchObject({ type: "enter", paths: files });
      expect(dropped.at(-1)).toEqual({ type: "drop", paths: files, position: { x: 400, y: 300 } });
      expect(dropped.map((e) => e.type)).not.toContain("leave");
      expect(await app.evaluate("return location.href")).toBe("lumora://localhost/index.html");
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it("replaces alert and confirm with the shell's message dialog and follows the link-click rule", async () => {
    // No desktop handlers here, so a link sent to the system opens nothing.
    app = await launchDesktop({ executable: quiet, env: { XDG_DATA_DIRS: join(tmpdir(), "lumora-no-handlers") } });
    await app.waitForEvent("loaded");
    expect(await app.evaluate(`return typeof window.alert("Saved elsewhere")`)).toBe("undefined");
    await app.dialogKey("Return");

    expect(await app.evaluate(`window.answer = window.confirm("Discard?"); return window.answer instanceof Promise`)).toBe(true);
    await app.dialogKey("Return");
    expect(await app.evaluate("return await window.answer")).toBe(true);
    await app.evaluate(`window.answer = window.confirm("Discard?"); return null`);
    await app.dialogKey("Escape");
    expect(await app.evaluate("return await window.answer")).toBe(false);

    // Each case: the link, the click; whether the shell takes the click from the page.
    const cases: Array<[string, string, Record<string, unknown>, boolean]> = [
      ["https link with Ctrl", `<a href="https://example.com/x">x</a>`, { ctrlKey: true }, true],
      ["https link with Shift", `<a href="https://example.com/x">x</a>`, { shiftKey: true }, true],
      ["plain click without _blank", `<a href="https://example.com/x">x</a>`, {}, false],
      ["_blank link", `<a target="_blank" href="mailto:a@example.com">x</a>`, {}, true],
      ["_blank from the base element", `<base target="_blank"><a href="tel:+1234">x</a>`, {}, true],
      ["middle button on _blank", `<a target="_blank" href="https://example.com/">x</a>`, { button: 1 }, false],
      ["Alt on _blank", `<a target="_blank" href="https://example.com/">x</a>`, { altKey: true }, false],
      ["Meta on _blank", `<a target="_blank" href="https://example.com/">x</a>`, { metaKey: true }, false],
      ["file: on _blank", `<a target="_blank" href="file:///etc/hosts">x</a>`, {}, false],
      ["span inside a _blank link", `<a target="_blank" href="https://example.com/"><span id="in">x</span></a>`, {}, true],
    ];
    for (const [name, html, init, taken] of cases) {
      const prevented = await app.evaluate(`
        const host = document.createElement("div");
        document.body.appendChild(host);
        host.innerHTML = ${JSON.stringify(html)};
        const target = host.querySelector("#in") || host.querySelector("a");
        let seen = null;
        // Registered after the shell's own listener, so it sees the shell's decision; then it
        // keeps the page from following the link either way.
        window.addEventListener("click", (e) => { seen = e.defaultPrevented; e.preventDefault(); }, { once: true });
        target.dispatchEvent(new MouseEvent("click",
          Object.assign({ bubbles: true, cancelable: true, composed: true, button: 0 }, ${JSON.stringify(init)})));
        host.remove();
        document.querySelectorAll("base").forEach((b) => b.remove());
        return seen;`);
      expect(prevented, name).toBe(taken);
    }
    expect(await app.evaluate("return location.href")).toBe("lumora://localhost/index.html");
  });

  it("answers the file dialogs with the chosen paths, and null when cancelled", async () => {
    app = await launchDesktop({ executable: quiet });
    await app.waitForEvent("loaded");
    const dir = mkdtempSync(join(tmpdir(), "lumora-dialog-"));
    const existing = join(dir, "notes.md");
    writeFileSync(existing, "# notes\n");
    const pending = (cmd: string, options: Record<string, unknown>) =>
      app!.evaluate(`
        window.answer = undefined;
        window.__LUMORA_BRIDGE__.invoke(${JSON.stringify(cmd)}, { options: ${JSON.stringify(options)} })
          .then((v) => { window.answer = { ok: true, v }; }, (e) => { window.answer = { ok: false, e }; });
        return null;`);
    const answer = () => app!.waitFor<{ ok: boolean; v?: unknown }>("return window.answer");
    try {
      const filters = [{ name: "Markdown", extensions: ["md", "markdown"] }];
      await pending("plugin:dialog|open", { multiple: true, filters, defaultPath: existing });
      await app.dialogKey("Return");
      expect(await answer()).toEqual({ ok: true, v: [existing] });

      await pending("plugin:dialog|open", { directory: true, defaultPath: dir });
      await app.dialogKey("Escape");
      expect(await answer()).toEqual({ ok: true, v: null });

      await pending("plugin:dialog|save", { defaultPath: join(dir, "fresh.md"), filters });
      await app.dialogKey("Return");
      expect(await answer()).toEqual({ ok: true, v: join(dir, "fresh.md") });

      await pending("plugin:dialog|save", { defaultPath: join(dir, "other.md") });
      await app.dialogKey("Escape");
      expect(await answer()).toEqual({ ok: true, v: null });
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it("leaves alone a window that the page has shown: the fallback takes no focus from another program", async () => {
    app = await launchDesktop({ executable: quiet });
    const started = Date.now();
    await app.waitForEvent("loaded");
    await app.invoke("plugin:window|show", { label: "main" });
    await app.invoke("plugin:window|set_focus", { label: "main" });
    await app.waitForShown();
    // Another program's window takes the focus.
    const helper = process.env.LUMORA_DRAG_SOURCE_BIN ?? join(repoRoot, "build/lumora-drag-source");
    const other = spawn(helper, [], { env: { ...process.env, DISPLAY: app.display }, stdio: ["ignore", "pipe", "ignore"] });
    try {
      await new Promise((r) => other.stdout!.once("data", r));
      const id = spawnSync("xdotool", ["search", "--sync", "--onlyvisible", "--name", "drag source"], {
        env: { ...process.env, DISPLAY: app.display },
        encoding: "utf8",
      }).stdout.trim().split("\n")[0];
      spawnSync("xdotool", ["windowfocus", "--sync", id], { env: { ...process.env, DISPLAY: app.display } });
      expect((await app.state()).active).toBe(false);
      // Past the fallback's 8 seconds.
      await new Promise((r) => setTimeout(r, Math.max(0, started + 9_000 - Date.now())));
      const state = await app.state();
      expect(state.visible).toBe(true);
      expect(state.active).toBe(false);
      expect(app.events.filter((e) => e.event === "shown")).toHaveLength(1);
    } finally {
      other.kill();
    }
  });

  it("keeps the page's local storage from one run to the next, under the user's data folder", async () => {
    const dataHome = mkdtempSync(join(tmpdir(), "lumora-profile-"));
    try {
      app = await launchDesktop({ executable: quiet, dataHome });
      await app.waitForEvent("loaded");
      await app.evaluate(`localStorage.setItem("ondel.session.v1", JSON.stringify({ theme: "dark", text: "x".repeat(100000) })); return null`);
      expect(await app.close()).toBe(0);
      await app.dispose();

      app = await launchDesktop({ executable: quiet, dataHome });
      await app.waitForEvent("loaded");
      const stored = await app.evaluate<string>(`return localStorage.getItem("ondel.session.v1")`);
      expect(JSON.parse(stored)).toEqual({ theme: "dark", text: "x".repeat(100000) });
      expect(existsSync(join(dataHome, "app.ondel.desktop"))).toBe(true);
    } finally {
      await app?.dispose();
      app = undefined;
      rmSync(dataHome, { recursive: true, force: true });
    }
  });

  it.each([
    ["dark", 1, true],
    ["light", 2, false],
  ] as const)("follows a desktop settings portal that prefers %s", async (theme, scheme, dark) => {
    const bus = spawn("dbus-daemon", ["--session", "--nofork", "--nopidfile", "--print-address=1"], {
      stdio: ["ignore", "pipe", "ignore"],
    });
    const helper = process.env.LUMORA_SETTINGS_PORTAL_BIN ?? join(repoRoot, "build/lumora-settings-portal");
    let portal: ReturnType<typeof spawn> | undefined;
    const config = mkdtempSync(join(tmpdir(), "lumora-gtk-config-"));
    try {
      const address = await new Promise<string>((r) => bus.stdout!.once("data", (d) => r(String(d).trim())));
      portal = spawn(helper, [String(scheme)], {
        env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
        stdio: ["ignore", "pipe", "ignore"],
      });
      await new Promise((r) => portal!.stdout!.once("data", r));
      // GTK's own settings prefer the opposite; the portal's answer is the one that counts.
      mkdirSync(join(config, "gtk-3.0"));
      writeFileSync(join(config, "gtk-3.0/settings.ini"), `[Settings]\ngtk-application-prefer-dark-theme=${dark ? 0 : 1}\n`);
      app = await launchDesktop({
        executable: quiet,
        env: { DBUS_SESSION_BUS_ADDRESS: address, XDG_CONFIG_HOME: config },
      });
      await app.waitForEvent("loaded");
      expect(await app.invoke("plugin:window|theme", { label: "main" })).toEqual({ ok: true, value: theme });
      expect(await app.evaluate("return matchMedia('(prefers-color-scheme: dark)').matches")).toBe(dark);
    } finally {
      portal?.kill();
      bus.kill();
      rmSync(config, { recursive: true, force: true });
    }
  });
});

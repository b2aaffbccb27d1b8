// Drives the real Lumora executable under X for desktop end-to-end tests.
//
//   import { launchDesktop } from "../support/desktop";
//   const app = await launchDesktop();                  // private HOME and XDG_DATA_HOME
//   await app.waitForShown();                           // the page revealed the window
//   const text = await app.invoke("read_text_file", { path }); // through the real channel
//   // -> { ok: true, value } or { ok: false, error: "<the page's rejection string>" }
//   const title = await app.evaluate<string>("return document.title"); // async function body
//   await app.click(120, 40); await app.type("hello"); await app.key("ctrl+s");
//   // Keys and pointer events reach the page in separate queues: under load a pointer event
//   // can overtake keys sent before it, so wait for what the keys do before pointing.
//   await app.dialogKey("Escape");                      // answer an open file or message dialog
//   await app.dragFiles([file], 400, 300);              // drop real files onto the window
//   const png = await app.screenshot();                 // PNG of the window, path returned
//   expect(await app.close()).toBe(0);                  // close button; resolves with exit status
//   await app.dispose();                                // always, e.g. in afterEach/afterAll
//
// The executable is the test build `build/lumora-automation` (LUMORA_AUTOMATION_BIN
// overrides it): the shipped program plus a control pipe on its standard input and output.
// It uses $DISPLAY (scripts/test.sh exports one Xvfb); without DISPLAY a private Xvfb starts.
// Pass `dataHome` to reuse a profile across launches (local storage survives a restart).
// Coordinates are inside the window, in its logical pixels.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

export const repoRoot = fileURLToPath(new URL("../..", import.meta.url));

export interface WindowState {
  alive: boolean;
  title?: string;
  visible?: boolean;
  active?: boolean;
  xid?: number;
  x?: number;
  y?: number;
  width?: number;
  height?: number;
  uri?: string;
}

export type InvokeResult = { ok: true; value: unknown } | { ok: false; error: unknown };

export interface LaunchOptions {
  /** XDG_DATA_HOME of the run (the web view's profile lives below it); a fresh folder by default. */
  dataHome?: string;
  /** Extra environment (e.g. GTK_THEME, CUPS_SERVER). */
  env?: Record<string, string>;
  executable?: string;
}

export interface HostEvent {
  event: string;
  ms: number;
  uri?: string;
  title?: string;
}

export interface DesktopApp {
  readonly process: ChildProcess;
  readonly dataHome: string;
  readonly home: string;
  readonly display: string;
  /** The run's channel key (the test build reports it; the page's own scripts hold it). */
  readonly channelKey: string;
  /** Every unprompted line so far: "ready", "shown", "loaded", "title". */
  readonly events: HostEvent[];
  /** Runs `body` as an async function in the window's top page; resolves with its JSON value.
   *  `world` names another script world of that page (the page's own world by default). */
  evaluate<T = unknown>(body: string, world?: string): Promise<T>;
  /** Calls window.__LUMORA_BRIDGE__.invoke in the page and reports how the call settled. */
  invoke(cmd: string, args?: unknown): Promise<InvokeResult>;
  state(): Promise<WindowState>;
  /** Loads `uri` in the web view; resolves with the address once that load has finished. */
  navigate(uri: string, timeoutMs?: number): Promise<string | undefined>;
  /** Resolves once the event has been seen (including earlier ones). */
  waitForEvent(event: string, timeoutMs?: number, after?: number): Promise<HostEvent>;
  /** Resolves once the window is shown with the app's page in it. */
  waitForShown(timeoutMs?: number): Promise<void>;
  /** Polls `body` in the page until it returns a truthy value. */
  waitFor<T = unknown>(body: string, timeoutMs?: number): Promise<T>;
  /** Moves the pointer to (x, y) inside the window, as a user pointing there. */
  move(x: number, y: number): Promise<void>;
  click(x: number, y: number, button?: number): Promise<void>;
  /** Drags real files from a helper window onto the window at (x, y) of its inside, and drops
   *  them there; with `drop: false` the drag turns back and is released outside instead. */
  dragFiles(paths: string[], x: number, y: number, options?: { drop?: boolean }): Promise<void>;
  type(text: string): Promise<void>;
  /** Puts `text` on the clipboard from another program, offered as a program of that kind
   *  offers a copied selection (a browser with `html` beside it); resolves with a function
   *  that ends that program. */
  offerClipboard(kind: "terminal" | "editor" | "browser", text: string, html?: string): Promise<() => void>;
  /** X ids of the program's shown windows that a window manager would manage: the main window
   *  and its dialogs. GTK's own helpers are left out: a drop leaves its 1 x 1 override-redirect
   *  window for fetching dragged data mapped off screen. */
  windows(): Promise<string[]>;
  /** Sends a key to the program's open dialog (message or file chooser), e.g. "Return", "Escape". */
  dialogKey(combo: string): Promise<void>;
  key(combo: string): Promise<void>;
  /** Saves a PNG of the window (or of the whole screen while it is hidden); returns its path. */
  screenshot(file?: string): Promise<string>;
  /** Asks the window to close as its close button does; resolves with the exit status. */
  close(timeoutMs?: number): Promise<number | null>;
  /** Sends the window the close request a window manager sends (WM_DELETE_WINDOW), from
   *  another X client; resolves once it has been delivered to the X server. */
  requestClose(): Promise<void>;
  /** Resolves with the exit status once the process ends (null when killed by a signal). */
  exited(timeoutMs?: number): Promise<number | null>;
  /** Serves the files held back since the start (launched with LUMORA_TEST_HOLD, a path prefix). */
  release(): Promise<void>;
  /** Ends the process and removes the private folders (safe to call twice). */
  dispose(): Promise<void>;
}

const PREFIX = "@@lumora ";
let privateDisplay: { display: string; proc: ChildProcess } | null = null;

async function ensureDisplay(): Promise<string> {
  if (process.env.DISPLAY) return process.env.DISPLAY;
  if (privateDisplay) return privateDisplay.display;
  const start = Math.floor(Math.random() * 40);
  for (let tries = 0; tries < 40; tries++) {
    const n = 100 + ((start + tries) % 40);
    if (existsSync(`/tmp/.X${n}-lock`)) continue;
    const proc = spawn("Xvfb", [`:${n}`, "-screen", "0", "1280x860x24", "-nolisten", "tcp", "-noreset"], { stdio: "ignore" });
    for (let i = 0; i < 50; i++) {
      await sleep(100);
      // An answer from a server that is not ours (its socket held from another file system) does not count.
      if (proc.exitCode !== null) break;
      if (spawnSync("xdpyinfo", [], { env: { ...process.env, DISPLAY: `:${n}` } }).status === 0 && proc.exitCode === null) {
        privateDisplay = { display: `:${n}`, proc };
        process.once("exit", () => proc.kill());
        return `:${n}`;
      }
    }
    proc.kill();
  }
  throw new Error("could not start Xvfb");
}

function sleep(ms: number) {
  return new Promise((r) => setTimeout(r, ms));
}

export async function launchDesktop(options: LaunchOptions = {}): Promise<DesktopApp> {
  const executable = options.executable ?? process.env.LUMORA_AUTOMATION_BIN ?? join(repoRoot, "build/lumora-automation");
  if (!existsSync(executable)) throw new Error(`${executable} is missing: run scripts/build.sh first`);
  const display = await ensureDisplay();
  const home = mkdtempSync(join(tmpdir(), "lumora-home-"));
  const ownData = !options.dataHome;
  const dataHome = options.dataHome ?? join(home, "data");
  const env: Record<string, string> = {
    ...(process.env as Record<string, string>),
    DISPLAY: display,
    HOME: home,
    XDG_DATA_HOME: dataHome,
    XDG_CACHE_HOME: join(home, "cache"),
    XDG_CONFIG_HOME: join(home, "config"),
    NO_AT_BRIDGE: "1",
    ...options.env,
  };
  // No desktop session here: keep GIO and the web engine off the session bus.
  if (!options.env?.DBUS_SESSION_BUS_ADDRESS) env.DBUS_SESSION_BUS_ADDRESS = "disabled:";
  const proc = spawn(executable, [], { env, stdio: ["pipe", "pipe", "pipe"] });

  const events: HostEvent[] = [];
  const pending = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();
  const eventWaiters: Array<() => void> = [];
  let nextId = 1;
  let stderr = "";
  let exitStatus: number | null | undefined;
  const exitWaiters: Array<(code: number | null) => void> = [];

  proc.stderr!.on("data", (d) => {
    stderr = (stderr + d.toString()).slice(-20_000);
  });
  createInterface({ input: proc.stdout! }).on("line", (line) => {
    if (!line.startsWith(PREFIX)) return;
    const msg = JSON.parse(line.slice(PREFIX.length));
    if (typeof msg.id === "number") {
      const waiter = pending.get(msg.id);
      pending.delete(msg.id);
      if (msg.ok) waiter?.resolve(msg.value);
      else waiter?.reject(new Error(String(msg.error)));
    } else if (msg.event) {
      events.push(msg);
      eventWaiters.splice(0).forEach((w) => w());
    }
  });
  proc.on("exit", (code) => {
    exitStatus = code;
    for (const [, w] of pending) w.reject(new Error(`lumora exited (${code}) during a request; stderr:\n${stderr}`));
    pending.clear();
    exitWaiters.splice(0).forEach((w) => w(code));
    eventWaiters.splice(0).forEach((w) => w());
  });

  function request(op: string, fields: Record<string, unknown> = {}): Promise<unknown> {
    if (exitStatus !== undefined) return Promise.reject(new Error(`lumora has exited (${exitStatus})`));
    const id = nextId++;
    return new Promise((resolvePromise, reject) => {
      pending.set(id, { resolve: resolvePromise, reject });
      proc.stdin!.write(JSON.stringify({ id, op, ...fields }) + "\n");
    });
  }

  async function waitForEvent(event: string, timeoutMs = 30_000, after = 0): Promise<HostEvent> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const found = events.find((e) => e.event === event && e.ms >= after);
      if (found) return found;
      if (exitStatus !== undefined) throw new Error(`lumora exited (${exitStatus}) before "${event}"; stderr:\n${stderr}`);
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`no "${event}" from lumora within ${timeoutMs} ms`);
      await new Promise<void>((r) => {
        const t = setTimeout(r, left);
        eventWaiters.push(() => {
          clearTimeout(t);
          r();
        });
      });
    }
  }

  function exited(timeoutMs = 30_000): Promise<number | null> {
    if (exitStatus !== undefined) return Promise.resolve(exitStatus);
    return new Promise((r, reject) => {
      const t = setTimeout(() => reject(new Error(`lumora still running after ${timeoutMs} ms`)), timeoutMs);
      exitWaiters.push((code) => {
        clearTimeout(t);
        r(code);
      });
    });
  }

  const ready = await waitForEvent("ready", 30_000);
  const xdo = (...args: string[]) => {
    const r = spawnSync("xdotool", args, { env });
    if (r.status !== 0) throw new Error(`xdotool ${args.join(" ")} failed: ${r.stderr}`);
  };
  const app: DesktopApp = {
    process: proc,
    dataHome,
    home,
    display,
    channelKey: (ready as HostEvent & { key: string }).key,
    events,
    evaluate: <T>(body: string, world?: string) => request("eval", { body, world }) as Promise<T>,
    invoke: (cmd, args = {}) =>
      request("eval", {
        body: `try { return { ok: true, value: await window.__LUMORA_BRIDGE__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)}) }; }
               catch (e) { return { ok: false, error: e }; }`,
      }) as Promise<InvokeResult>,
    state: () => request("state") as Promise<WindowState>,
    release: async () => {
      await request("release");
    },
    navigate: async (uri, timeoutMs = 30_000) => {
      const seen = events.length;
      await request("navigate", { uri });
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const loaded = events.slice(seen).find((e) => e.event === "loaded");
        if (loaded) return loaded.uri;
        if (Date.now() > deadline) throw new Error(`${uri} did not finish loading within ${timeoutMs} ms`);
        await sleep(50);
      }
    },
    waitForEvent,
    waitForShown: async (timeoutMs = 30_000) => {
      const deadline = Date.now() + timeoutMs;
      await waitForEvent("shown", timeoutMs);
      // Under load the host's reveal fallback shows the window while it still holds the blank
      // first document, whose storage throws SecurityError: scripts are for the app's page.
      await app.waitFor(`return location.protocol === "lumora:"`, Math.max(deadline - Date.now(), 5_000));
    },
    waitFor: async <T>(body: string, timeoutMs = 15_000) => {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const value = await request("eval", { body }).catch(() => undefined);
        if (value) return value as T;
        if (Date.now() > deadline) throw new Error(`timed out waiting for: ${body}`);
        await sleep(100);
      }
    },
    move: async (x, y) => {
      const s = await app.state();
      xdo("mousemove", String((s.x ?? 0) + x), String((s.y ?? 0) + y));
    },
    click: async (x, y, button = 1) => {
      await app.move(x, y);
      await sleep(50);
      xdo("click", String(button));
    },
    dragFiles: async (paths, x, y, { drop = true } = {}) => {
      const s = await app.state();
      if (!s.visible) throw new Error("the window is hidden: show it before dragging onto it");
      const helper = process.env.LUMORA_DRAG_SOURCE_BIN ?? join(repoRoot, "build/lumora-drag-source");
      const source = spawn(helper, paths, { env, stdio: ["ignore", "pipe", "ignore"] });
      try {
        await new Promise<void>((r, reject) => {
          source.stdout!.once("data", () => r());
          source.once("exit", () => reject(new Error("the drag source helper ended early")));
        });
        await sleep(300);
        const [fromX, fromY] = [30, 25];
        const [toX, toY] = [(s.x ?? 0) + x, (s.y ?? 0) + y];
        xdo("mousemove", String(fromX), String(fromY));
        await sleep(100);
        xdo("mousedown", "1");
        const steps = 8;
        for (let i = 1; i <= steps; i++) {
          xdo("mousemove", String(Math.round(fromX + ((toX - fromX) * i) / steps)), String(Math.round(fromY + ((toY - fromY) * i) / steps)));
          await sleep(60);
        }
        if (!drop) {
          xdo("mousemove", String(fromX), String(fromY));
          await sleep(150);
        }
        await sleep(200);
        xdo("mouseup", "1");
        await sleep(300);
      } finally {
        source.kill();
      }
    },
    offerClipboard: async (kind, text, html) => {
      const helper = process.env.LUMORA_CLIPBOARD_OWNER_BIN ?? join(repoRoot, "build/lumora-clipboard-owner");
      const owner = spawn(helper, html === undefined ? [kind, text] : [kind, text, html], { env, stdio: ["ignore", "pipe", "ignore"] });
      await new Promise<void>((r, reject) => {
        owner.stdout!.once("data", () => r());
        owner.once("exit", () => reject(new Error("the clipboard helper ended early")));
      });
      return () => owner.kill();
    },
    type: async (text) => {
      const s = await app.state();
      xdo("windowfocus", "--sync", String(s.xid));
      xdo("type", "--delay", "20", text);
    },
    windows: async () => {
      // Only this process's windows: other runs may have windows on the same display.
      const found = spawnSync("xdotool", ["search", "--onlyvisible", "--pid", String(proc.pid)], { env, encoding: "utf8" });
      return found.stdout.split("\n").filter((id) => {
        if (!id) return false;
        const info = spawnSync("xwininfo", ["-id", id], { env, encoding: "utf8" }).stdout;
        return /Override Redirect State: no/.test(info);
      });
    },
    dialogKey: async (combo) => {
      const main = String((await app.state()).xid);
      const deadline = Date.now() + 10_000;
      for (;;) {
        const dialog = (await app.windows()).find((id) => id !== main);
        if (dialog) {
          xdo("windowfocus", "--sync", dialog);
          xdo("key", combo);
          return;
        }
        if (Date.now() > deadline) throw new Error("no dialog of the program is open");
        await sleep(100);
      }
    },
    key: async (combo) => {
      const s = await app.state();
      xdo("windowfocus", "--sync", String(s.xid));
      xdo("key", combo);
    },
    screenshot: async (file) => {
      const s = await app.state();
      const out = file ?? join(home, `shot-${Date.now()}.png`);
      const target = s.visible && s.xid ? String(s.xid) : "root";
      const r = spawnSync("import", ["-window", target, out], { env });
      if (r.status !== 0) throw new Error(`import failed: ${r.stderr}`);
      return out;
    },
    close: async (timeoutMs = 30_000) => {
      await request("close").catch(() => undefined);
      return exited(timeoutMs);
    },
    requestClose: async () => {
      const { xid } = await app.state();
      if (!xid) throw new Error("the window has no X window to close");
      const helper = process.env.LUMORA_CLOSE_REQUEST_BIN ?? join(repoRoot, "build/lumora-close-request");
      const r = spawnSync(helper, [String(xid)], { env, encoding: "utf8" });
      if (r.status !== 0) throw new Error(`the close request failed: ${r.stderr}`);
    },
    exited,
    dispose: async () => {
      if (exitStatus === undefined) {
        proc.kill("SIGKILL");
        await exited(5_000).catch(() => undefined);
      }
      // The web engine's helper processes may still be writing for a moment.
      const remove = (dir: string) => {
        try {
          rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
        } catch {
          /* left for the system's temp clean-up */
        }
      };
      remove(home);
      if (ownData) remove(dataHome);
    },
  };
  return app;
}

/**
 * Stores `record` under `key` in the running page's local storage and lets no later write of that
 * key through: the page keeps storing its own record (debounced), which would otherwise replace
 * the seeded one before the window closes.
 */
export async function seedStoredRecord(app: DesktopApp, key: string, record: unknown): Promise<void> {
  // After the page's own restore (its tabs show then): a page still starting would read the seeded
  // record as its own session, and a seeded unsaved tab would hold its close on a question.
  await app.waitFor(`return document.querySelectorAll("[role=tab]").length > 0`, 60_000);
  await app.evaluate(`
    const key = ${JSON.stringify(key)};
    localStorage.setItem(key, ${JSON.stringify(JSON.stringify(record))});
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) { if (k !== key) setItem.call(this, k, v); };
    return true;`);
}

/**
 * Clicks at the start of a paragraph on screen, from halfway down a long document, that starts
 * with plain text; resolves once the editor has focus, with the paragraph's first characters.
 */
export async function clickMidDocument(app: DesktopApp, timeoutMs = 20_000): Promise<{ text: string }> {
  const spot = await app.waitFor<{ x: number; y: number; text: string }>(`
    const pane = document.querySelector(".stage");
    if (!window.__scrolled) { pane.scrollTop = (pane.scrollHeight - pane.clientHeight) / 2; window.__scrolled = true; return null; }
    const box = pane.getBoundingClientRect();
    for (const p of document.querySelectorAll(".ProseMirror > p")) {
      const r = p.getBoundingClientRect();
      if (r.top > box.top + 100 && r.bottom < box.bottom - 100 && p.firstChild?.nodeType === 3 && p.firstChild.data.length > 5)
        return { x: Math.round(r.left + 1), y: Math.round(r.top + 12), text: p.firstChild.data.slice(0, 30) };
    }
    pane.scrollTop += 300;
    return null;`, timeoutMs);
  await app.click(spot.x, spot.y);
  await app.waitFor(`return document.activeElement?.classList.contains("ProseMirror")`);
  return { text: spot.text };
}

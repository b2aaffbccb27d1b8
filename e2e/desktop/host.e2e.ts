// The real executable under X: embedded files, the command channel and its boundary.
import { spawnSync } from "node:child_process";
import { createServer, type Server } from "node:http";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchDesktop, repoRoot, type DesktopApp } from "../support/desktop";

const CHANNEL_WORLD = "lumora-channel";

// A page on another origin: reports back whether it can see any part of the channel.
const PROBE = `<!doctype html><script>
  var report = { bridge: typeof window.__LUMORA_BRIDGE__, handler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.lumora) };
  parent.postMessage({ probe: location.href, report: report }, "*");
</script>`;

let server: Server;
let elsewhere: string;

beforeAll(async () => {
  server = createServer((_req, res) => {
    res.writeHead(200, { "content-type": "text/html" });
    res.end(PROBE);
  });
  await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
  elsewhere = `http://127.0.0.1:${(server.address() as AddressInfo).port}/probe.html`;
});
afterAll(() => new Promise<void>((r) => server.close(() => r())));

/** Posts one raw message from the channel's own script world of the current top page. */
function postRaw(app: DesktopApp, message: unknown) {
  return app.evaluate<{ ok: boolean; error?: string; value?: unknown }>(
    `const reply = await window.webkit.messageHandlers.lumora.postMessage(${JSON.stringify(message)});
     return JSON.parse(reply);`,
    CHANNEL_WORLD,
  );
}

describe("the shell with the built page", () => {
  let app: DesktopApp;
  beforeAll(async () => {
    app = await launchDesktop();
    await app.waitForShown();
    await app.waitForEvent("loaded");
  });
  afterAll(() => app?.dispose());

  it("serves the page and its files from the embedded table", async () => {
    const served = await app.evaluate<Record<string, string>>(`
      const text = async (p) => (await fetch(p)).text();
      return { href: location.href, root: await text("/"), page: await text("/index.html"),
               missing: await text("/assets/no-such-chunk.js"), upper: await text("/INDEX.HTML"),
               type: (await fetch("/favicon.png")).headers.get("content-type"),
               favicon: Array.from(new Uint8Array(await (await fetch("/favicon.png")).arrayBuffer())).join(",") };`);
    const page = readFileSync(join(repoRoot, "dist/index.html"), "utf8");
    expect(served.href).toBe("lumora://localhost/index.html");
    expect(served.root).toBe(page);
    expect(served.page).toBe(page);
    expect(served.missing).toBe(page);
    expect(served.upper).toBe(page);
    const favicon = join(repoRoot, "dist/favicon.png");
    if (existsSync(favicon)) {
      expect(served.type).toBe("image/png");
      expect(served.favicon).toBe(Array.from(readFileSync(favicon)).join(","));
      // The same image is the window's icon: 128 x 128 pixels.
      const { xid } = await app.state();
      const icon = spawnSync("xprop", ["-id", String(xid), "_NET_WM_ICON"], {
        env: { ...process.env, DISPLAY: app.display },
        encoding: "utf8",
      }).stdout;
      expect(icon).toMatch(/_NET_WM_ICON\(CARDINAL\) = \s*Icon \(128 x 128\)/);
    }
  });

  it("answers the page's calls through the channel, and refuses what the table does not grant", async () => {
    expect(await app.invoke("plugin:app|version")).toEqual({ ok: true, value: "0.1.0" });
    expect(await app.invoke("read_text_file", {})).toEqual({
      ok: false,
      error: "invalid args `path` for command `read_text_file`: command read_text_file missing required key path",
    });
    const bytes = await app.evaluate(`
      try { return await window.__LUMORA_BRIDGE__.invoke("read_text_file", new Uint8Array([1, 2])); }
      catch (e) { return e; }`);
    expect(bytes).toBe(
      "invalid args `path` for command `read_text_file`: command read_text_file expected a value for key path but the IPC call used a bytes payload",
    );
    for (const key of ["Read_Text_File", "plugin:window|close", "plugin:opener|open_path", "plugin:window|set_size"]) {
      expect(await app.invoke(key, { label: "main" })).toEqual({ ok: false, error: `Command ${key} not allowed by ACL` });
    }
    expect(await app.invoke("plugin:opener|open_url", { url: "file:///etc/passwd" })).toEqual({
      ok: false,
      error: "Not allowed to open url file:///etc/passwd",
    });
    expect(await app.invoke("plugin:window|set_title", { label: "main", value: "Title from the page" })).toEqual({
      ok: true,
      value: null,
    });
    expect((await app.state()).title).toBe("Title from the page");
    // The page's window and web view labels, as its reveal script reads them.
    expect(await app.evaluate("return window.__LUMORA_BRIDGE__.metadata")).toEqual({
      currentWindow: { label: "main" },
      currentWebview: { label: "main" },
    });
  });

  it("refuses malformed channel messages with one text each, and keeps running", async () => {
    const key = app.channelKey;
    const setTitle = (value: string) => ({ cmd: "plugin:window|set_title", args: { label: "main", value } });
    const cases: Array<[string, unknown, string]> = [
      ["not a string", { cmd: "plugin:app|version" }, "Invalid command call"],
      ["not JSON", "{nope", "Invalid command call"],
      ["not an object", JSON.stringify(["plugin:app|version"]), "Invalid command call"],
      ["no command", JSON.stringify({ key, args: {} }), "Invalid command call"],
      ["command not a string", JSON.stringify({ key, cmd: 5 }), "Invalid command call"],
      ["bytes flag not a boolean", JSON.stringify({ key, cmd: "plugin:app|version", bytes: "yes" }), "Invalid command call"],
      ["no key", JSON.stringify(setTitle("no key")), "Command plugin:window|set_title not allowed by ACL"],
      ["wrong key", JSON.stringify({ key: "x".repeat(20), ...setTitle("wrong key") }), "Command plugin:window|set_title not allowed by ACL"],
      ["key of the wrong type", JSON.stringify({ key: 12345, ...setTitle("number key") }), "Command plugin:window|set_title not allowed by ACL"],
      ["unknown name", JSON.stringify({ key, cmd: "no_such_command", args: {} }), "Command no_such_command not allowed by ACL"],
    ];
    for (const [name, message, error] of cases) {
      expect(await postRaw(app, message), name).toEqual({ ok: false, error });
    }
    expect((await app.state()).title).not.toMatch(/key/);

    // A very large argument still gets exactly one answer from the command itself.
    const large = await app.invoke("read_text_file", { path: 7, padding: "x".repeat(24 * 1024 * 1024) });
    expect(large).toEqual({
      ok: false,
      error: "invalid args `path` for command `read_text_file`: invalid type: integer `7`, expected a string",
    });
    expect(await app.invoke("plugin:app|name")).toEqual({ ok: true, value: "Lumora" });
  });

  it("answers a test request whose fields are of the wrong type, and keeps running", async () => {
    const answers: string[] = [];
    const listen = (chunk: Buffer) => answers.push(...chunk.toString().split("\n").filter((l) => l.includes('"id":"odd-')));
    app.process.stdout!.on("data", listen);
    try {
      for (const [id, fields] of [
        ["odd-op", { op: 5 }],
        ["odd-body", { op: "eval", body: ["return 1"] }],
        ["odd-world", { op: "eval", body: "return 1", world: 7 }],
      ] as const) {
        app.process.stdin!.write(JSON.stringify({ id, ...fields }) + "\n");
      }
      await expect.poll(() => answers.length, { timeout: 10_000 }).toBe(3);
      expect(answers.find((l) => l.includes("odd-op"))).toContain('"error":"unknown op "');
      expect(await app.evaluate("return 6 * 7")).toBe(42);
    } finally {
      app.process.stdout!.off("data", listen);
    }
  });

  it("gives no frame of the page any way into the channel", async () => {
    const reports = await app.evaluate<Record<string, unknown>>(`
      const probe = ${JSON.stringify(PROBE)};
      const results = {};
      // The page's frame policy keeps frames of other addresses from loading at all: what has not
      // reported after a few seconds never ran.
      const remote = new Promise((resolve) => {
        const seen = {};
        addEventListener("message", (e) => {
          if (!e.data || !e.data.probe) return;
          seen[e.data.probe.startsWith("data:") ? "data" : "remote"] = e.data.report;
          if (seen.data && seen.remote) resolve(seen);
        });
        setTimeout(() => resolve(seen), 5000);
      });
      const add = (setup) => { const f = document.createElement("iframe"); setup(f); document.body.appendChild(f); return f; };
      const srcdoc = add((f) => { f.srcdoc = "<p>inner</p>"; });
      const blank = add(() => {});
      add((f) => { f.src = "data:text/html," + encodeURIComponent(probe); });
      add((f) => { f.src = ${JSON.stringify(elsewhere)}; });
      await new Promise((r) => { srcdoc.addEventListener("load", r); setTimeout(r, 5000); });
      for (const [name, frame] of [["srcdoc", srcdoc], ["about:blank", blank]]) {
        const w = frame.contentWindow;
        results[name] = { bridge: typeof w.__LUMORA_BRIDGE__,
                          handler: typeof (w.webkit && w.webkit.messageHandlers && w.webkit.messageHandlers.lumora) };
      }
      Object.assign(results, await remote);
      return results;`);
    const none = { bridge: "undefined", handler: "undefined" };
    expect(reports).toMatchObject({ srcdoc: none, "about:blank": none });
    for (const name of ["data", "remote"]) expect(reports[name] ?? none, name).toEqual(none);
  });

  it("refuses every call once the web view shows a page that is not the app's own", async () => {
    const key = app.channelKey;
    const marker = { key, cmd: "plugin:window|set_title", args: { label: "main", value: "changed from elsewhere" } };
    const places = [
      elsewhere,
      "lumora://LOCALHOST/index.html",
      "lumora://localhost:8080/index.html",
      "lumora://user@localhost/index.html",
      "lumora://localhost.example/index.html",
    ];
    for (const place of places) {
      expect(await app.navigate(place)).toBe(place);
      // Even holding the real key, the channel's own world is refused on that page.
      expect(await postRaw(app, JSON.stringify(marker)), place).toEqual({
        ok: false,
        error: "Command plugin:window|set_title not allowed by ACL",
      });
      // The bridge is missing there; where the engine drops the user part from the
      // page's address and so gives it the bridge, its calls are refused all the same.
      const viaBridge = await app.evaluate(`
        const bridge = window.__LUMORA_BRIDGE__;
        if (!bridge) return "no bridge";
        return bridge.invoke("plugin:window|set_title", { label: "main", value: "changed from elsewhere" })
          .then(() => "answered", (e) => e);`);
      expect(viaBridge, place).toBe(place.includes("@") ? "Command plugin:window|set_title not allowed by ACL" : "no bridge");
    }
    expect((await app.state()).title).not.toBe("changed from elsewhere");

    await app.navigate("lumora://localhost/index.html");
    expect(await app.invoke("plugin:app|identifier")).toEqual({ ok: true, value: "app.ondel.desktop" });
  });

  it("ends with status 0 when the window is closed", async () => {
    await app.evaluate(`
      // Whatever the page registered, let the close through.
      await window.__LUMORA_BRIDGE__.invoke("plugin:window|destroy", { label: "main" });
      return null;`).catch(() => undefined);
    expect(await app.exited()).toBe(0);
  });
});

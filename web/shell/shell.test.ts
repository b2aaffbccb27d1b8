import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke, isDesktop, loadDialog, loadWebview, loadWindow, setWindowTitle } from "./index";
import type { ShellBridge } from "./bridge";

/** The injected bridge as the host defines it: invoke rejects with the host's plain string. */
function installBridge(answers: Record<string, unknown> = {}, label = "main") {
  const calls: [string, unknown][] = [];
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const bridge: ShellBridge = {
    invoke: vi.fn(async (name: string, args?: Record<string, unknown>) => {
      calls.push([name, args]);
      const answer = answers[name];
      if (answer instanceof Rejection) throw answer.message;
      return answer ?? null;
    }),
    listen: vi.fn(async (event: string, handler: (payload: unknown) => void) => {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    }),
    metadata: { currentWindow: { label }, currentWebview: { label } },
  };
  window.__LUMORA_BRIDGE__ = bridge;
  window.__LUMORA_DESKTOP__ = true;
  const emit = (event: string, payload: unknown) => listeners.get(event)?.forEach((h) => h(payload));
  return { calls, listeners, emit };
}

class Rejection {
  constructor(public message: string) {}
}

afterEach(() => {
  delete window.__LUMORA_BRIDGE__;
  delete window.__LUMORA_DESKTOP__;
});

describe("bridge", () => {
  it("reads the desktop flag at each call", () => {
    expect(isDesktop()).toBe(false);
    window.__LUMORA_DESKTOP__ = true;
    expect(isDesktop()).toBe(true);
  });

  it("resolves with the answer and rejects with the host's own string", async () => {
    installBridge({ list_printers: ["A", "B"], read_text_file: new Rejection("That file is larger than 8 MB.") });
    await expect(invoke("list_printers")).resolves.toEqual(["A", "B"]);
    await expect(invoke("read_text_file", { path: "/a.md" })).rejects.toBe("That file is larger than 8 MB.");
  });

  it("rejects with an error in a plain browser", async () => {
    await expect(invoke("read_text_file", { path: "/a.md" })).rejects.toThrow("The desktop shell is not available.");
  });
});

describe("window", () => {
  it("sends the title and destroys by the window's label", async () => {
    const host = installBridge({}, "other");
    await setWindowTitle("a \u2022 \u2014 Lumora");
    await (await loadWindow()).destroy();
    expect(host.calls).toEqual([
      ["plugin:window|set_title", { label: "other", value: "a \u2022 \u2014 Lumora" }],
      ["plugin:window|destroy", { label: "other" }],
    ]);
  });

  it.each([
    ["a handler that lets it close", false, false, true],
    ["a handler that prevents", true, false, false],
    ["a handler that fails", false, true, false],
  ])("a close request with %s", async (_name, prevent, fail, destroyed) => {
    const host = installBridge();
    const gate = { open: () => {} };
    const handler = vi.fn(async (event: { preventDefault(): void }) => {
      await new Promise<void>((resolve) => (gate.open = resolve));
      if (fail) throw new Error("broken");
      if (prevent) event.preventDefault();
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    const unlisten = await (await loadWindow()).onCloseRequested(handler);
    host.emit("close-requested", {});
    await Promise.resolve();
    expect(host.calls).toEqual([]); // nothing happens before the handler has finished
    gate.open();
    await vi.waitFor(() => expect(handler).toHaveReturned());
    await new Promise((r) => setTimeout(r, 0));
    expect(host.calls.some(([name]) => name === "plugin:window|destroy")).toBe(destroyed);
    unlisten();
    expect(host.listeners.get("close-requested")?.size).toBe(0);
  });
});

describe("web view drops and dialogs", () => {
  it("passes drag-and-drop events on, ignoring malformed ones", async () => {
    const host = installBridge();
    const seen: unknown[] = [];
    await (await loadWebview()).onDragDropEvent((event) => seen.push(event));
    host.emit("drag-drop", { type: "drop", paths: ["/n/a.md"], position: { x: 3, y: 4 } });
    host.emit("drag-drop", { type: "leave", paths: [], position: { x: 0, y: 0 } });
    host.emit("drag-drop", { type: "explode", paths: [] });
    host.emit("drag-drop", null);
    expect(seen).toEqual([
      { type: "drop", paths: ["/n/a.md"], position: { x: 3, y: 4 } },
      { type: "leave", paths: [], position: { x: 0, y: 0 } },
    ]);
  });

  it("calls the dialog plugin with its argument shapes", async () => {
    const host = installBridge({ "plugin:dialog|open": "/n/folder", "plugin:dialog|save": null });
    const dialog = await loadDialog();
    expect(await dialog.openFolder({ title: "Open folder" })).toBe("/n/folder");
    expect(await dialog.save({ defaultPath: "a.md" })).toBeNull();
    await dialog.message("Lumora could not start.", { title: "Lumora", kind: "error" });
    expect(host.calls).toEqual([
      ["plugin:dialog|open", { options: { title: "Open folder", directory: true, multiple: false } }],
      ["plugin:dialog|save", { options: { defaultPath: "a.md" } }],
      ["plugin:dialog|message", { message: "Lumora could not start.", title: "Lumora", kind: "error" }],
    ]);
  });
});

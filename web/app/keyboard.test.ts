import { describe, expect, it, vi } from "vitest";
import { installShortcuts, shortcutCommand, type ShortcutTarget } from "./keyboard";

type Mods = { ctrl?: boolean; meta?: boolean; shift?: boolean; alt?: boolean; code?: string };
const key = (k: string, m: Mods = {}) => ({
  key: k,
  code: m.code ?? "",
  ctrlKey: !!m.ctrl,
  metaKey: !!m.meta,
  shiftKey: !!m.shift,
  altKey: !!m.alt,
});

describe("shortcutCommand", () => {
  it.each([
    ["Ctrl+N", key("n", { ctrl: true }), false, "new-tab"],
    ["Meta+N elsewhere", key("n", { meta: true }), false, "new-tab"],
    ["Ctrl+Shift+N", key("N", { ctrl: true, shift: true }), false, "new-tab"],
    ["Ctrl+Shift+O", key("O", { ctrl: true, shift: true }), false, "open"],
    ["Ctrl+S", key("s", { ctrl: true }), false, "save"],
    ["Ctrl+Shift+S", key("S", { ctrl: true, shift: true }), false, "save-as"],
    ["Ctrl+Alt+S ignores Alt", key("s", { ctrl: true, alt: true }), false, "save"],
    ["Ctrl+W", key("w", { ctrl: true }), false, "close-tab"],
    ["Ctrl+/", key("/", { ctrl: true }), false, "toggle-mode"],
    ["Ctrl+Shift+D", key("D", { ctrl: true, shift: true }), false, "cycle-theme"],
    ["Ctrl+D is not ours", key("d", { ctrl: true }), false, null],
    ["Ctrl+P belongs to printing", key("p", { ctrl: true }), false, null],
    ["plain N", key("n"), false, null],
    ["Cmd+N on a Mac", key("n", { meta: true }), true, "new-tab"],
    ["Control+N on a Mac", key("n", { ctrl: true }), true, null],
    ["Control+Tab on a Mac", key("Tab", { ctrl: true }), true, "cycle-tab"],
    ["Cmd+Tab on a Mac", key("Tab", { meta: true }), true, null],
  ] as const)("%s", (_name, event, mac, expected) => {
    expect(shortcutCommand(event, false, mac)?.type ?? null).toBe(expected);
  });

  it.each([
    ["Ctrl+Tab", key("Tab", { ctrl: true, code: "Tab" }), 1],
    ["Ctrl+Shift+Tab", key("Tab", { ctrl: true, shift: true, code: "Tab" }), -1],
    // WebKitGTK names Shift+Tab's key (ISO_Left_Tab) "Unidentified"; the physical key tells.
    ["Ctrl+Shift+Tab as the desktop window sends it", key("Unidentified", { ctrl: true, shift: true, code: "Tab" }), -1],
  ] as const)("%s cycles the tabs", (_name, event, direction) => {
    expect(shortcutCommand(event, false, false)).toEqual({ type: "cycle-tab", direction });
  });

  it("leaves other unnamed keys alone", () => {
    expect(shortcutCommand(key("Unidentified", { ctrl: true, shift: true, code: "KeyS" }), false, false)).toBeNull();
  });

  it("while a question is open only Escape acts, and it dismisses", () => {
    expect(shortcutCommand(key("Escape"), true, false)).toEqual({ type: "dismiss-confirm" });
    expect(shortcutCommand(key("n", { ctrl: true }), true, false)).toBeNull();
    expect(shortcutCommand(key("Escape"), false, false)).toBeNull();
  });
});

describe("installShortcuts", () => {
  function target(overrides: Partial<ShortcutTarget> = {}): ShortcutTarget {
    return {
      hasConfirm: () => false,
      activeId: () => null,
      dismissConfirm: vi.fn(),
      newTab: vi.fn(),
      open: vi.fn(),
      save: vi.fn(),
      saveAs: vi.fn(),
      closeTab: vi.fn(),
      cycleTab: vi.fn(),
      toggleMode: vi.fn(),
      cycleTheme: vi.fn(),
      ...overrides,
    };
  }

  it("sees keys before the focused element, prevents only what it acts on and removes itself", () => {
    const t = target({ activeId: () => "tab-1" });
    const remove = installShortcuts(t, window, false);
    const input = document.body.appendChild(document.createElement("input"));
    let seenByInput: boolean | null = null;
    input.addEventListener("keydown", (e) => (seenByInput = e.defaultPrevented));

    const acted = new KeyboardEvent("keydown", { key: "w", ctrlKey: true, bubbles: true, cancelable: true });
    input.dispatchEvent(acted);
    expect(t.closeTab).toHaveBeenCalledWith("tab-1");
    expect(seenByInput).toBe(true); // prevented in the capture phase, still delivered

    const ignored = new KeyboardEvent("keydown", { key: "d", ctrlKey: true, bubbles: true, cancelable: true });
    input.dispatchEvent(ignored);
    expect(ignored.defaultPrevented).toBe(false);

    remove();
    input.dispatchEvent(new KeyboardEvent("keydown", { key: "n", ctrlKey: true, bubbles: true, cancelable: true }));
    expect(t.newTab).not.toHaveBeenCalled();
    input.remove();
  });

  it("swallows Ctrl+W without a tab", () => {
    const t = target();
    const remove = installShortcuts(t, window, false);
    const event = new KeyboardEvent("keydown", { key: "w", ctrlKey: true, cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(t.closeTab).not.toHaveBeenCalled();
    remove();
  });
});

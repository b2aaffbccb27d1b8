import { afterEach, describe, expect, it, vi } from "vitest";
import { GUIDE_TEXT } from "./guide";
import { detectMac, localizeGuideShortcuts, primaryModifierPressed, shortcutLabel, tabModifierPressed } from "./platform";

describe("detectMac", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["MacIntel", "", true],
    ["iPhone", "", true],
    ["iPad", "", true],
    ["Win32", "Macintosh lookalike", false],
    ["", "Mozilla/5.0 (Macintosh; Intel Mac OS X)", true],
    ["", "Mozilla/5.0 (X11; Linux x86_64)", false],
    ["Linux x86_64", "", false],
  ])("platform %j, agent %j -> %s", (platform, userAgent, expected) => {
    vi.stubGlobal("navigator", { platform, userAgent });
    expect(detectMac()).toBe(expected);
  });

  it("is false without a navigator", () => {
    vi.stubGlobal("navigator", undefined);
    expect(detectMac()).toBe(false);
  });
});

describe("modifiers", () => {
  const keys = (ctrlKey: boolean, metaKey: boolean) => ({ ctrlKey, metaKey });
  it.each([
    // ctrl, meta, mac, primary, tab
    [true, false, false, true, true],
    [false, true, false, true, true],
    [false, false, false, false, false],
    [true, false, true, false, true],
    [false, true, true, true, false],
  ])("ctrl %s meta %s mac %s -> primary %s, tab %s", (ctrl, meta, mac, primary, tab) => {
    expect(primaryModifierPressed(keys(ctrl, meta), mac)).toBe(primary);
    expect(tabModifierPressed(keys(ctrl, meta), mac)).toBe(tab);
  });
});

describe("shortcutLabel", () => {
  it.each([
    ["Mod+N", "Ctrl+N", "\u2318N"],
    ["Mod+Shift+S", "Ctrl+Shift+S", "\u21e7\u2318S"],
    ["Mod+/", "Ctrl+/", "\u2318/"],
    ["Mod+Shift+D", "Ctrl+Shift+D", "\u21e7\u2318D"],
    ["Shift+Alt+Ctrl+Mod+K", "Shift+Alt+Ctrl+Ctrl+K", "\u2303\u2325\u21e7\u2318K"],
    ["Escape", "Escape", "Escape"],
  ])("%j -> %j elsewhere, %j on a Mac", (spec, other, mac) => {
    expect(shortcutLabel(spec, false)).toBe(other);
    expect(shortcutLabel(spec, true)).toBe(mac);
  });
});

describe("localizeGuideShortcuts", () => {
  it("writes Cmd on a Mac except before Tab", () => {
    const text = "Ctrl+Tab, Ctrl+/, Ctrl+Shift+D";
    expect(localizeGuideShortcuts(text, true)).toBe("Ctrl+Tab, Cmd+/, Cmd+Shift+D");
    expect(localizeGuideShortcuts(text, false)).toBe(text);
  });

  it("changes the guide's table on a Mac", () => {
    const mac = localizeGuideShortcuts(GUIDE_TEXT, true);
    expect(mac).toContain("| Ctrl+Tab |");
    expect(mac).toContain("| Cmd+/ |");
    expect(mac).toContain("| Cmd+Shift+D |");
  });
});

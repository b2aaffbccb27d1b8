import { afterEach, describe, expect, it, vi } from "vitest";
import { DARK_SCHEME_QUERY, applyTheme, nextTheme, resolveTheme, systemTheme, watchSystemTheme } from "./theme";

/** A controllable dark-scheme media query. */
function fakeColorScheme(dark: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    get matches() {
      return dark;
    },
    media: DARK_SCHEME_QUERY,
    addEventListener: (_: string, l: () => void) => listeners.add(l),
    removeEventListener: (_: string, l: () => void) => listeners.delete(l),
  };
  vi.stubGlobal("matchMedia", vi.fn(() => query));
  return {
    listeners,
    set(next: boolean) {
      dark = next;
      for (const l of [...listeners]) l();
    },
  };
}

afterEach(() => vi.unstubAllGlobals());

describe("themes", () => {
  it("cycles system, light, dark and back; an unknown value starts over", () => {
    expect(["system", "light", "dark", "sepia"].map(nextTheme)).toEqual(["light", "dark", "system", "system"]);
  });

  it.each([
    [false, "system", "light"],
    [true, "system", "dark"],
    [true, "light", "light"],
    [false, "dark", "dark"],
  ] as const)("system dark %s, preference %s -> %s", (dark, preference, resolved) => {
    fakeColorScheme(dark);
    expect(resolveTheme(preference)).toBe(resolved);
  });

  it("resolves system to light without matchMedia", () => {
    vi.stubGlobal("matchMedia", undefined);
    expect(systemTheme()).toBe("light");
  });

  it("writes the root attributes and colour scheme", () => {
    fakeColorScheme(true);
    expect(applyTheme("system")).toBe("dark");
    const root = document.documentElement;
    expect(root.getAttribute("data-theme")).toBe("dark");
    expect(root.getAttribute("data-theme-preference")).toBe("system");
    expect(root.style.getPropertyValue("color-scheme")).toBe("dark");
    applyTheme("light");
    expect(root.getAttribute("data-theme")).toBe("light");
    expect(root.style.getPropertyValue("color-scheme")).toBe("light");
  });

  it("watches the scheme until unsubscribed", () => {
    const scheme = fakeColorScheme(false);
    const listener = vi.fn();
    const stop = watchSystemTheme(listener);
    scheme.set(true);
    stop();
    scheme.set(false);
    expect(listener).toHaveBeenCalledTimes(1);
    expect(scheme.listeners.size).toBe(0);
  });
});

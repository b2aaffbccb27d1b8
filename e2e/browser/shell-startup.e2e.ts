// Page start-up in real Chromium: the theme bootstrap before the first paint and the reveal calls.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startBrowser, type BrowserHarness } from "../support/browser";

let h: BrowserHarness;
beforeAll(async () => {
  h = await startBrowser({ dist: process.env.LUMORA_DIST });
});
afterEach(() => h.closePages());
afterAll(() => h.stop());

// Runs before the page's own scripts; the first inline script of the page is the bootstrap, so
// a MutationObserver on the root sees what it wrote before any module runs.
const STORE = (text: string | null) =>
  text === null ? "" : `localStorage.setItem("ondel.session.v1", ${JSON.stringify(text)});`;
const WATCH_FIRST_THEME = `
  window.__firstTheme = null;
  new MutationObserver((_, observer) => {
    const theme = document.documentElement.getAttribute("data-theme");
    if (theme && window.__firstTheme === null) {
      window.__firstTheme = { theme, scheme: document.documentElement.style.colorScheme, bundle: !!document.querySelector(".app") };
      observer.disconnect();
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ["data-theme"] });
`;

async function start(stored: string | null, colorScheme: "light" | "dark"): Promise<Page> {
  return h.openApp({
    initScript: STORE(stored) + WATCH_FIRST_THEME,
    context: { colorScheme },
    waitFor: ".tab[aria-selected=true]",
  });
}
const first = (page: Page) => page.evaluate(() => (window as unknown as { __firstTheme: unknown }).__firstTheme);
const now = (page: Page) => page.evaluate(() => document.documentElement.getAttribute("data-theme"));
const bodyColour = (page: Page) => page.evaluate(() => getComputedStyle(document.body).backgroundColor);

describe("built page", () => {
  it("keeps both start-up scripts inline and loads one module bundle (with its loader) and one style sheet from /assets/", async () => {
    // The page as served, before any of its scripts has added to it.
    const page = await h.newPage();
    const html = await (await fetch(h.baseUrl + "/")).text();
    const head = await page.evaluate((text) => {
      const doc = new DOMParser().parseFromString(text, "text/html");
      return [...doc.head.children].map((el) => {
        if (el.tagName === "SCRIPT") {
          const s = el as HTMLScriptElement;
          const src = s.getAttribute("src");
          return src ? `${s.type} ${s.crossOrigin} ${src.split("/")[1]}` : "inline-script";
        }
        if (el.tagName === "LINK") {
          const l = el as HTMLLinkElement;
          const href = l.getAttribute("href")!;
          return `${l.rel} ${l.rel === "icon" ? href : `${l.crossOrigin} ${href.split("/")[1]}`}`;
        }
        if (el.tagName === "META" && el.getAttribute("http-equiv")) return `meta ${el.getAttribute("http-equiv")}`;
        return el.tagName.toLowerCase();
      });
    }, html);
    // After the fixed part: the application's chunks and their style sheets, requested while the
    // window is revealed (only fetched here; the application's import applies them).
    const preloads = head.splice(10);
    expect(preloads.length).toBeGreaterThan(0);
    expect(preloads.filter((p) => p !== "modulepreload anonymous assets" && p !== "preload anonymous assets")).toEqual([]);
    expect(head).toEqual([
      "meta",
      "meta Content-Security-Policy",
      "meta",
      "icon /favicon.png",
      "title",
      "inline-script",
      "style",
      "module anonymous assets",
      // The loader of the application's chunks, which the entry imports.
      "modulepreload anonymous assets",
      "stylesheet anonymous assets",
    ]);
    const body = await page.evaluate((text) => {
      const doc = new DOMParser().parseFromString(text, "text/html");
      return [...doc.body.children].map(
        (el) => `${el.tagName.toLowerCase()}${el.id ? "#" + el.id : ""}${el.tagName === "SCRIPT" && !el.hasAttribute("src") ? " inline" : ""}`,
      );
    }, html);
    expect(body).toEqual(["div#root", "script inline"]);
  });

  it("bundles the three faces as Latin WOFF2 with a WOFF fallback from /assets/", async () => {
    const html = await (await fetch(h.baseUrl + "/")).text();
    const sheet = /<link rel="stylesheet" crossorigin href="([^"]+)"/.exec(html)![1];
    const css = await (await fetch(h.baseUrl + sheet)).text();
    const faces = [...css.matchAll(/@font-face\s*{([^}]*)}/g)]
      .map(([, body]) => body)
      .filter((body) => /Outfit|Literata|IBM Plex Mono/.test(body))
      .map((body) => {
        const family = /font-family:\s*['"]?([^;'"]+)/.exec(body)![1];
        const weight = /font-weight:\s*(\d+)/.exec(body)![1];
        const style = /font-style:\s*(\w+)/.exec(body)![1];
        const sources = [...body.matchAll(/url\(([^)]+)\)\s*format\(['"]?(\w+)/g)].map(([, url, format]) =>
          `${format}:${/^\/assets\/[\w-]*latin-\d+-(normal|italic)-[\w-]+\.woff2?$/.test(url)}`,
        );
        return `${family} ${weight} ${style} ${sources.join(" ")} ${/font-display:\s*swap/.test(body)}`;
      })
      .sort();
    const ok = "woff2:true woff:true true";
    expect(faces).toEqual([
      `IBM Plex Mono 400 italic ${ok}`,
      `IBM Plex Mono 400 normal ${ok}`,
      `Literata 400 italic ${ok}`,
      `Literata 400 normal ${ok}`,
      `Literata 600 normal ${ok}`,
      `Literata 700 normal ${ok}`,
      `Outfit 400 normal ${ok}`,
      `Outfit 500 normal ${ok}`,
      `Outfit 600 normal ${ok}`,
    ]);
  });
});

describe("theme bootstrap", () => {
  it.each([
    ["stored dark, light system", JSON.stringify({ version: 1, theme: "dark", tabs: [] }), "light", "dark", "dark"],
    ["stored light, dark system", JSON.stringify({ version: 1, theme: "light", tabs: [] }), "dark", "light", "light"],
    ["record without theme, dark system", JSON.stringify({ version: 1, tabs: [] }), "dark", "dark", "dark"],
    ["unknown theme acts as system", JSON.stringify({ version: 1, theme: "sepia", tabs: [] }), "dark", "dark", "dark"],
    ["nothing stored, light system", null, "light", "light", "light"],
    // Unreadable: light at first, then the store applies "system" and the page turns dark.
    ["text that is not JSON, dark system", "{not json", "dark", "light", "dark"],
    ["JSON null, dark system", "null", "dark", "light", "dark"],
  ] as const)("%s", async (_name, stored, system, firstTheme, finalTheme) => {
    const page = await start(stored, system);
    const seen = (await first(page)) as { theme: string; scheme: string; bundle: boolean };
    expect(seen.theme).toBe(firstTheme);
    expect(seen.bundle).toBe(false);
    await page.waitForFunction((t) => document.documentElement.getAttribute("data-theme") === t, finalTheme);
    expect(await now(page)).toBe(finalTheme);
  });

  it("paints the tray colour of the theme from the inline style", async () => {
    const page = await start(JSON.stringify({ version: 1, theme: "dark", tabs: [] }), "light");
    expect(await bodyColour(page)).toBe("rgb(16, 20, 18)");
    expect((await first(page)) as object).toMatchObject({ scheme: "dark" });
  });
});

describe("window reveal", () => {
  // The host's injected bridge, recorded; `failing` names commands that reject.
  const bridge = (failing: string[]) => `
    window.__calls = [];
    window.__LUMORA_BRIDGE__ = {
      metadata: { currentWindow: { label: "main" }, currentWebview: { label: "main" } },
      invoke(name, args) {
        window.__calls.push([name, args]);
        return ${JSON.stringify(failing)}.includes(name) ? Promise.reject("refused") : Promise.resolve(null);
      },
      listen() { return Promise.resolve(() => {}); },
    };
  `;
  const revealCalls = async (page: Page) => {
    await page.waitForTimeout(200);
    const calls = await page.evaluate(() => (window as unknown as { __calls?: [string, unknown][] }).__calls ?? []);
    return calls.filter(([name]) => /background_color|show|set_focus/.test(name));
  };

  it("sets both colours, then shows and focuses, strictly in order", async () => {
    const page = await h.openApp({
      initScript: STORE(JSON.stringify({ version: 1, theme: "dark", tabs: [] })) + bridge(["plugin:window|set_background_color"]),
    });
    expect(await revealCalls(page)).toEqual([
      ["plugin:window|set_background_color", { label: "main", value: "#101412" }],
      ["plugin:webview|set_webview_background_color", { label: "main", value: "#101412" }],
      ["plugin:window|show", { label: "main" }],
      ["plugin:window|set_focus", { label: "main" }],
    ]);
  });

  it("skips the focus when the show is refused, and reports nothing", async () => {
    const page = await h.openApp({ initScript: bridge(["plugin:window|show"]), context: { colorScheme: "light" } });
    const calls = await revealCalls(page);
    expect(calls.map(([name]) => name)).toEqual([
      "plugin:window|set_background_color",
      "plugin:webview|set_webview_background_color",
      "plugin:window|show",
    ]);
    expect(calls[0][1]).toEqual({ label: "main", value: "#e4eae6" });
    expect(h.pageErrors(page).filter((e) => e.includes("refused"))).toEqual([]);
  });

  it("makes no call in a plain browser", async () => {
    const page = await h.openApp({ initScript: "window.__calls = [];" });
    expect(await revealCalls(page)).toEqual([]);
  });
});

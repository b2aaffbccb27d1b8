// The built page (dist/) in real Chromium, for the browser end-to-end layer.
//
//   import { startBrowser, type BrowserHarness } from "../support/browser";
//   let h: BrowserHarness;
//   beforeAll(async () => { h = await startBrowser(); });   // one server + one Chromium per file
//   afterEach(() => h.closePages());                          // drop this test's contexts
//   afterAll(() => h.stop());
//   it("...", async () => {
//     const page = await h.openApp();                         // fresh context, page at the app's root
//     expect(h.pageErrors(page)).toEqual([]);
//   });
//
// Needs `npm run build` first (scripts/test.sh does it). Uses Debian's /usr/bin/chromium; never
// downloads a browser. Each context is fresh: its own localStorage, IndexedDB and cookies, but
// they share the same origin http://127.0.0.1:<port>, so a test that reloads or opens a second page
// in the same context sees what the first one stored.
import { createServer, type Server } from "node:http";
import { createReadStream, existsSync, statSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type BrowserContext, type BrowserContextOptions, type Page } from "playwright-core";

export const CHROMIUM_PATH = "/usr/bin/chromium";
export const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/** The built page: dist/ of the repository, or LUMORA_DIST (handy to test a private build). */
export const DEFAULT_DIST = process.env.LUMORA_DIST || fileURLToPath(new URL("../../dist", import.meta.url));

const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json; charset=utf-8",
  ".map": "application/json; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".jpeg": "image/jpeg",
  ".gif": "image/gif",
  ".webp": "image/webp",
  ".avif": "image/avif",
  ".ico": "image/x-icon",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
  ".ttf": "font/ttf",
  ".otf": "font/otf",
  ".wasm": "application/wasm",
  ".txt": "text/plain; charset=utf-8",
  ".md": "text/markdown; charset=utf-8",
};

export function contentTypeFor(file: string): string {
  return CONTENT_TYPES[path.extname(file).toLowerCase()] ?? "application/octet-stream";
}

export interface StaticServer {
  /** e.g. "http://127.0.0.1:43123" (no trailing slash). */
  url: string;
  close(): Promise<void>;
}

/** Serves `root` on a random loopback port. Unknown paths without an extension fall back to index.html. */
export async function serveStatic(root: string = DEFAULT_DIST): Promise<StaticServer> {
  const base = path.resolve(root);
  if (!existsSync(path.join(base, "index.html"))) {
    throw new Error(`No built page at ${base} (index.html missing): run "npm run build" first`);
  }
  const server: Server = createServer((req, res) => {
    if (req.method !== "GET" && req.method !== "HEAD") {
      res.writeHead(405, { Allow: "GET, HEAD" }).end();
      return;
    }
    let pathname: string;
    try {
      pathname = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
    } catch {
      res.writeHead(400).end("bad path");
      return;
    }
    let file = path.resolve(base, "." + pathname);
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end("outside root");
      return;
    }
    let st = existsSync(file) ? statSync(file) : undefined;
    if (st?.isDirectory()) {
      file = path.join(file, "index.html");
      st = existsSync(file) ? statSync(file) : undefined;
    }
    if (!st && !path.extname(pathname)) {
      file = path.join(base, "index.html");
      st = statSync(file);
    }
    if (!st && pathname === "/favicon.ico") {
      // Chromium asks for it on its own; an empty answer keeps console errors meaningful.
      res.writeHead(204).end();
      return;
    }
    if (!st || !st.isFile()) {
      res.writeHead(404, { "Content-Type": "text/plain; charset=utf-8" }).end("not found");
      return;
    }
    res.writeHead(200, {
      "Content-Type": contentTypeFor(file),
      "Content-Length": st.size,
      "Cache-Control": "no-store",
    });
    if (req.method === "HEAD") {
      res.end();
      return;
    }
    createReadStream(file).pipe(res);
  });
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve());
  });
  const addr = server.address();
  if (!addr || typeof addr === "string") throw new Error("static server has no port");
  return {
    url: `http://127.0.0.1:${addr.port}`,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

export function launchChromium(): Promise<Browser> {
  if (!existsSync(CHROMIUM_PATH)) throw new Error(`${CHROMIUM_PATH} missing: apt-get install chromium`);
  return chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS });
}

export interface OpenOptions {
  /** Path under the server, default "/". */
  path?: string;
  /** Context options (viewport, colorScheme, ...). Default viewport 1280x800. */
  context?: BrowserContextOptions;
  /** Script run in the page before any of its own (e.g. to seed localStorage or fake a global). */
  initScript?: string | (() => void);
  /** Wait for this selector after load (default: none, only the load event). */
  waitFor?: string;
}

export interface BrowserHarness {
  browser: Browser;
  /** Origin of the served dist/, e.g. "http://127.0.0.1:43123". */
  baseUrl: string;
  /** A fresh context (own storage) with one page, not yet navigated. */
  newPage(options?: Omit<OpenOptions, "path" | "waitFor">): Promise<Page>;
  /** A fresh context with one page at the app (baseUrl + path), after its load event. */
  openApp(options?: OpenOptions): Promise<Page>;
  /** Uncaught page errors, console errors and failed responses (with address) seen by this page so far. */
  pageErrors(page: Page): string[];
  /** Closes every context opened since the last call (use in afterEach). */
  closePages(): Promise<void>;
  /** Closes the browser and the server. */
  stop(): Promise<void>;
}

export async function startBrowser(options: { dist?: string } = {}): Promise<BrowserHarness> {
  const server = await serveStatic(options.dist ?? DEFAULT_DIST);
  let browser: Browser;
  try {
    browser = await launchChromium();
  } catch (e) {
    await server.close();
    throw e;
  }
  const contexts = new Set<BrowserContext>();
  const errors = new WeakMap<Page, string[]>();

  const newPage: BrowserHarness["newPage"] = async (opts = {}) => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, ...opts.context });
    contexts.add(context);
    if (opts.initScript) await context.addInitScript(opts.initScript);
    const page = await context.newPage();
    const list: string[] = [];
    errors.set(page, list);
    page.on("pageerror", (err) => list.push(`pageerror: ${err.message}`));
    page.on("console", (msg) => {
      // Failed loads are listed with their address below instead.
      if (msg.type() === "error" && !msg.text().startsWith("Failed to load resource")) list.push(`console: ${msg.text()}`);
    });
    page.on("response", (response) => {
      if (response.status() >= 400) list.push(`http ${response.status()}: ${response.url()}`);
    });
    return page;
  };

  return {
    browser,
    baseUrl: server.url,
    newPage,
    async openApp(opts = {}) {
      const page = await newPage(opts);
      await page.goto(server.url + (opts.path ?? "/"), { waitUntil: "load" });
      if (opts.waitFor) await page.waitForSelector(opts.waitFor);
      return page;
    },
    pageErrors: (page) => errors.get(page) ?? [],
    async closePages() {
      const all = [...contexts];
      contexts.clear();
      await Promise.all(all.map((c) => c.close().catch(() => undefined)));
    },
    async stop() {
      contexts.clear();
      await browser.close().catch(() => undefined);
      await server.close();
    },
  };
}

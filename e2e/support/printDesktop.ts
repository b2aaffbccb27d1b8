// Printing from the real window through the dialog, into the private CUPS server that
// scripts/test.sh starts (CUPS_SERVER, LUMORA_CUPS_OUT): a window on a chosen document, the
// dialog's fields set as a user sets them, and the jobs the queues wrote.
import { existsSync, readdirSync } from "node:fs";
import path from "node:path";
import { launchDesktop, type DesktopApp } from "./desktop";

const OUT = process.env.LUMORA_CUPS_OUT ?? "";
export const haveCups = Boolean(process.env.CUPS_SERVER && OUT && existsSync(OUT));

// A 1x1 grey PNG, small enough to sit in the document itself.
const DOT =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNoAAAAggCBd81ytgAAAABJRU5ErkJggg==";

/** Six pages or so at 100%: headings, an 8-column table, a long code line, a page break, an image and a diagram. */
export function mixedDocument(): string {
  const sentence = (n: number) =>
    `Paragraph ${n} tells the reader something plain about paper, margins and type, and keeps going for a while so that lines wrap.`;
  const section = (title: string, from: number, count: number) =>
    [`## ${title}`, ...Array.from({ length: count }, (_, i) => `${sentence(from + i)} ${sentence(from + i)}`)].join("\n\n");
  const header = `| ${Array.from({ length: 8 }, (_, i) => `Column ${i + 1}`).join(" | ")} |`;
  const rule = `|${" --- |".repeat(8)}`;
  const rows = Array.from({ length: 6 }, (_, r) => `| ${Array.from({ length: 8 }, (_, c) => `cell-${r + 1}-${c + 1}-value`).join(" | ")} |`);
  return [
    "# Paper title",
    section("Opening", 1, 8),
    [header, rule, ...rows].join("\n"),
    "```js\nconst line = \"" + "a long code line that does not wrap ".repeat(8) + "\"; const token = \"" + "x".repeat(300) + "\";\n```",
    section("Middle", 20, 8),
    "\\pagebreak",
    section("After the break", 40, 6),
    `![a dot](${DOT})`,
    "```mermaid\ngraph LR\n  Start --> Read --> Check --> Lay[Lay out the pages] --> Scale --> Stamp --> Send --> Finish\n```",
    section("Closing", 60, 14),
    "",
  ].join("\n\n");
}

// Sets a field as typing or choosing would: through the element's own value setter and event.
export const FIELD_HELPER = `
  const field = (id) => document.querySelector('[data-testid="' + id + '"]');
  const setValue = (id, value) => {
    const el = field(id);
    const proto = el instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, "value").set.call(el, String(value));
    el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
  };
`;

// Page script: the next print command is held in the page (window.__held) instead of reaching
// the host, so a test can look at the dialog meanwhile; RELEASE_PRINT_CALL sends it on.
export const HOLD_PRINT_CALL = `
  window.__held = null;
  window.addEventListener("lumora:call", (e) => {
    if (window.__held !== null || !String(e.detail).includes('"cmd":"print_document"')) return;
    e.stopImmediatePropagation();
    window.__held = String(e.detail);
  }, true);`;
export const RELEASE_PRINT_CALL = `document.dispatchEvent(new CustomEvent("lumora:call", { detail: window.__held })); return true;`;

export function jobs(): string[] {
  return readdirSync(OUT).filter((name) => /^job-\d+\.pdf$/.test(name));
}

export async function nextJob(before: string[], timeoutMs = 60_000): Promise<string> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const fresh = jobs().filter((name) => !before.includes(name));
    if (fresh.length > 0) return path.join(OUT, fresh[0]);
    if (Date.now() > deadline) throw new Error("no job reached the queue");
    await new Promise((r) => setTimeout(r, 200));
  }
}

// Notes the host's print reports in the page.
const WATCH_REPORTS = `
  window.__finished = [];
  window.__afterprint = 0;
  window.addEventListener("ondel-print-finished", (e) => window.__finished.push(e.detail));
  window.addEventListener("afterprint", () => { window.__afterprint += 1; });
  return true;`;

export interface ShownDocument {
  theme?: string;
  mode?: "rich" | "source";
}

/** Replaces the window's tabs with one tab holding `markdown` and reloads the page, which then notes the print reports. */
export async function showDocument(app: DesktopApp, markdown: string, options: ShownDocument = {}) {
  const record = {
    version: 1,
    theme: options.theme ?? "light",
    activeIndex: 0,
    tabs: [{ id: "paper", path: null, markdown, savedMarkdown: markdown, mode: options.mode ?? "rich" }],
  };
  // Written at unload, after the page has stored its own session; the mark tells the old page from the new one.
  await app.evaluate(`
    window.__leaving = true;
    window.addEventListener("unload", () => localStorage.setItem("ondel.session.v1", ${JSON.stringify(JSON.stringify(record))}));
    setTimeout(() => location.reload(), 0);
    return true;`);
  const surface = JSON.stringify(options.mode === "source" ? ".source-editor" : ".ProseMirror");
  await app.waitFor(`return document.readyState === "complete" && !window.__leaving && !!document.querySelector(${surface})`, 60_000);
  await app.evaluate(WATCH_REPORTS);
}

/** Opens a window showing one tab with `markdown`, in the given theme. */
export async function openWindow(markdown: string, options: ShownDocument & { env?: Record<string, string> } = {}) {
  const app = await launchDesktop({ env: options.env });
  await app.waitForShown();
  await showDocument(app, markdown, options);
  return app;
}

export async function openDialog(app: DesktopApp) {
  // A key sent while the window is still taking focus may be lost on a loaded machine; a
  // second press while the dialog is on its way is ignored by the page.
  for (let tries = 1; ; tries += 1) {
    await app.key("ctrl+p");
    try {
      await app.waitFor("return !!document.querySelector('[data-testid=print-dialog]')", 10_000);
      break;
    } catch (error) {
      if (tries === 3) throw error;
    }
  }
  await app.waitFor("return !document.querySelector('[data-testid=print-printer]').disabled", 30_000);
}

/** Chooses the fields (test id to value; "pages" chooses a range) and presses Print. */
export async function chooseAndPrint(app: DesktopApp, fields: Record<string, string | number>) {
  const { pages, ...rest } = fields;
  await app.evaluate(`${FIELD_HELPER}
    for (const [id, value] of Object.entries(${JSON.stringify(rest)})) setValue(id, value);
    ${pages === undefined ? "" : `field("print-pages-range").querySelector("input").click(); setValue("print-pages", ${JSON.stringify(pages)});`}
    document.querySelector('[data-testid=print-confirm]').click();
    return true;`);
}


// Typing into a long text in the Markdown (source) view of the program itself, in Chromium and
// in the desktop window (the test build of the executable, dist/ embedded). Prints figures;
// asserts nothing.
//
//   SOURCE_SIZES=1000,3000 SOURCE_ENGINES=chromium,desktop npx vitest run --config bench/large-docs/vitest.config.ts source-typing
//
// Per size: the text is pasted into the view, the caret put at its end (SOURCE_AT=middle for
// the middle), then SOURCE_KEYS keys are typed, each once the page has shown the one before.
// Figures: key press to the frame after its paint, in the page (p50, p90, max), and from
// outside, key sent to the page's answer (p90, max: how long the page did not answer), each next
// to a bare text area with the same text in the same engine (SOURCE_EXECUTABLE: another test
// build of the desktop program to measure, e.g. an earlier one). A key
// the page has not shown within SOURCE_CAP_S seconds (default 60) ends the row as "cut".
import { it } from "vitest";
import type { Page } from "playwright-core";
import { startBrowser } from "../../e2e/support/browser";
import { launchDesktop, type DesktopApp } from "../../e2e/support/desktop";
import { percentile } from "./figures";

const SIZES = (process.env.SOURCE_SIZES ?? "100,1000,3000").split(",").map((s) => Number(s) * 1000);
const ENGINES = (process.env.SOURCE_ENGINES ?? "chromium,desktop").split(",");
const KEYS = Number(process.env.SOURCE_KEYS ?? 30);
const CAP_MS = Number(process.env.SOURCE_CAP_S ?? 60) * 1000;
const AT = process.env.SOURCE_AT === "middle" ? "middle" : "end";

interface Session {
  evaluate<T>(body: string): Promise<T>;
  key(combo: string): Promise<void>;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

const fmt = (ms: number | null) => (ms === null ? "-" : ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${ms.toFixed(1)} ms`);

// Runs in the page: a text of about `bytes` characters of ordinary Markdown lines, pasted into
// the source view as a paste would put it there, the caret placed, and a probe on its keys.
// With `bare`, a plain text area of the same kind laid over the page takes the text instead:
// the engine's own cost, the baseline for the program's.
const PREPARE = (bytes: number, bare: boolean) => `
  let area = document.querySelector("[data-testid=source-editor]");
  if (${bare}) {
    area = document.body.appendChild(document.createElement("textarea"));
    area.wrap = "off";
    area.spellcheck = true;
    area.style.cssText = "position: fixed; inset: 0; z-index: 9999; width: 100%; height: 100%;";
  }
  const lines = [];
  let size = 0;
  for (let n = 1; size < ${bytes}; n++) {
    const line = n % 12 === 1 ? "## Section " + n + ": tidal observations"
      : n % 12 === 0 ? ""
      : "Readings at station " + (9400 + n) + " were taken every *six minutes* for **" + (n % 28) + " days**, see [notes](notes/" + n + ".md).";
    lines.push(line);
    size += line.length + 1;
  }
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
  setter.call(area, lines.join("\\n"));
  area.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertFromPaste" }));
  await new Promise((r) => setTimeout(r, 500));
  const at = ${AT === "middle" ? "Math.floor(area.value.length / 2)" : "area.value.length"};
  area.focus();
  area.setSelectionRange(at, at);
  window.__sourceKeys = [];
  area.addEventListener("keydown", (event) => {
    const t = event.timeStamp;
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => window.__sourceKeys.push(performance.now() - t);
      channel.port2.postMessage(null);
    });
  }, { capture: true });
  return area.value.length;`;

interface Row {
  chars: number;
  keys: number[];
  answers: number[];
  cut: boolean;
}

async function measure(session: Session, bytes: number, bare: boolean): Promise<Row> {
  const chars = await session.evaluate<number>(PREPARE(bytes, bare));
  await sleep(1500);
  const row: Row = { chars, keys: [], answers: [], cut: false };
  for (let i = 0; i < KEYS; i++) {
    const sent = Date.now();
    await session.key("a");
    let count = 0;
    while (count <= i && Date.now() - sent < CAP_MS) {
      count = await Promise.race([
        session.evaluate<number>("return window.__sourceKeys.length"),
        sleep(CAP_MS).then(() => -1),
      ]);
      if (count <= i) await sleep(5);
    }
    if (count <= i) {
      row.cut = true;
      break;
    }
    row.answers.push(Date.now() - sent);
  }
  row.keys = (await Promise.race([session.evaluate<number[]>("return window.__sourceKeys"), sleep(CAP_MS).then(() => [])])) ?? [];
  return row;
}

function print(engine: string, bytes: number, row: Row, bare?: Row) {
  const ratio = bare && row.keys.length && bare.keys.length ? (percentile(row.keys, 0.9)! / percentile(bare.keys, 0.9)!).toFixed(2) : null;
  console.log(
    [
      engine.padEnd(14),
      `${(bytes / 1000).toFixed(0)} KB`.padStart(8),
      `${row.keys.length}/${KEYS}`.padStart(6),
      fmt(percentile(row.keys, 0.5)).padStart(10),
      fmt(percentile(row.keys, 0.9)).padStart(10),
      fmt(percentile(row.keys, 1)).padStart(10),
      fmt(percentile(row.answers, 0.9)).padStart(11),
      fmt(percentile(row.answers, 1)).padStart(11),
      ratio ? `  p90 ${ratio}x the bare area's` : "",
      row.cut ? `  (cut: a key not shown within ${CAP_MS / 1000} s)` : "",
    ].join("  "),
  );
}

const HEAD = `engine              size    keys  frame p50  frame p90  frame max  answer p90  answer max   (caret at ${AT})`;

it.runIf(ENGINES.includes("chromium"))("source view typing, Chromium", async () => {
  const h = await startBrowser();
  try {
    console.log(`\n${HEAD}`);
    for (const bytes of SIZES) {
      const rows: Row[] = [];
      for (const bare of [true, false]) {
        const page: Page = await h.openApp();
        await page.waitForSelector(".app");
        await page.keyboard.press("Control+Slash");
        await page.waitForSelector("[data-testid=source-editor]");
        rows.push(
          await measure(
            { evaluate: (body) => page.evaluate(`(async () => { ${body} })()`), key: () => page.keyboard.press("a") },
            bytes,
            bare,
          ),
        );
        await h.closePages();
      }
      print("Chromium bare", bytes, rows[0]!);
      print("Chromium", bytes, rows[1]!, rows[0]);
    }
  } finally {
    await h.stop();
  }
}, 24 * 3600_000);

it.runIf(ENGINES.includes("desktop"))("source view typing, desktop window", async () => {
  console.log(`\n${HEAD}`);
  for (const bytes of SIZES) {
    const rows: Row[] = [];
    for (const bare of [true, false]) {
      const app: DesktopApp = await launchDesktop(process.env.SOURCE_EXECUTABLE ? { executable: process.env.SOURCE_EXECUTABLE } : {});
      try {
        await app.waitForShown(30_000);
        await app.waitFor(`return document.querySelectorAll("[role=tab]").length > 0`, 30_000);
        await app.key("ctrl+slash");
        await app.waitFor(`return !!document.querySelector("[data-testid=source-editor]")`, 30_000);
        rows.push(await measure({ evaluate: (body) => app.evaluate(body), key: (combo) => app.key(combo) }, bytes, bare));
      } finally {
        await app.dispose();
      }
    }
    print("desktop bare", bytes, rows[0]!);
    print("desktop", bytes, rows[1]!, rows[0]);
  }
}, 24 * 3600_000);

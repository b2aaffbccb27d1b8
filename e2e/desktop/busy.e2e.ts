// The window on a busy machine: its processes share one core with busy loops. Documents of the
// shapes users open come up in the formatted view however long their steps take, keys typed while
// the stored tabs come back reach the document they were meant for, and deeply nested files open
// without holding the window.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { busyMachine, type BusyMachine } from "../support/busy";
import type { DesktopApp } from "../support/desktop";
import { seedSession } from "../support/session";

const scratch = mkdtempSync(join(tmpdir(), "lumora-busy-e2e-"));
const apps: DesktopApp[] = [];
let busy: BusyMachine;

beforeAll(() => {
  busy = busyMachine();
  console.log(`busy machine: ${busy.how}`);
});
afterEach(async () => {
  await Promise.all(apps.splice(0).map((app) => app.dispose()));
});
afterAll(() => {
  busy?.stop();
  rmSync(scratch, { recursive: true, force: true });
});

/** Repeats `unit(i)` until the text holds `bytes` bytes of UTF-8. */
function fill(bytes: number, unit: (i: number) => string): string {
  const parts: string[] = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const part = unit(i);
    parts.push(part);
    size += Buffer.byteLength(part);
  }
  return parts.join("");
}

const words = "the quick brown fox jumps over a lazy dog while rivers carry light past old stone walls".split(" ");
const sentence = (i: number, length: number) => {
  let text = "";
  for (let k = i; text.length < length; k += 7) text += `${words[k % words.length]} `;
  return text.slice(0, length).trimEnd();
};
const cjk = "春眠不覺曉處處聞啼鳥夜來風雨聲花落知多少床前明月光疑是地上霜舉頭望明月低頭思故鄉";
const emoji = ["😀", "🚀", "🌍", "🎉", "🍕", "🐍", "📚", "✨"];

// The shapes that stayed blank: each line's text, and its size.
const SHAPES: Array<{ name: string; bytes: number; text: (bytes: number) => string }> = [
  { name: "paragraphs of 400-character lines", bytes: 400_000, text: (b) => fill(b, (i) => `${sentence(i, 400)}\n\n`) },
  { name: "short lines", bytes: 100_000, text: (b) => fill(b, (i) => `${sentence(i, 30)}\n`) },
  { name: "CJK prose", bytes: 1_000_000, text: (b) => fill(b, (i) => `${cjk.repeat(6).slice(i % cjk.length, (i % cjk.length) + 150)}\n\n`) },
  { name: "emoji lines", bytes: 400_000, text: (b) => fill(b, (i) => `${emoji[i % 8]} item ${i} ${emoji[(i + 3) % 8].repeat(5)}\n\n`) },
  {
    name: "headings, lists and short paragraphs",
    bytes: 2_000_000,
    text: (b) => fill(b, (i) => `## Part ${i}\n\n- ${sentence(i, 40)}\n- ${sentence(i + 1, 50)}\n\n${sentence(i + 2, 120)}\n\n`),
  },
  { name: "prose", bytes: 3_000_000, text: (b) => fill(b, (i) => `${sentence(i, 600)} ${sentence(i + 3, 300)}\n\n`) },
];

// What the stage came to show: the formatted view's first text, the source view's, or a message.
const stageShows = `
  const error = document.querySelector(".editor-error");
  if (error) return { error: error.textContent };
  const view = document.querySelector(".ProseMirror");
  const text = view?.textContent ?? "";
  if (text.length > 20) return { text: text.slice(0, 200) };
  const source = document.querySelector("[data-testid=source-editor]");
  return source && source.value.length > 20 ? { source: source.value.slice(0, 200) } : null;`;

interface StageShows {
  error?: string;
  text?: string;
  source?: string;
}

interface StoredTab {
  path: string;
  markdown: string;
}

/** Stores a session of clean tabs (a quiet window's run), then starts the busy window on it. */
async function startBusyOn(tabs: StoredTab[], activeIndex = tabs.length - 1): Promise<{ app: DesktopApp; started: number }> {
  const dataHome = mkdtempSync(join(scratch, "profile-"));
  // Clean tabs of files: the start reads each file again.
  await seedSession(
    dataHome,
    tabs.map((tab, i) => ({ id: `t${i}`, path: tab.path, markdown: "", savedMarkdown: "", mode: "rich", kept: "file" })),
    { activeIndex },
  );
  const started = Date.now();
  const app = await busy.launch({ dataHome });
  apps.push(app);
  await app.waitForShown(120_000);
  return { app, started };
}

function storedFile(name: string, text: string): StoredTab {
  const path = join(scratch, `${name.replace(/\W+/g, "-")}.md`);
  writeFileSync(path, text);
  return { path, markdown: text };
}

describe("documents open in the formatted view on a busy machine", () => {
  it.each(SHAPES)("$name ($bytes bytes)", async ({ name, bytes, text }) => {
    const markdown = text(bytes);
    const { app, started } = await startBusyOn([storedFile(name, markdown)]);
    const shown = await app.waitFor<StageShows>(stageShows, 180_000);
    const seconds = (Date.now() - started) / 1000;
    console.log(`${name}, ${(bytes / 1e6).toFixed(1)} MB: ${shown.error ? `failed (${shown.error})` : "first screen"} ${seconds.toFixed(1)} s after launch`);
    expect(shown.error).toBeUndefined();
    const firstLine = markdown.slice(0, markdown.indexOf("\n")).replace(/^#+ |^- /, "").slice(0, 20);
    expect(shown.text).toContain(firstLine);
    // A later step of the start does not end the editor either.
    const after = await app.evaluate<{ error: string | null; timing: boolean }>(`
      await new Promise((r) => setTimeout(r, 4000));
      return { error: document.querySelector(".editor-error")?.textContent ?? null, timing: document.body.textContent.includes("Timing") };`);
    expect(after).toEqual({ error: null, timing: false });
  }, 300_000);
});

const tabsOf = (app: DesktopApp) =>
  app.evaluate<{ title: string; dirty: boolean; active: boolean }[]>(`
    return Array.from(document.querySelectorAll("[role=tab]"), (el) => ({
      title: el.querySelector(".tab-title").textContent,
      dirty: el.querySelector(".tab-dirty") !== null,
      active: el.getAttribute("aria-selected") === "true",
    }));`);

describe("keys typed while the stored tabs come back", () => {
  it("a new tab and the code block typed into it at once stay there; the stored file is untouched", async () => {
    const other = storedFile("other", fill(300_000, (i) => `${sentence(i, 200)}\n\n`));
    const notes = storedFile("notes", "# Notes\n\nMy own text.\n");
    const { app } = await startBusyOn([other, notes]);
    // As soon as the window shows: a new tab, and a code block typed into it.
    await app.key("ctrl+n");
    await app.type("```python\nprint(42)\n");
    await app.waitFor(`return document.querySelectorAll("[role=tab]").length >= 2 && document.querySelector(".stage").textContent.includes("print(42)")`, 120_000);
    const tabs = await tabsOf(app);
    expect(tabs.map(({ title, active }) => ({ title, active }))).toEqual([
      { title: "other", active: false },
      { title: "notes", active: false },
      { title: "Untitled", active: true },
    ]);
    expect(tabs[1].dirty).toBe(false);
    const block = await app.waitFor<{ language: string; code: string }>(`
      const block = document.querySelector(".ProseMirror .milkdown-code-block, .ProseMirror pre");
      if (!block || !block.textContent.includes("print(42)")) return null;
      return { language: block.querySelector(".language-button, [data-language]")?.textContent ?? block.getAttribute("data-language") ?? "", code: block.querySelector(".cm-content, code")?.textContent ?? "" };`);
    expect(block.code).toBe("print(42)");
    expect(block.language.toLowerCase()).toContain("python");
    expect(readFileSync(notes.path, "utf8")).toBe(notes.markdown);
  }, 300_000);
});

// Files nested deeper than anyone writes by hand, as a tool's fault makes them.
const DEEP = "deep inside all of these levels\n";
const NESTED: Array<{ name: string; text: string }> = [
  { name: "10,000 nested quotes", text: `${"> ".repeat(10_000)}${DEEP}` },
  { name: "1,000 nested quotes", text: `${"> ".repeat(1_000)}${DEEP}` },
  // The deepest the formatted view takes.
  { name: "100 nested quotes", text: `${"> ".repeat(100)}${DEEP}` },
  { name: "10,000 nested list levels", text: `${"- ".repeat(10_000)}${DEEP}` },
  { name: "50,000 opening brackets", text: `# Brackets\n\n${"[".repeat(50_000)}\n` },
];

describe("deeply nested files on a busy machine", () => {
  it.each(NESTED)("$name: opens, the window answering, and saves unchanged", async ({ name, text }) => {
    const file = storedFile(name, text);
    const { app, started } = await startBusyOn([file]);
    // How long the page goes without answering while the document opens.
    let longest = 0;
    let shown: StageShows | null = null;
    while (!shown) {
      const asked = Date.now();
      shown = await app.evaluate<StageShows | null>(stageShows);
      longest = Math.max(longest, Date.now() - asked);
      if (Date.now() - started > 240_000) break;
    }
    console.log(`${name}: ${JSON.stringify(shown)?.slice(0, 160)} ${((Date.now() - started) / 1000).toFixed(1)} s after launch; longest answer ${longest} ms`);
    expect(shown).not.toBeNull();
    expect(JSON.stringify(shown)).not.toMatch(/Maximum call stack|Timing/);
    await app.key("ctrl+s");
    await app.waitFor(`return document.querySelector("[role=status]")?.textContent.includes("Saved")`, 120_000);
    const saved = readFileSync(file.path, "utf8");
    expect(saved === text, `saved as ${JSON.stringify(saved.slice(0, 60))}…`).toBe(true);
  }, 300_000);
});

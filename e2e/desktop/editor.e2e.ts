// The formatted editor in the real desktop window: local images come from disk through the
// host, and diagrams and math draw (their renderers are fetched when a document first needs them).
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { clickMidDocument, launchDesktop, type DesktopApp } from "../support/desktop";
import { launchWithCleanTab, SESSION_KEY } from "../support/session";
// @ts-expect-error plain JavaScript module shared with the benchmark
import { generateDocument } from "../../bench/large-docs/generate.mjs";

// A 2 x 1 PNG: one red and one blue pixel.
const PNG_BASE64 =
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAAEklEQVR4nGP4z8DAwMDw/z8DABH6Af/k3ZJsAAAAAElFTkSuQmCC";

const scratch = mkdtempSync(join(tmpdir(), "lumora-editor-"));

describe("a saved document in the formatted view", () => {
  let app: DesktopApp;
  const doc = join(scratch, "notes", "trip.md");

  beforeAll(async () => {
    mkdirSync(join(scratch, "notes", "pics"), { recursive: true });
    writeFileSync(join(scratch, "notes", "pics", "dot.png"), Buffer.from(PNG_BASE64, "base64"));
    writeFileSync(
      doc,
      "# Trip\n\nA photo in the text: ![dot](pics/dot.png) and one missing ![gone](pics/none.png).\n\n" +
        "```mermaid\nflowchart LR\n    Harbour --> Lighthouse\n```\n\n" +
        "The swell grows as $h^2 + k$ and sums to\n\n$$\n\\sum_{i=1}^{n} i\n$$\n",
    );
    app = await launchWithCleanTab(join(scratch, "profile"), doc, readFileSync(doc, "utf8"));
    await app.waitForShown();
    await app.waitFor(
      `return document.querySelector("[data-testid=rich-editor] .ProseMirror h1")?.textContent === "Trip"`,
      20_000,
    );
  }, 120_000);

  afterAll(async () => {
    await app?.dispose();
    rmSync(scratch, { recursive: true, force: true });
  });

  it("shows a relative image read from disk through the host, and a missing one as written", async () => {
    const sources = await app.waitFor<string[]>(`
      const imgs = Array.from(document.querySelectorAll(".ProseMirror img"), (i) => i.getAttribute("src"));
      return imgs.length === 2 && imgs[0].startsWith("data:") ? imgs : null;`, 20_000);
    expect(sources[0]).toBe(`data:image/png;base64,${PNG_BASE64}`);
    expect(sources[1]).toBe("pics/none.png");
    // Showing the image changed nothing in the document.
    const dirty = await app.evaluate<boolean>(`return document.querySelector("[role=tab] .tab-dirty") !== null`);
    expect(dirty).toBe(false);
  });

  it("draws a diagram as SVG in the window", async () => {
    const text = await app.waitFor<string>(
      `const svg = document.querySelector(".mermaid-figure svg"); return svg ? svg.textContent : null;`,
      30_000,
    );
    expect(text).toContain("Lighthouse");
  });

  it("draws inline math and a math block's preview in the window", async () => {
    const drawn = await app.waitFor<{ inline: string; block: boolean }>(
      `const inline = document.querySelector('.ProseMirror [data-type="math_inline"] .katex annotation');
       const block = document.querySelector(".milkdown-code-block .preview .katex-display");
       return inline && block ? { inline: inline.textContent, block: true } : null;`,
      30_000,
    );
    expect(drawn).toEqual({ inline: "h^2 + k", block: true });
  });

  it("lets the window's engine lay out every block (skipping far ones made it far slower)", async () => {
    const visibility = await app.evaluate<string>(
      `return getComputedStyle(document.querySelector("[data-testid=rich-editor] .ProseMirror > h1")).contentVisibility;`,
    );
    expect(visibility).toBe("visible");
  });
});

describe("a long document in the formatted view", () => {
  // The window's engine walks every node of the editor on each change of the selection, so far
  // blocks stand in out of the page; what is typed among them must land where the caret is, and
  // save byte for byte.
  let app: DesktopApp;
  const doc = join(scratch, "long", "long.md");
  const original = generateDocument(150_000) as string;

  beforeAll(async () => {
    mkdirSync(join(scratch, "long"), { recursive: true });
    writeFileSync(doc, original);
    app = await launchWithCleanTab(join(scratch, "profile"), doc, original);
    await app.waitForShown();
    // Every block in: the loader appends the rest in pieces, so the count holds still a while.
    await app.waitFor(`const root = document.querySelector("[data-testid=rich-editor] .ProseMirror");
      const n = root?.pmViewDesc ? root.pmViewDesc.children.length : 0;
      const seen = (window.__blocks ??= { n: 0, at: 0 });
      if (n !== seen.n) Object.assign(seen, { n, at: Date.now() });
      return n > 1500 && Date.now() - seen.at > 1500;`, 60_000);
  }, 120_000);

  afterAll(async () => {
    await app?.dispose();
    rmSync(scratch, { recursive: true, force: true });
  });

  it("builds a few screens of blocks, types where it is clicked, and saves only that", async () => {
    const counts = await app.evaluate<{ built: number; inPage: number; all: number }>(`
      const root = document.querySelector(".ProseMirror");
      const blocks = root.pmViewDesc.children.map((v) => v.dom);
      return {
        built: blocks.filter((e) => !e.classList?.contains("lumora-unbuilt-block")).length,
        inPage: blocks.filter((e) => e.parentNode === root).length,
        all: blocks.length,
      };`);
    expect(counts.all).toBeGreaterThan(1500);
    expect(counts.built).toBeLessThan(counts.all / 4);
    expect(counts.inPage).toBeLessThan(counts.all / 4);
    const spot = await clickMidDocument(app, 20_000);
    await app.type("Zq");
    await app.waitFor(`return document.querySelector(".ProseMirror").textContent.includes("Zq" + ${JSON.stringify(spot.text.slice(0, 10))})`, 20_000);
    // Saves with the keyboard; resolves with the file once it differs from `before`.
    const save = async (before: string) => {
      await app.key("ctrl+s");
      for (const until = Date.now() + 20_000; Date.now() < until; await new Promise((r) => setTimeout(r, 100))) {
        const now = readFileSync(doc, "utf8");
        if (now !== before) return now;
      }
      throw new Error("the file was not saved");
    };
    const typed = await save(original);
    // The same document without the two letters, as the editor writes it (in its own Markdown
    // style, which may differ from the file's).
    await app.key("BackSpace");
    await app.key("BackSpace");
    await app.waitFor(`return !document.querySelector(".ProseMirror").textContent.includes("Zq")`, 20_000);
    const untouched = await save(typed);
    expect(typed.length).toBe(untouched.length + 2);
    expect(typed.indexOf("Zq" + spot.text)).toBeGreaterThan(untouched.length / 4);
    expect(typed.replace("Zq", "")).toBe(untouched);
    expect(untouched).toContain(spot.text);
  });
});

describe("typing while a long document arrives", () => {
  // The formatted view reads a long document in pieces after its first screen; what is typed in
  // that time is an edit like any other: marked unsaved at once, kept in the session, and asked
  // about on close, with the text not yet read kept after it.
  it("marks the tab unsaved, keeps the edit and the unread rest in the session, and asks before quitting", async () => {
    mkdirSync(join(scratch, "arriving"), { recursive: true });
    const doc = join(scratch, "arriving", "arriving.md");
    const original = generateDocument(1_500_000) as string;
    writeFileSync(doc, original);
    const app = await launchDesktop();
    try {
      await app.waitForShown();
      await app.waitFor(`return document.querySelector(".tab[aria-selected=true]") !== null`);
      await app.dragFiles([doc], 500, 300);
      // Whether the editor holds the document's last section yet (far blocks are drawn empty,
      // so the editor's own document is asked, not the screen).
      const lastHeading = original.slice(original.lastIndexOf("\n## ") + 4, original.lastIndexOf("\n## ") + 40).split("\n")[0]!;
      const arrived = `document.querySelector("[data-testid=rich-editor] .ProseMirror").pmViewDesc.node.textContent.includes(${JSON.stringify(lastHeading)})`;
      const spot = await app.waitFor<{ x: number; y: number }>(`
        const p = [...document.querySelectorAll("[data-testid=rich-editor] .ProseMirror > p")].find((e) => e.textContent.startsWith("Readings at station 9401"));
        if (!p) return null;
        const r = p.getBoundingClientRect();
        return { x: Math.round(r.left + 1), y: Math.round(r.top + 12) };`, 30_000);
      await app.click(spot.x, spot.y);
      await app.type("Zq");
      await app.waitFor(`return document.querySelector("[data-testid=rich-editor] .ProseMirror").textContent.includes("ZqReadings at station 9401")`, 10_000);
      const seen = await app.waitFor<{ arrived: boolean; title: string }>(`
        const tab = document.querySelector(".tab[aria-selected=true]");
        return tab?.querySelector(".tab-dirty") ? { arrived: ${arrived}, title: document.title } : null;`, 10_000);
      expect(seen).toEqual({ arrived: false, title: "arriving \u2022 \u2014 Lumora" });

      await expect(app.close(1500)).rejects.toThrow(/still running/);
      expect(await app.waitFor(`return document.querySelector("[data-testid=confirm-dialog] h2")?.textContent`, 10_000)).toBe("Quit without saving?");
      // The close stored the session: the typed letters where they were typed, then the rest as
      // the file has it (the text already in the editor in the editor's own Markdown style).
      const kept = await app.evaluate<string>(`
        const record = JSON.parse(localStorage.getItem(${JSON.stringify(SESSION_KEY)}));
        return record.tabs.find((t) => t.path === ${JSON.stringify(doc)}).markdown;`);
      expect(kept).toContain("Zq" + "Readings at station 9401");
      expect(kept.endsWith(original.slice(-100_000))).toBe(true);
      expect(kept.replace("Zq", "").length).toBeGreaterThan(original.length * 0.95);
    } finally {
      await app.dispose();
      rmSync(join(scratch, "arriving"), { recursive: true, force: true });
    }
  }, 120_000);
});

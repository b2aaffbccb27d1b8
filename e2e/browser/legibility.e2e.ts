// What a reader needs to read the page, measured in real Chromium on the built page: the contrast
// of every code and math token, and of the label under a math block's drawing, against the
// background it is drawn on, in both themes, and a text column that narrow windows leave room for.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startBrowser, type BrowserHarness } from "../support/browser";

let h: BrowserHarness;
beforeAll(async () => {
  h = await startBrowser({ dist: process.env.LUMORA_DIST });
});
afterEach(() => h.closePages());
afterAll(() => h.stop());

function session(markdown: string, theme: "light" | "dark"): string {
  const tab = { id: "a", path: null, markdown, savedMarkdown: markdown, mode: "rich" };
  const record = JSON.stringify({ version: 1, theme, activeIndex: 0, tabs: [tab] });
  return `localStorage.setItem("ondel.session.v1", ${JSON.stringify(record)});`;
}

const fence = (language: string, body: string) => "```" + language + "\n" + body + "\n```\n";

// Each language brings its own kinds of token: keywords, names, definitions, properties,
// operators, punctuation, literals, comments, tags, attributes, headings, links.
const CODE_SAMPLES: Array<[string, string]> = [
  ["js", '// a comment\nconst answer = compute(42, "text", /re+/g) ?? null;\nclass Boat extends Vessel { #speed = 3.5; get speed() { return this.#speed; } }'],
  ["ts", "type Pair<T> = { left: T; right?: T };\nexport function swap<T>(p: Pair<T>): Pair<T> { return { left: p.right!, right: p.left }; }"],
  ["python", 'def walk(path: str) -> list[int]:\n    """Docstring."""\n    return [len(x) for x in path if x != "" and True]  # note'],
  ["css", ".note > a:hover { color: #1d6a52; margin: 0 auto !important; }\n@media (max-width: 600px) { body { font: 12px/1.5 serif; } }"],
  ["html", '<!doctype html>\n<a href="x.html" class="y">Link &amp; text</a><!-- comment -->'],
  ["json", '{ "name": "lumora", "count": 3, "ok": true, "none": null }'],
  ["bash", 'for f in *.md; do echo "$f" | wc -l; done # count\nexport PATH="$HOME/bin:$PATH"'],
  ["rust", 'fn main() { let mut v: Vec<u8> = Vec::new(); v.push(b\'a\'); println!("{}", v.len()); }'],
  ["sql", "SELECT name, COUNT(*) FROM notes WHERE id > 10 GROUP BY name; -- tally"],
  ["yaml", "key: value # note\nlist:\n  - 1\n  - true"],
  ["cpp", '#include <vector>\nint main() { std::vector<int> v{1, 2}; return v.size() > 1 ? 0 : 1; }'],
  ["markdown", "# Heading *em* **strong** [link](http://x) `code`\n> quote\n- item"],
  ["diff", "--- a\n+++ b\n@@ -1 +1 @@\n-old\n+new"],
  ["latex", "\\frac{a}{b} = \\sum_{i=1}^{n} x_i^2 \\quad \\text{and} \\; \\alpha % note"],
];

const DOCUMENT =
  "# Tokens\n\nInline `code` and inline math $E = mc^2$ in a sentence.\n\n" +
  CODE_SAMPLES.map(([language, body]) => fence(language, body)).join("\n") +
  "\n$$\n\\int_0^1 f(x)\\,dx = \\lim_{n \\to \\infty} \\frac{1}{n}\n$$\n";

interface Measured {
  text: string;
  where: string;
  colour: string;
  background: string;
  ratio: number;
}

/** Every text drawn in the roots (code block lines and line numbers, inline code, math), with its contrast. */
function measure(page: Page, selector: string): Promise<Measured[]> {
  return page.evaluate((selector) => {
    type Rgba = [number, number, number, number];
    const parse = (css: string): Rgba => {
      // A mixed colour (color-mix) is given in the colour() form, its channels from 0 to 1.
      const srgb = css.match(/color\(srgb ([^)]+)\)/);
      if (srgb) {
        const [r, g, b, a = "1"] = srgb[1].split(/[ /]+/).filter(Boolean);
        return [Number(r) * 255, Number(g) * 255, Number(b) * 255, Number(a)];
      }
      const m = css.match(/rgba?\(([^)]+)\)/);
      if (!m) return [0, 0, 0, 0];
      const [r, g, b, a = "1"] = m[1].split(/[ ,/]+/).filter(Boolean);
      return [Number(r), Number(g), Number(b), Number(a)];
    };
    const over = (top: Rgba, under: Rgba): Rgba => {
      const a = top[3] + under[3] * (1 - top[3]);
      if (a === 0) return [0, 0, 0, 0];
      const mix = (i: number) => (top[i] * top[3] + under[i] * under[3] * (1 - top[3])) / a;
      return [mix(0), mix(1), mix(2), a];
    };
    const luminance = ([r, g, b]: Rgba) => {
      const lin = (c: number) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
      return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    };
    // The background an element is drawn on: its own and its ancestors' backgrounds, stacked.
    const backgroundOf = (el: Element | null): Rgba => {
      const layers: Rgba[] = [];
      for (let e = el; e; e = e.parentElement) {
        const bg = parse(getComputedStyle(e).backgroundColor);
        if (bg[3] > 0) layers.push(bg);
        if (bg[3] >= 1) break;
      }
      return layers.reduceRight<Rgba>((under, top) => over(top, under), [255, 255, 255, 1]);
    };
    const opacityOf = (el: Element | null) => {
      let o = 1;
      for (let e = el; e; e = e.parentElement) o *= Number(getComputedStyle(e).opacity);
      return o;
    };
    const css = ([r, g, b, a]: Rgba) => `rgba(${Math.round(r)}, ${Math.round(g)}, ${Math.round(b)}, ${a.toFixed(2)})`;
    const roots = document.querySelectorAll(selector);
    const out: Measured[] = [];
    for (const root of roots) {
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const text = node.textContent ?? "";
        const el = node.parentElement!;
        const box = el.getBoundingClientRect();
        if (text.trim() === "" || box.width === 0 || box.height === 0) continue;
        const background = backgroundOf(el);
        const raw = parse(getComputedStyle(el).color);
        const colour = over([raw[0], raw[1], raw[2], raw[3] * opacityOf(el)], background);
        const [hi, lo] = [luminance(colour), luminance(background)].sort((a, b) => b - a);
        out.push({
          text: text.slice(0, 24),
          where: el.className || el.tagName.toLowerCase(),
          colour: css(colour),
          background: css(background),
          ratio: Math.round(((hi + 0.05) / (lo + 0.05)) * 100) / 100,
        });
      }
    }
    return out;
  }, selector);
}

/** Every token of the document: each code block is scrolled to, built, highlighted and measured. */
async function measureTokens(theme: "light" | "dark"): Promise<Measured[]> {
  const page = await h.openApp({ initScript: session(DOCUMENT, theme), waitFor: ".milkdown-code-block" });
  await page.locator(".ProseMirror .katex-html").first().waitFor();
  const tokens = await measure(page, ".ProseMirror :not(pre) > code, .ProseMirror .katex-html");
  const blocks = page.locator(".milkdown-code-block");
  expect(await blocks.count()).toBe(CODE_SAMPLES.length + 1);
  for (let i = 0; i < CODE_SAMPLES.length + 1; i++) {
    await blocks.nth(i).scrollIntoViewIfNeeded();
    // Its language arrives on demand: wait until the block is highlighted and holds still.
    await page.waitForFunction(
      (i) => {
        const block = document.querySelectorAll(".milkdown-code-block")[i];
        const spans = block.querySelectorAll(".cm-line span[class]").length;
        const seen = ((block as unknown as { __spans?: { n: number; at: number } }).__spans ??= { n: -1, at: 0 });
        if (spans !== seen.n) Object.assign(seen, { n: spans, at: Date.now() });
        return spans > 0 && Date.now() - seen.at > 500;
      },
      i,
      { timeout: 20_000, polling: 100 },
    );
    tokens.push(...(await measure(page, `.milkdown-code-block:nth-child(${i + 1} of .milkdown-code-block) .cm-editor`)));
  }
  // The math block's drawing comes with a label above it once the math renderer is in.
  await page.locator(".ProseMirror .preview-label").first().waitFor();
  tokens.push(...(await measure(page, ".ProseMirror .preview-label")));
  return tokens;
}

describe("legibility", () => {
  it.each(["light", "dark"] as const)("every code and math token, and the math block's label, reaches 4.5:1 against its background, %s theme", async (theme) => {
    const tokens = await measureTokens(theme);
    // The fixture reached every kind of token it was written for.
    const kinds = new Set(tokens.map((t) => t.colour));
    expect(kinds.size).toBeGreaterThanOrEqual(8);
    expect(tokens.some((t) => t.where.includes("cm-gutterElement"))).toBe(true);
    expect(tokens.some((t) => t.where.includes("preview-label"))).toBe(true);
    // One line per colour and background that falls short, with an example.
    const faint = new Map<string, string>();
    for (const t of tokens.filter((t) => t.ratio < 4.5)) {
      faint.set(`${t.ratio}: ${t.colour} on ${t.background}`, `"${t.text}" in ${t.where}`);
    }
    expect([...faint].map(([pair, example]) => `${pair}, e.g. ${example}`)).toEqual([]);
  });
});

const TABLE_DOCUMENT =
  "# Trip\n\nA paragraph long enough to fill the column from one side to the other, so its width shows.\n\n" +
  "| Place | Nights | Weather | With |\n| --- | --- | --- | --- |\n" +
  "| Harbour | 3 | Drizzle | Friends |\n| Dunes | 2 | Sunshine | Family |\n";

describe("a narrow window", () => {
  // [width, height, folder pane open, least share of the stage the text column takes]
  it.each([
    [800, 600, true, 0.75],
    [800, 600, false, 0.75],
    [640, 480, false, 0.75],
  ] as const)("at %i x %i (pane open: %s) the text column takes most of the stage and no word breaks", async (width, height, pane, share) => {
    const page = await h.openApp({
      initScript: session(TABLE_DOCUMENT, "light"),
      context: { viewport: { width, height } },
      waitFor: ".ProseMirror h1",
    });
    await page.waitForFunction(() => document.querySelectorAll(".ProseMirror td").length >= 8);
    if (pane) {
      await page.getByTestId("files-button").click();
      await page.locator(".app[data-files=open] .file-pane").waitFor();
    }
    const layout = await page.evaluate(() => {
      const stage = document.querySelector(".stage")!.getBoundingClientRect();
      const paragraph = document.querySelector(".ProseMirror > p")!.getBoundingClientRect();
      // A word broken inside shows as more than one line box.
      const broken: string[] = [];
      for (const cell of document.querySelectorAll(".ProseMirror th, .ProseMirror td")) {
        const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          for (const match of (node.textContent ?? "").matchAll(/\S+/g)) {
            const range = document.createRange();
            range.setStart(node, match.index!);
            range.setEnd(node, match.index! + match[0].length);
            if (new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size > 1) broken.push(match[0]);
          }
        }
      }
      return { stage: stage.width, column: paragraph.width, broken };
    });
    expect(layout.broken).toEqual([]);
    expect(layout.column / layout.stage).toBeGreaterThanOrEqual(share);
  });

  it("keeps the kit's wide gutters in a wide window, and the block handle inside the stage in a narrow one", async () => {
    const wide = await h.openApp({ initScript: session(TABLE_DOCUMENT, "light"), waitFor: ".ProseMirror h1" });
    const padding = await wide.evaluate(() => getComputedStyle(document.querySelector(".milkdown .ProseMirror")!).paddingLeft);
    expect(padding).toBe("120px");

    const narrow = await h.openApp({
      initScript: session(TABLE_DOCUMENT, "light"),
      context: { viewport: { width: 800, height: 600 } },
      waitFor: ".ProseMirror h1",
    });
    await narrow.getByTestId("files-button").click();
    await narrow.locator(".app[data-files=open] .file-pane").waitFor();
    await narrow.locator(".ProseMirror > p").first().hover();
    const handle = narrow.locator(".milkdown-block-handle[data-show=true]");
    await handle.waitFor();
    const [box, stage] = await Promise.all([handle.boundingBox(), narrow.locator(".stage").boundingBox()]);
    expect(box!.x).toBeGreaterThanOrEqual(stage!.x);
  });
});

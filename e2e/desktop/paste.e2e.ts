// Pasting into the formatted view in the real window what another program copied. The engine
// fetches each clipboard type from the X server as the page asks for it, and programs offer a
// copy under different targets; whatever the source, copied Markdown reads as Markdown, a web
// page's HTML keeps its formatting, and text pasted into code stays as it is.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type DesktopApp } from "../support/desktop";
import { launchWithCleanTab } from "../support/session";

const scratch = mkdtempSync(join(tmpdir(), "lumora-paste-"));

/** Clicks just after the last character of the first line of the editor matching `selector` and starting with `start`. */
async function clickAtEndOf(app: DesktopApp, selector: string, start: string): Promise<void> {
  const spot = await app.waitFor<{ x: number; y: number }>(`
    const line = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.startsWith(${JSON.stringify(start)}));
    const text = line?.lastChild?.nodeType === 3 ? line.lastChild : line?.querySelector("*:last-child")?.lastChild;
    if (!text || text.nodeType !== 3) return null;
    const range = document.createRange();
    range.setStart(text, text.length - 1);
    range.setEnd(text, text.length);
    const box = range.getBoundingClientRect();
    return box.width > 0 ? { x: Math.round(box.right + 2), y: Math.round(box.top + box.height / 2) } : null;`);
  await app.click(spot.x, spot.y);
}

describe("pasting what another program copied into the formatted view", () => {
  let app: DesktopApp;
  const doc = join(scratch, "notes.md");

  beforeAll(async () => {
    writeFileSync(doc, "First.\n\nSecond.\n\nThird.\n\n```js\nlet code;\n```\n");
    app = await launchWithCleanTab(join(scratch, "profile"), doc, readFileSync(doc, "utf8"));
    await app.waitForShown();
    await app.waitFor(`return document.querySelector("[data-testid=rich-editor] .ProseMirror .cm-content")?.textContent === "let code;"`, 20_000);
  }, 120_000);

  afterAll(async () => {
    await app?.dispose();
    rmSync(scratch, { recursive: true, force: true });
  });

  it("reads copied Markdown as Markdown, keeps a web page's formatting, and puts text into code as it is", async () => {
    const cases = [
      { kind: "terminal", at: [".ProseMirror > p", "First"], text: "**Bold** and `code`\n\n- one\n- two\n" },
      { kind: "editor", at: [".ProseMirror > p", "Second"], text: "*Slanted* [site](https://example.test/s)" },
      { kind: "browser", at: [".ProseMirror > p", "Third"], text: "Web Bold and link", html: '<p>Web <b>Bold</b> and <a href="https://example.test/x">link</a></p>' },
      { kind: "terminal", at: [".ProseMirror .cm-line", "let code"], text: "**x** `y`" },
    ] as const;
    for (const { kind, at, text, ...rest } of cases) {
      await clickAtEndOf(app, at[0], at[1]);
      const end = await app.offerClipboard(kind, text, "html" in rest ? rest.html : undefined);
      try {
        const before = await app.evaluate<string>(`return document.querySelector(".ProseMirror").textContent`);
        await app.key("ctrl+v");
        await app.waitFor(`return document.querySelector(".ProseMirror").textContent !== ${JSON.stringify(before)}`, 10_000);
      } finally {
        end();
      }
    }
    await app.key("ctrl+s");
    let saved = "";
    for (const until = Date.now() + 10_000; Date.now() < until; await new Promise((r) => setTimeout(r, 100))) {
      saved = readFileSync(doc, "utf8");
      if (saved.includes("let code;**x**")) break;
    }
    expect(saved).toBe(
      "First.**Bold** and `code`\n\n* one\n* two\n\nSecond.*Slanted* [site](https://example.test/s)\n\n" +
        "Third.Web **Bold** and [link](https://example.test/x)\n\n```js\nlet code;**x** `y`\n```\n",
    );
  });
});

// Code blocks in the real window. Their editor (CodeMirror) is fetched after the formatted editor
// is up, or before it is drawn when the document may hold code: a fence typed the moment an
// empty tab takes input is saved exactly as typed and ends in its editor, and a document with a
// code block shows it in its editor from the start. Held back (the test build serves it on the
// test's cue), a code block typed meanwhile is drawn plainly, takes keys as any text, and is
// drawn again in its editor on arrival: nothing changed, no key lost, the caret where it was.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { type DesktopApp } from "../support/desktop";
import { launchWithCleanTab } from "../support/session";

const scratch = mkdtempSync(join(tmpdir(), "lumora-code-"));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

// Resolves once the formatted editor takes input; from then on records whether a code block was
// drawn by the editor itself (a bare <pre> among the document's blocks) before its own editor.
const EDITABLE_THEN_WATCH = `return await new Promise((done) => {
  const check = () => {
    const editor = document.querySelector('.ProseMirror[contenteditable="true"]');
    if (!editor) return requestAnimationFrame(check);
    window.__plainCode = false;
    new MutationObserver(() => {
      if (editor.querySelector(":scope > pre")) window.__plainCode = true;
    }).observe(editor, { childList: true });
    done(true);
  };
  check();
});`;

async function savedText(app: DesktopApp, path: string, expected: string): Promise<string> {
  await app.key("ctrl+s");
  let saved = "";
  for (const until = Date.now() + 10_000; Date.now() < until; await new Promise((r) => setTimeout(r, 100))) {
    saved = readFileSync(path, "utf8");
    if (saved === expected) break;
  }
  return saved;
}

const codeLines = (app: DesktopApp) =>
  app.evaluate<string[]>(`return Array.from(document.querySelectorAll(".ProseMirror .milkdown-code-block .cm-line"), (l) => l.textContent)`);

describe("code blocks with their editor fetched on demand", () => {
  it("a fence typed as soon as an empty tab takes input is saved as typed and ends in its editor", async () => {
    const doc = join(scratch, "typed.md");
    writeFileSync(doc, "");
    const app = await launchWithCleanTab(join(scratch, "typed-profile"), doc, "");
    try {
      await app.waitForShown();
      await app.evaluate(EDITABLE_THEN_WATCH);
      await app.type("```js ");
      await app.type("let a = 1;");
      await app.key("Return");
      await app.type("let b = 2;");
      await app.key("ctrl+Return");
      await app.type("After.");
      const expected = "```js\nlet a = 1;\nlet b = 2;\n```\n\nAfter.\n";
      expect(await savedText(app, doc, expected)).toBe(expected);
      await app.waitFor(`return document.querySelector(".ProseMirror .milkdown-code-block .cm-content") !== null`, 10_000);
      expect(await codeLines(app)).toEqual(["let a = 1;", "let b = 2;"]);
      expect(await app.evaluate<string>(`return document.querySelector(".ProseMirror .milkdown-code-block .language-button").textContent.trim()`)).toBe("js");
      console.log(`fence typed at once: drawn plainly first: ${await app.evaluate<boolean>("return window.__plainCode")}`);
    } finally {
      await app.dispose();
    }
  }, 120_000);

  it("a document with a code block shows it in its editor from the first frame", async () => {
    const doc = join(scratch, "held.md");
    const text = "# Notes\n\n```python\nprint(1)\n```\n\nAfter.\n";
    writeFileSync(doc, text);
    const app = await launchWithCleanTab(join(scratch, "held-profile"), doc, text);
    try {
      await app.waitForShown();
      await app.evaluate(EDITABLE_THEN_WATCH);
      // The editor's view was built with the code block in its editor, never drawn plainly.
      expect(await app.evaluate<boolean>(`return document.querySelector(".ProseMirror > pre") === null && document.querySelector(".ProseMirror .milkdown-code-block") !== null`)).toBe(true);
      await app.waitFor(`return document.querySelector(".ProseMirror .milkdown-code-block .cm-content") !== null`, 10_000);
      expect(await codeLines(app)).toEqual(["print(1)"]);
      expect(await app.evaluate<boolean>("return window.__plainCode")).toBe(false);
      expect(await app.evaluate<boolean>(`return document.querySelector("[role=tab] .tab-dirty") === null`)).toBe(true);
    } finally {
      await app.dispose();
    }
  }, 120_000);

  describe("while the code blocks' editor is held back", () => {
    const HOLD = { env: { LUMORA_TEST_HOLD: "/assets/codeBlockEditor-" } };
    const plainBlock = `const pre = document.querySelector(".ProseMirror > pre");
      return pre && !document.querySelector(".milkdown-code-block") ? pre.textContent : null;`;

    async function startTyping(name: string): Promise<{ app: DesktopApp; doc: string }> {
      const doc = join(scratch, `${name}.md`);
      writeFileSync(doc, "");
      const app = await launchWithCleanTab(join(scratch, `${name}-profile`), doc, "", HOLD);
      await app.waitForShown();
      await app.evaluate(EDITABLE_THEN_WATCH);
      await app.type("```js ");
      await app.type("let a = 1;");
      await app.key("Return");
      await app.type("let b");
      // Drawn by the editor itself, holding what was typed.
      await app.waitFor(`return (() => { ${plainBlock} })() === "let a = 1;\\nlet b"`, 5_000).catch(() => undefined);
      expect(await app.evaluate<string | null>(plainBlock)).toBe("let a = 1;\nlet b");
      return { app, doc };
    }

    it("its arrival draws the block in its editor, changing nothing, the caret where it was", async () => {
      const { app, doc } = await startTyping("arrival");
      try {
        const first = "```js\nlet a = 1;\nlet b\n```\n";
        expect(await savedText(app, doc, first)).toBe(first);
        await app.release();
        await app.waitFor(`return document.querySelector(".ProseMirror .milkdown-code-block .cm-content") !== null`, 10_000);
        expect(await codeLines(app)).toEqual(["let a = 1;", "let b"]);
        expect(await app.evaluate<boolean>(`return document.querySelector("[role=tab] .tab-dirty") === null`)).toBe(true);
        expect(readFileSync(doc, "utf8")).toBe(first);
        expect(await app.evaluate<boolean>(`return document.activeElement?.classList.contains("cm-content") ?? false`)).toBe(true);
        await app.type(" = 2;");
        await app.key("ctrl+Return");
        await app.type("After.");
        const expected = "```js\nlet a = 1;\nlet b = 2;\n```\n\nAfter.\n";
        expect(await savedText(app, doc, expected)).toBe(expected);
        expect(await codeLines(app)).toEqual(["let a = 1;", "let b = 2;"]);
      } finally {
        await app.dispose();
      }
    }, 120_000);

    it("keys typed while it arrives all land where they were typed", async () => {
      const { app, doc } = await startTyping("crossing");
      try {
        await app.release();
        await app.type(" = 2;");
        await app.key("Return");
        await app.type("let c = 3;");
        await app.key("ctrl+Return");
        await app.type("After.");
        const expected = "```js\nlet a = 1;\nlet b = 2;\nlet c = 3;\n```\n\nAfter.\n";
        expect(await savedText(app, doc, expected)).toBe(expected);
        await app.waitFor(`return document.querySelector(".ProseMirror .milkdown-code-block .cm-content") !== null`, 10_000);
        expect(await codeLines(app)).toEqual(["let a = 1;", "let b = 2;", "let c = 3;"]);
        expect(await app.evaluate<boolean>("return window.__plainCode")).toBe(true);
      } finally {
        await app.dispose();
      }
    }, 120_000);
  });
});

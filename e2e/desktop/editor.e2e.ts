// The formatted editor in the real desktop window: local images come from disk through the
// host, and diagrams draw.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";

// A 2 x 1 PNG: one red and one blue pixel.
const PNG_BASE64 =
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAAEklEQVR4nGP4z8DAwMDw/z8DABH6Af/k3ZJsAAAAAElFTkSuQmCC";

const scratch = mkdtempSync(join(tmpdir(), "lumora-editor-"));

const SESSION_KEY = "ondel.session.v1";

/** Starts the app with one clean tab of `path` in the formatted view, through a stored session. */
async function launchWithDocument(path: string, markdown: string): Promise<DesktopApp> {
  const dataHome = join(scratch, "profile");
  const first = await launchDesktop({ dataHome });
  try {
    await first.waitForShown();
    const record = {
      version: 1,
      theme: "light",
      activeIndex: 0,
      tabs: [{ id: "trip", path, markdown, savedMarkdown: markdown, mode: "rich" }],
    };
    // The running page keeps storing its own session (debounced), which would replace the
    // seeded record before the window closes: seed it, then let no later write of that key through.
    await first.evaluate(`
      const key = ${JSON.stringify(SESSION_KEY)};
      localStorage.setItem(key, ${JSON.stringify(JSON.stringify(record))});
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (k, v) { if (k !== key) setItem.call(this, k, v); };
      return true;`);
    await first.close();
  } finally {
    await first.dispose();
  }
  return launchDesktop({ dataHome });
}

describe("a saved document in the formatted view", () => {
  let app: DesktopApp;
  const doc = join(scratch, "notes", "trip.md");

  beforeAll(async () => {
    mkdirSync(join(scratch, "notes", "pics"), { recursive: true });
    writeFileSync(join(scratch, "notes", "pics", "dot.png"), Buffer.from(PNG_BASE64, "base64"));
    writeFileSync(
      doc,
      "# Trip\n\nA photo in the text: ![dot](pics/dot.png) and one missing ![gone](pics/none.png).\n\n" +
        "```mermaid\nflowchart LR\n    Harbour --> Lighthouse\n```\n",
    );
    app = await launchWithDocument(doc, readFileSync(doc, "utf8"));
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

  it("lets the window's engine lay out every block (skipping far ones made it far slower)", async () => {
    const visibility = await app.evaluate<string>(
      `return getComputedStyle(document.querySelector("[data-testid=rich-editor] .ProseMirror > h1")).contentVisibility;`,
    );
    expect(visibility).toBe("visible");
  });
});

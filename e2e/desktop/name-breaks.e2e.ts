// A file whose name holds a line break, beside one whose name holds a blank there, in the real
// window: the folder pane, the tab and the window's title show the break so the two differ.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchDesktop, seedStoredRecord, type DesktopApp } from "../support/desktop";

const scratch = mkdtempSync(join(tmpdir(), "lumora-breaks-"));
const folder = join(scratch, "notes");
const dataHome = join(scratch, "data");
let app: DesktopApp;

beforeAll(async () => {
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "plan\nweek.md"), "# Broken\n");
  writeFileSync(join(folder, "plan week.md"), "# Blank\n");
  const first = await launchDesktop({ dataHome });
  try {
    await first.waitForShown();
    await seedStoredRecord(first, "ondel.workspace.v1", { rootPath: folder, paneOpen: true, expanded: [] });
    await first.close();
  } finally {
    await first.dispose();
  }
  app = await launchDesktop({ dataHome });
  await app.waitForShown();
  await app.waitFor(`return document.querySelectorAll('[data-testid="file-row"]').length === 2`, 30_000);
}, 120_000);

afterAll(async () => {
  await app?.dispose();
  rmSync(scratch, { recursive: true, force: true });
});

describe("a name with a line break", () => {
  it("is shown with the break marked in the folder pane, the tab and the window title", async () => {
    await app.evaluate(
      `[...document.querySelectorAll("[data-testid=file-row]")].find((r) => r.dataset.path === "plan\\nweek.md").querySelector(".file-row-main").click(); return true;`,
    );
    await app.waitFor(`return document.querySelector("[data-testid=rich-editor] .ProseMirror h1")?.textContent === "Broken"`, 20_000);
    await app.screenshot(process.env.SHOTS_DIR ? join(process.env.SHOTS_DIR, "name-breaks.png") : undefined);
    const rows = await app.evaluate<string[]>(
      `return [...document.querySelectorAll('[data-testid="file-row"] .file-row-name')].map((r) => r.innerText)`,
    );
    expect(rows.sort()).toEqual(["plan week.md", "plan\u23ceweek.md"]);

    expect(await app.evaluate(`return document.querySelector(".tab[aria-selected=true] .tab-title").innerText`)).toBe("plan\u23ceweek");
    expect(await app.evaluate(`return document.querySelector(".pathlabel").innerText`)).toBe(join(folder, "plan\u23ceweek.md"));
    await app.waitFor(`return document.title.startsWith("plan\u23ceweek")`);
    expect((await app.state()).title).toMatch(/^plan\u23ceweek/);
  });
});

// Linux names in the folder pane of the real window: "\" and ":" are ordinary name characters,
// so such files are listed as files, opened, made and removed like any other.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { existsSync, mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchDesktop, seedStoredRecord, type DesktopApp } from "../support/desktop";

const WORKSPACE_KEY = "ondel.workspace.v1";

const scratch = mkdtempSync(join(tmpdir(), "lumora-names-"));
const folder = join(scratch, "we\\ird notes");
const dataHome = join(scratch, "data");
let app: DesktopApp;

/** Starts the app with the folder open in the pane, through the stored workspace record. */
async function launchWithFolder(): Promise<DesktopApp> {
  const first = await launchDesktop({ dataHome });
  try {
    await first.waitForShown();
    const record = { rootPath: folder, paneOpen: true, expanded: ["sub\\dir"] };
    await seedStoredRecord(first, WORKSPACE_KEY, record);
    await first.close();
  } finally {
    await first.dispose();
  }
  return launchDesktop({ dataHome });
}

const rowSelector = (path: string) => `[data-testid="file-row"][data-path=${JSON.stringify(path)}]`;
const rowPaths = () =>
  app.evaluate<string[]>(`return [...document.querySelectorAll('[data-testid="file-row"]')].map((r) => r.dataset.path)`);
const click = (selector: string) => app.evaluate(`document.querySelector(${JSON.stringify(selector)}).click(); return true;`);
const waitForText = (selector: string, text: string) =>
  app.waitFor(`return document.querySelector(${JSON.stringify(selector)})?.textContent === ${JSON.stringify(text)}`, 20_000);

beforeAll(async () => {
  mkdirSync(join(folder, "sub\\dir"), { recursive: true });
  writeFileSync(join(folder, "a\\b.md"), "# Backslash\n");
  writeFileSync(join(folder, "x:y.md"), "# Colon\n");
  writeFileSync(join(folder, "sub\\dir", "c.md"), "# Inner\n");
  app = await launchWithFolder();
  await app.waitForShown();
  await app.waitFor(`return !!document.querySelector(${JSON.stringify(rowSelector("x:y.md"))})`, 30_000);
}, 120_000);

afterAll(async () => {
  await app?.dispose();
  rmSync(scratch, { recursive: true, force: true });
});

describe("names with a backslash or a colon in the folder pane", () => {
  it("lists them as files and a folder as named on disk", async () => {
    expect(await rowPaths()).toEqual(["sub\\dir", "sub\\dir/c.md", "a\\b.md", "x:y.md"]);
    expect(await app.evaluate(`return document.querySelector(".file-pane-header h2").textContent`)).toBe("we\\ird notes");
  });

  it("opens, creates and deletes them", async () => {
    await click(`${rowSelector("a\\b.md")} .file-row-main`);
    await waitForText(".pathlabel", join(folder, "a\\b.md"));
    await app.waitFor(`return document.querySelector("[data-testid=rich-editor] .ProseMirror h1")?.textContent === "Backslash"`, 20_000);

    await click(`${rowSelector("sub\\dir/c.md")} .file-row-main`);
    await waitForText(".pathlabel", join(folder, "sub\\dir", "c.md"));
    await app.waitFor(`return document.querySelector(${JSON.stringify(rowSelector("sub\\dir/c.md"))}).classList.contains("is-active")`);

    await click(rowSelector("sub\\dir"));
    await click('[data-testid="new-file"]');
    await app.waitFor(`return document.activeElement?.dataset.testid === "new-file-name"`);
    await app.type("p:q\\r");
    await app.key("Return");
    await app.waitFor(`return !!document.querySelector(${JSON.stringify(rowSelector("sub\\dir/p:q\\r.md"))})`, 20_000);
    expect(statSync(join(folder, "sub\\dir", "p:q\\r.md")).size).toBe(0);
    await waitForText(".pathlabel", join(folder, "sub\\dir", "p:q\\r.md"));

    await click(`${rowSelector("x:y.md")} [data-testid="delete-file"]`);
    await waitForText("#confirm-delete-title", "Delete file?");
    await click('[data-testid="confirm-delete"]');
    await app.waitFor(`return !document.querySelector(${JSON.stringify(rowSelector("x:y.md"))})`, 20_000);
    expect(existsSync(join(folder, "x:y.md"))).toBe(false);
    expect(await rowPaths()).toEqual(["sub\\dir", "sub\\dir/c.md", "sub\\dir/p:q\\r.md", "a\\b.md"]);
  });
});

// The folder pane in real Chromium against the built page. The directory picker answers with a real
// directory handle from the origin-private file system, filled by the test, so the page's own handle
// code lists, reads, creates and deletes real entries.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startBrowser, type BrowserHarness } from "../support/browser";

let h: BrowserHarness;
beforeAll(async () => {
  h = await startBrowser({ dist: process.env.LUMORA_DIST });
});
afterEach(() => h.closePages());
afterAll(() => h.stop());

// The window icon is another part's file; its absence is not this pane's fault.
const pageErrors = (page: Page) => h.pageErrors(page).filter((e) => !e.includes("/favicon.png"));

const WORKSPACE_KEY = "ondel.workspace.v1";

// Runs in the page before its own scripts: the picker hands out the private folder "notes".
const PICKER_FROM_PRIVATE_FOLDER = `
  window.showDirectoryPicker = async () => {
    const top = await navigator.storage.getDirectory();
    return top.getDirectoryHandle("notes", { create: true });
  };
`;

/** Writes files (relative path -> text) into the private folder "notes", making folders on the way. */
async function fillFolder(page: Page, files: Record<string, string>): Promise<void> {
  await page.evaluate(async (entries) => {
    const top = await navigator.storage.getDirectory();
    const notes = await top.getDirectoryHandle("notes", { create: true });
    for (const [path, text] of entries) {
      const segments = path.split("/");
      let folder = notes;
      for (const segment of segments.slice(0, -1)) folder = await folder.getDirectoryHandle(segment, { create: true });
      const file = await folder.getFileHandle(segments[segments.length - 1], { create: true });
      const stream = await file.createWritable();
      await stream.write(text);
      await stream.close();
    }
  }, Object.entries(files));
}

/** The text of a file in the private folder, or null when it is not there. */
function readPrivate(page: Page, path: string): Promise<string | null> {
  return page.evaluate(async (relative) => {
    const segments = relative.split("/");
    try {
      let folder = await (await navigator.storage.getDirectory()).getDirectoryHandle("notes");
      for (const segment of segments.slice(0, -1)) folder = await folder.getDirectoryHandle(segment);
      return await (await (await folder.getFileHandle(segments[segments.length - 1])).getFile()).text();
    } catch {
      return null;
    }
  }, path);
}

const rowPaths = (page: Page) =>
  page.getByTestId("file-row").evaluateAll((rows) => rows.map((row) => (row as HTMLElement).dataset.path));
const row = (page: Page, path: string) => page.locator(`[data-testid="file-row"][data-path="${path}"]`);
const openRow = (page: Page, path: string) => row(page, path).locator(".file-row-main").click();
/** Waits until the status bar shows that document path for the active tab. */
const activePath = (page: Page, path: string) =>
  page.waitForFunction((expected) => document.querySelector(".pathlabel")?.textContent === expected, path);
const toast = (page: Page) => page.locator(".toast").textContent();

async function openPane(page: Page): Promise<void> {
  await page.getByTestId("files-button").click();
  await page.getByTestId("file-pane").waitFor();
}

async function openNotesFolder(page: Page): Promise<void> {
  await openPane(page);
  await page.getByTestId("open-folder-button").click();
  await page.getByTestId("file-tree").waitFor();
}

async function createFile(page: Page, name: string): Promise<void> {
  await page.getByTestId("new-file").click();
  await page.getByTestId("new-file-name").fill(name);
  await page.getByTestId("new-file-name").press("Enter");
}

describe("a folder through the directory picker", () => {
  it("lists, opens, creates, refuses an existing name and deletes after confirmation", async () => {
    const page = await h.openApp({ initScript: PICKER_FROM_PRIVATE_FOLDER, waitFor: ".tab" });
    await fillFolder(page, {
      "a.md": "# Alpha\n\nfirst file\n",
      "B.md": "# Bravo\n",
      "notes.txt": "not listed",
      "Work/plan-old.md": "old plan\n",
      "Work/Deep/inner.mdx": "deep\n",
      "node_modules/pkg/readme.md": "skipped",
      "dist/out.md": "skipped",
      ".git/HEAD.md": "skipped",
    });
    await openNotesFolder(page);

    expect(await page.locator(".file-pane-header h2").textContent()).toBe("notes");
    expect(await rowPaths(page)).toEqual(["Work", "Work/Deep", "Work/plan-old.md", "a.md", "B.md"]);

    // Open a file into a tab.
    await openRow(page, "a.md");
    await activePath(page, "a.md");
    expect(await row(page, "a.md").getAttribute("class")).toBe("file-row is-active");

    // Create "plan" in the selected folder Work: it becomes Work/plan.md, empty, open in a new tab.
    await row(page, "Work").click();
    await row(page, "Work").click();
    await createFile(page, "plan");
    await row(page, "Work/plan.md").waitFor();
    expect(await readPrivate(page, "Work/plan.md")).toBe("");
    expect(await page.getByTestId("new-file-name").count()).toBe(0);
    expect(await row(page, "Work/plan.md").getAttribute("class")).toBe("file-row is-active");

    // An existing name is refused, the input stays, the file is unchanged.
    await row(page, "Work").click();
    await row(page, "Work").click();
    await createFile(page, "plan-old");
    await page.locator(".toast", { hasText: "That file already exists." }).waitFor();
    expect(await page.getByTestId("new-file-name").inputValue()).toBe("plan-old");
    expect(await readPrivate(page, "Work/plan-old.md")).toBe("old plan\n");
    await page.getByTestId("new-file-name").press("Escape");
    expect(await page.getByTestId("new-file-name").count()).toBe(0);

    // Delete after the confirmation; Cancel first leaves the file alone.
    await row(page, "B.md").hover();
    await row(page, "B.md").getByTestId("delete-file").click();
    expect(await page.locator("#confirm-delete-title").textContent()).toBe("Delete file?");
    expect(await page.getByTestId("confirm-dialog").locator("p").textContent()).toBe(
      "Delete B.md? This removes the file from the folder.",
    );
    await page.getByRole("button", { name: "Cancel" }).click();
    expect(await readPrivate(page, "B.md")).toBe("# Bravo\n");
    await row(page, "B.md").getByTestId("delete-file").click();
    await page.getByTestId("confirm-delete").click();
    await row(page, "B.md").waitFor({ state: "detached" });
    expect(await readPrivate(page, "B.md")).toBeNull();
    expect(await rowPaths(page)).toEqual(["Work", "Work/Deep", "Work/plan-old.md", "Work/plan.md", "a.md"]);
    expect(pageErrors(page)).toEqual([]);
  });

  it("deleting a file with an unsaved tab warns, then closes that tab; a file gone meanwhile is reported", async () => {
    const page = await h.openApp({ initScript: PICKER_FROM_PRIVATE_FOLDER, waitFor: ".tab" });
    await fillFolder(page, { "draft.md": "draft\n", "keep.md": "keep\n" });
    await openNotesFolder(page);
    await openRow(page, "draft.md");
    await activePath(page, "draft.md");
    const tabsBefore = await page.locator(".tab").count();
    await page.keyboard.press("Control+/");
    await page.getByTestId("source-editor").fill("draft\n\nunsaved words\n");
    await page.locator(".tab[aria-selected=true] .tab-dirty").waitFor();

    await row(page, "draft.md").getByTestId("delete-file").click();
    expect(await page.getByTestId("confirm-dialog").locator("p").textContent()).toBe(
      "draft.md has unsaved edits in an open tab. Deleting the file will lose those edits.",
    );
    await page.getByTestId("confirm-delete").click();
    await row(page, "draft.md").waitFor({ state: "detached" });
    expect(await page.locator(".tab").count()).toBe(tabsBefore - 1);
    expect(await page.getByTestId("confirm-dialog").count()).toBe(0);

    // keep.md vanishes outside the app: its delete reports the browser's error and the tree catches up.
    await page.evaluate(async () => {
      const notes = await (await navigator.storage.getDirectory()).getDirectoryHandle("notes");
      await notes.removeEntry("keep.md");
    });
    await row(page, "keep.md").getByTestId("delete-file").click();
    await page.getByTestId("confirm-delete").click();
    await row(page, "keep.md").waitFor({ state: "detached" });
    expect(await toast(page)).not.toBe("");
    expect(await page.getByText("This folder has no markdown files.").count()).toBe(1);
  });

  it("a same-named file picked elsewhere is neither shown for the folder's file nor closed by its delete", async () => {
    const pickElsewhere = `${PICKER_FROM_PRIVATE_FOLDER}
      window.showOpenFilePicker = async () => {
        const top = await navigator.storage.getDirectory();
        const elsewhere = await top.getDirectoryHandle("elsewhere", { create: true });
        return [await elsewhere.getFileHandle("a.md")];
      };`;
    const page = await h.openApp({ initScript: pickElsewhere, waitFor: ".tab" });
    await fillFolder(page, { "a.md": "folder copy\n" });
    await page.evaluate(async () => {
      const top = await navigator.storage.getDirectory();
      const elsewhere = await top.getDirectoryHandle("elsewhere", { create: true });
      const stream = await (await elsewhere.getFileHandle("a.md", { create: true })).createWritable();
      await stream.write("picked copy\n");
      await stream.close();
    });
    await page.getByTestId("open-button").click();
    await activePath(page, "a.md");
    await page.keyboard.press("Control+/");
    await page.getByTestId("source-editor").fill("picked copy\n\nunsaved\n");

    const tabCount = await page.locator(".tab").count();

    await openNotesFolder(page);
    await openRow(page, "a.md");
    await page.locator(".tab").nth(tabCount).waitFor();
    expect(await page.locator(".tab").count()).toBe(tabCount + 1);
    await page.keyboard.press("Control+/");
    expect(await page.getByTestId("source-editor").inputValue()).toBe("folder copy\n");

    await row(page, "a.md").getByTestId("delete-file").click();
    await page.getByTestId("confirm-delete").click();
    await row(page, "a.md").waitFor({ state: "detached" });
    expect(await readPrivate(page, "a.md")).toBeNull();
    // Only the folder file's tab closed; the picked file's tab is active again, its text intact.
    expect(await page.locator(".tab").count()).toBe(tabCount);
    expect(await page.getByTestId("source-editor").inputValue()).toBe("picked copy\n\nunsaved\n");
    expect(await page.locator(".tab[aria-selected=true] .tab-dirty").count()).toBe(1);
    expect(
      await page.evaluate(async () => {
        const top = await navigator.storage.getDirectory();
        const file = await (await top.getDirectoryHandle("elsewhere")).getFileHandle("a.md");
        return (await file.getFile()).text();
      }),
    ).toBe("picked copy\n");
  });

  it("a name typed into a new file's input goes there, even when the opened file's editor finishes starting after the input took the focus", async () => {
    const page = await h.openApp({ initScript: PICKER_FROM_PRIVATE_FOLDER, waitFor: ".tab" });
    const body = Array.from({ length: 120 }, (_, i) => `Paragraph ${i} of the opened file.`).join("\n\n");
    await fillFolder(page, { "opened.md": `# Opened\n\n${body}\n` });
    await openNotesFolder(page);
    // A slow machine: the editor is still starting when the user reaches the pane's next button.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 20 });
    // Both clicks in one go, as a quick user makes them.
    await page.evaluate(() => {
      document.querySelector<HTMLElement>('[data-testid="file-row"][data-path="opened.md"] .file-row-main')!.click();
      document.querySelector<HTMLElement>('[data-testid="new-file"]')!.click();
    });
    await page.waitForFunction(() => (document.activeElement as HTMLElement | null)?.dataset.testid === "new-file-name");
    await page.locator(".ProseMirror h1", { hasText: "Opened" }).waitFor();
    await page.waitForTimeout(1500);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    expect(await page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.testid)).toBe("new-file-name");
    await page.keyboard.type("fresh");
    await page.keyboard.press("Enter");
    await row(page, "fresh.md").waitFor();
    expect(await readPrivate(page, "fresh.md")).toBe("");
    await openRow(page, "opened.md");
    await activePath(page, "opened.md");
    expect(await page.locator(".ProseMirror").textContent()).not.toContain("fresh");
    expect(await page.locator(".tab[aria-selected=true] .tab-dirty").count()).toBe(0);
  });

  it("a browser without a directory picker says so", async () => {
    const page = await h.openApp({ initScript: "delete window.showDirectoryPicker;", waitFor: ".tab" });
    await openPane(page);
    await page.getByTestId("open-folder-button").click();
    await page.locator(".toast", { hasText: "This browser cannot open a folder. Use the desktop app." }).waitFor();
    expect(await page.getByTestId("open-folder").count()).toBe(1);
  });

  it("keeps the pane's visibility but not the folder across a reload", async () => {
    const page = await h.openApp({ initScript: PICKER_FROM_PRIVATE_FOLDER, waitFor: ".tab" });
    await fillFolder(page, { "a.md": "a" });
    await openNotesFolder(page);
    await page.reload({ waitUntil: "load" });
    await page.getByTestId("open-folder").waitFor();
    const stored = await page.evaluate((key) => localStorage.getItem(key), WORKSPACE_KEY);
    expect(JSON.parse(stored!)).toEqual({ rootPath: null, paneOpen: true, expanded: [] });
  });
});

describe("the pane's look", () => {
  for (const theme of ["light", "dark"] as const) {
    it(`indents rows and places the name input by depth (${theme})`, async () => {
      const page = await h.openApp({
        initScript: PICKER_FROM_PRIVATE_FOLDER,
        waitFor: ".tab",
        context: { colorScheme: theme },
      });
      await fillFolder(page, {
        "Projects/Garden/beds.md": "# Beds\n",
        "Projects/Garden/Seeds/list.md": "# Seeds\n",
        "Projects/roadmap.md": "# Roadmap\n",
        "Journal/2026-12-01.md": "# Day\n",
        "inbox.md": "# Inbox\n",
        "readme.md": "# Readme\n",
      });
      await openNotesFolder(page);
      await row(page, "Projects/Garden").click();
      await openRow(page, "inbox.md");
      await activePath(page, "inbox.md");

      const indent = (path: string) =>
        row(page, path).evaluate((el) => getComputedStyle(el).paddingLeft);
      expect(await indent("Projects")).toBe("8px");
      expect(await indent("Projects/Garden")).toBe("22px");
      expect(await indent("Projects/Garden/Seeds")).toBe("36px");
      expect(await indent("Projects/Garden/beds.md")).toBe("36px");
      expect(await indent("inbox.md")).toBe("8px");

      const box = await page.getByTestId("file-pane").boundingBox();
      expect(box!.width).toBe(260);
      expect(await row(page, "Projects").evaluate((el) => el.getBoundingClientRect().height)).toBe(28);
      await page.screenshot({ path: `/tmp/folder-pane-${theme}.png` });

      // The name input inside the nested folder Garden, one level deeper than the folder.
      await row(page, "Projects/Garden").click();
      await row(page, "Projects/Garden").click();
      await page.getByTestId("new-file").click();
      const form = page.locator("form.file-create");
      expect(await form.evaluate((el) => getComputedStyle(el).paddingLeft)).toBe(`${10 + 14 * 2}px`);
      expect(
        await form.evaluate((el) => el.parentElement?.previousElementSibling?.getAttribute("data-path")),
      ).toBe("Projects/Garden");
      expect(await page.getByTestId("new-file-name").evaluate((el) => el === document.activeElement)).toBe(true);
      await page.getByTestId("new-file-name").fill("ideas");
      await page.screenshot({ path: `/tmp/folder-input-${theme}.png` });
      await page.getByTestId("new-file-name").press("Escape");

      await row(page, "readme.md").hover();
      await row(page, "readme.md").getByTestId("delete-file").click();
      await page.getByTestId("confirm-dialog").waitFor();
      await page.screenshot({ path: `/tmp/folder-delete-${theme}.png` });
      expect(pageErrors(page)).toEqual([]);
    });
  }
});

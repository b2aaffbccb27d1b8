// Page-wide shortcuts, the confirmation dialog and the drop veil in real Chromium.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startBrowser, type BrowserHarness } from "../support/browser";

let h: BrowserHarness;
beforeAll(async () => {
  h = await startBrowser({ dist: process.env.LUMORA_DIST });
});
afterEach(() => h.closePages());
afterAll(() => h.stop());

// Records, after every handler has run, whether each keydown was prevented.
const RECORD_PREVENTED = `
  window.__prevented = [];
  addEventListener("keydown", (e) => {
    if (!["Control", "Shift", "Meta", "Alt"].includes(e.key)) window.__prevented.push(e.key + ":" + e.defaultPrevented);
  });
`;
const MAC = `Object.defineProperty(Navigator.prototype, "platform", { get: () => "MacIntel" });`;

async function open(initScript = ""): Promise<Page> {
  return h.openApp({ initScript: RECORD_PREVENTED + initScript, waitFor: ".tab[aria-selected=true]" });
}
const tabCount = (page: Page) => page.locator(".tab").count();
const activeTitle = (page: Page) => page.locator(".tab[aria-selected=true] .tab-title").textContent();
const prevented = (page: Page) => page.evaluate(() => (window as unknown as { __prevented: string[] }).__prevented.splice(0));

async function makeUnsaved(page: Page, text = "draft words") {
  await page.keyboard.press("Control+/");
  await page.getByTestId("source-editor").fill(text);
}

describe("shortcuts", () => {
  it("new tab with and without Shift, Ctrl or Meta; open; mode and theme", async () => {
    const page = await open();
    await page.keyboard.press("Control+n");
    await page.keyboard.press("Control+Shift+N");
    await page.keyboard.press("Meta+n");
    expect(await tabCount(page)).toBe(4);

    await page.keyboard.press("Control+/");
    await page.getByTestId("source-editor").waitFor();
    await page.keyboard.press("Control+/");
    await page.getByTestId("rich-editor").waitFor();

    const theme = () => page.evaluate(() => document.documentElement.dataset.themePreference);
    expect(await theme()).toBe("system");
    await page.keyboard.press("Control+Shift+D");
    expect(await theme()).toBe("light");
    await page.keyboard.press("Control+d"); // not ours: left to the page
    expect(await theme()).toBe("light");
    expect(await prevented(page)).toEqual(
      expect.arrayContaining(["n:true", "N:true", "/:true", "D:true", "d:false"]),
    );
  });

  it("Ctrl+W without a tab and Ctrl+Tab with one tab are swallowed and do nothing", async () => {
    const page = await open();
    await page.keyboard.press("Control+Tab");
    expect(await tabCount(page)).toBe(1);
    await page.keyboard.press("Control+w");
    await page.getByTestId("welcome").waitFor();
    await page.keyboard.press("Control+w");
    expect(await tabCount(page)).toBe(0);
    expect(await prevented(page)).toEqual(["Tab:true", "w:true", "w:true"]);
  });

  it("Ctrl+Tab and Ctrl+Shift+Tab cycle through the tabs", async () => {
    const page = await open();
    await page.keyboard.press("Control+n");
    await page.keyboard.press("Control+n");
    const ids = await page.locator(".tab").evaluateAll((tabs) => tabs.map((t) => t.getAttribute("aria-selected")));
    expect(ids).toEqual(["false", "false", "true"]);
    await page.keyboard.press("Control+Tab");
    expect(await page.locator(".tab").first().getAttribute("aria-selected")).toBe("true");
    await page.keyboard.press("Control+Shift+Tab");
    expect(await page.locator(".tab").last().getAttribute("aria-selected")).toBe("true");
  });

  it("on a Mac Command is the modifier, Control+Tab cycles, and labels use the symbols", async () => {
    const page = await open(MAC);
    expect(await page.getByTestId("new-button").getAttribute("title")).toBe("New (\u2318N)");
    expect(await page.getByTestId("save-button").getAttribute("aria-label")).toBe("Save (\u2318S)");
    await page.keyboard.press("Control+n");
    expect(await tabCount(page)).toBe(1);
    await page.keyboard.press("Meta+n");
    expect(await tabCount(page)).toBe(2);
    await page.keyboard.press("Meta+Tab");
    expect(await page.locator(".tab").last().getAttribute("aria-selected")).toBe("true");
    await page.keyboard.press("Control+Tab");
    expect(await page.locator(".tab").first().getAttribute("aria-selected")).toBe("true");
    expect(await prevented(page)).toEqual(["n:false", "n:true", "Tab:false", "Tab:true"]);
  });
});

describe("confirmation dialog", () => {
  it("takes the focus on its cancel button, so Enter keeps the tab", async () => {
    const page = await open();
    await makeUnsaved(page);
    await page.keyboard.press("Control+w");
    await page.getByTestId("confirm-dialog").waitFor();
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Keep editing");
    expect(await page.locator("#confirm-discard-title").textContent()).toBe("Discard unsaved changes?");
    await page.keyboard.press("Enter");
    expect(await page.getByTestId("confirm-dialog").count()).toBe(0);
    expect(await tabCount(page)).toBe(1);
  });

  it("blocks other shortcuts while shown, and Escape dismisses it", async () => {
    const page = await open();
    await makeUnsaved(page);
    await page.keyboard.press("Control+w");
    await page.getByTestId("confirm-dialog").waitFor();
    await prevented(page);
    await page.keyboard.press("Control+n");
    expect(await tabCount(page)).toBe(1);
    await page.keyboard.press("Escape");
    expect(await page.getByTestId("confirm-dialog").count()).toBe(0);
    expect(await prevented(page)).toEqual(["n:false", "Escape:true"]);
    expect(await page.getByTestId("source-editor").inputValue()).toBe("draft words");
  });

  it("cancels on a press on the backdrop, never on one that starts inside the dialog", async () => {
    const page = await open();
    await makeUnsaved(page);
    await page.keyboard.press("Control+w");
    const dialog = page.getByTestId("confirm-dialog");
    const box = (await dialog.boundingBox())!;
    // Press inside, release far outside on the backdrop.
    await page.mouse.move(box.x + 20, box.y + 20);
    await page.mouse.down();
    await page.mouse.move(10, 700);
    await page.mouse.up();
    expect(await dialog.count()).toBe(1);
    await page.mouse.move(10, 700);
    await page.mouse.down();
    expect(await dialog.count()).toBe(0);
    await page.mouse.up();
    expect(await tabCount(page)).toBe(1);
  });

  it("Discard closes the unsaved tab", async () => {
    const page = await open();
    await makeUnsaved(page);
    await page.keyboard.press("Control+w");
    await page.getByTestId("confirm-discard").click();
    await page.getByTestId("welcome").waitFor();
  });
});

describe("dropping", () => {
  async function dataTransfer(page: Page, kind: "file" | "text") {
    return page.evaluateHandle((k) => {
      const dt = new DataTransfer();
      if (k === "file") dt.items.add(new File(["# Dropped\n\nsome text\n"], "dropped.md", { type: "text/markdown" }));
      else dt.setData("text/plain", "just text");
      return dt;
    }, kind);
  }
  const dropping = (page: Page) => page.locator(".app").getAttribute("data-dropping");

  it("shows the veil for files and opens them on drop", async () => {
    const page = await open();
    const dt = await dataTransfer(page, "file");
    await page.dispatchEvent(".stage", "dragover", { dataTransfer: dt });
    expect(await dropping(page)).toBe("true");
    expect(await page.locator(".dropveil").textContent()).toBe("Drop a markdown file to open it");
    expect(await page.locator(".dropveil").evaluate((el) => getComputedStyle(el).pointerEvents)).toBe("none");

    await page.evaluate(() => window.dispatchEvent(new DragEvent("dragleave", { relatedTarget: null })));
    expect(await dropping(page)).toBe("false");
    expect(await page.locator(".dropveil").count()).toBe(0);

    await page.dispatchEvent(".stage", "dragover", { dataTransfer: dt });
    await page.dispatchEvent(".stage", "drop", { dataTransfer: dt });
    await page.waitForFunction(() => document.querySelector(".pathlabel")?.textContent === "dropped.md");
    expect(await dropping(page)).toBe("false");
    expect(await activeTitle(page)).toBe("dropped");
  });

  it("shows no veil for dragged text", async () => {
    const page = await open();
    const dt = await dataTransfer(page, "text");
    await page.dispatchEvent(".stage", "dragover", { dataTransfer: dt });
    expect(await dropping(page)).toBe("false");
    expect(await page.locator(".dropveil").count()).toBe(0);
  });
});

describe("plain browser unload guard", () => {
  async function leave(page: Page) {
    const dialog = page.waitForEvent("dialog", { timeout: 2000 }).then(
      async (d) => {
        await d.dismiss();
        return d.type();
      },
      () => null,
    );
    await page
      .evaluate(() => {
        location.href = "about:blank";
      })
      .catch(() => undefined);
    return dialog;
  }

  it("asks before leaving while a tab is unsaved", async () => {
    const page = await open();
    await makeUnsaved(page);
    // Chromium only asks after the user has interacted with the page, which typing did.
    expect(await leave(page)).toBe("beforeunload");
    expect(await page.getByTestId("source-editor").inputValue()).toBe("draft words");
  });

  it("lets a page with only saved tabs go without asking", async () => {
    const page = await open();
    await page.keyboard.press("Control+/");
    await page.getByTestId("source-editor").click();
    expect(await leave(page)).toBeNull();
  });
});

// The editor store, session and document output on the built page in Chromium.
import { readFile } from "node:fs/promises";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startBrowser, type BrowserHarness } from "../support/browser";

const SESSION_KEY = "ondel.session.v1";
let h: BrowserHarness;

beforeAll(async () => {
  h = await startBrowser();
});
afterEach(() => h.closePages());
afterAll(() => h.stop());

/** Seeds local storage before the first load only, as a record left by an earlier run. */
function seedOnce(key: string, value: string) {
  return `if (!sessionStorage.getItem("seeded")) {
    sessionStorage.setItem("seeded", "1");
    localStorage.setItem(${JSON.stringify(key)}, ${JSON.stringify(value)});
  }`;
}

/** A browser without the file pickers: opening falls back on the file input, saving on a download. */
const WITHOUT_PICKERS = `for (const name of ["showOpenFilePicker", "showSaveFilePicker"]) {
  Object.defineProperty(window, name, { value: undefined, configurable: true });
}`;

const tabs = (page: Page) =>
  page.$$eval("[role=tab]", (els) =>
    els.map((el) => ({
      title: el.querySelector(".tab-title")?.textContent ?? "",
      dirty: el.querySelector(".tab-dirty") !== null,
      active: el.getAttribute("aria-selected") === "true",
    })),
  );

const storedSession = (page: Page) =>
  page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? "null"), SESSION_KEY);

/** Waits until the stored record satisfies the test (the store saves 200 ms after a change). */
async function waitForSession(page: Page, test: string) {
  await page.waitForFunction(
    ([key, body]) => {
      const text = localStorage.getItem(key);
      if (!text) return false;
      let record: unknown;
      try {
        record = JSON.parse(text);
      } catch {
        return false; // still the seeded text, not yet replaced by the store's save
      }
      return new Function("record", `return (${body});`)(record);
    },
    [SESSION_KEY, test] as const,
    { polling: 100 },
  );
}

/** Puts a long text into the source editor as a paste would, without shipping it over the wire. */
async function pasteRepeated(page: Page, unit: string, times: number, tail = "") {
  await page.locator("[data-testid=source-editor]").evaluate(
    (el, [u, n, t]) => {
      const area = el as HTMLTextAreaElement;
      const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
      setter.call(area, u.repeat(n) + t);
      area.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertFromPaste" }));
    },
    [unit, times, tail] as const,
  );
}

async function typeInSource(page: Page, text: string) {
  const source = page.locator("[data-testid=source-editor]");
  if (!(await source.isVisible())) await page.keyboard.press("Control+/");
  await source.click();
  await page.keyboard.type(text);
}

describe("first start and reload", () => {
  it("opens one clean Untitled tab and stores it", async () => {
    const page = await h.openApp();
    await page.waitForSelector("[role=tab]");
    expect(await tabs(page)).toEqual([{ title: "Untitled", dirty: false, active: true }]);
    expect(await page.title()).toBe("Untitled \u2014 Lumora");
    await waitForSession(page, "record.tabs.length === 1");
    const record = await storedSession(page);
    expect(Object.keys(record)).toEqual(["version", "theme", "activeIndex", "tabs"]);
    expect(record).toMatchObject({ version: 1, theme: "system", activeIndex: 0 });
    expect(record.tabs[0]).toMatchObject({ path: null, markdown: "", savedMarkdown: "", mode: "rich" });
    expect(h.pageErrors(page).filter((e) => !e.startsWith("http "))).toEqual([]);
  });

  it("brings unsaved text back after a reload, still unsaved", async () => {
    const page = await h.openApp();
    await page.waitForSelector("[role=tab]");
    await typeInSource(page, "# Kept notes\nsecond line");
    expect(await page.title()).toBe("Kept notes \u2022 \u2014 Lumora");
    await waitForSession(page, "record.tabs[0].markdown.endsWith('second line')");
    await page.reload();
    await page.waitForSelector("[role=tab]");
    expect(await tabs(page)).toEqual([{ title: "Kept notes", dirty: true, active: true }]);
    expect(await page.locator("[data-testid=source-editor]").inputValue()).toBe("# Kept notes\nsecond line");
    expect(await page.title()).toBe("Kept notes \u2022 \u2014 Lumora");
  });

  it.each([
    ["not JSON", "{tabs: oops"],
    ["of the wrong version", JSON.stringify({ version: "1", theme: "dark", activeIndex: 0, tabs: [] })],
    ["of a later version", JSON.stringify({ version: 2, theme: "dark", activeIndex: 0, tabs: [{ id: "x", path: null, markdown: "old", savedMarkdown: "old", mode: "rich" }] })],
  ])("starts clean from a record %s", async (_name, stored) => {
    const page = await h.openApp({ initScript: seedOnce(SESSION_KEY, stored) });
    await page.waitForSelector("[role=tab]");
    expect(await tabs(page)).toEqual([{ title: "Untitled", dirty: false, active: true }]);
    await page.waitForFunction(() => document.documentElement.dataset.themePreference === "system");
    await waitForSession(page, "record.version === 1 && record.tabs.length === 1 && record.tabs[0].markdown === ''");
  });
});

describe("saving without file pickers", () => {
  it("downloads the text under the suggested name and marks the tab saved", async () => {
    const page = await h.openApp({ initScript: WITHOUT_PICKERS });
    await page.waitForSelector("[role=tab]");
    const text = "# Shopping list\n\n- milk\n- bread \u2014 fresh\n";
    await typeInSource(page, text);
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("[data-testid=save-button]")]);
    expect(download.suggestedFilename()).toBe("shopping-list.md");
    expect(await readFile((await download.path())!, "utf8")).toBe(text);
    await page.waitForFunction(() => document.querySelector("[role=status]")?.textContent === "Saved");
    expect(await tabs(page)).toEqual([{ title: "shopping-list", dirty: false, active: true }]);
    await waitForSession(page, "record.tabs[0].path === 'shopping-list.md' && record.tabs[0].savedMarkdown === record.tabs[0].markdown && record.tabs[0].markdown.startsWith('# Shopping list')");
  });

  it("opens a picked file through the file input and warns about the rest", async () => {
    const page = await h.openApp({ initScript: WITHOUT_PICKERS });
    await page.waitForSelector("[role=tab]");
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("[data-testid=open-button]")]);
    expect(chooser.isMultiple()).toBe(true);
    await chooser.setFiles([
      { name: "Ideas.md", mimeType: "text/markdown", buffer: Buffer.from("# Ideas\n") },
      { name: "photo.png", mimeType: "image/png", buffer: Buffer.from([137, 80, 78, 71]) },
    ]);
    await page.waitForFunction(() => document.querySelectorAll("[role=tab]").length === 2);
    expect((await tabs(page))[1]).toEqual({ title: "Ideas", dirty: false, active: true });
    expect(await page.textContent("[role=status]")).toBe("Skipped 1 file that is not markdown.");
  });
});

describe("a session too large for local storage", () => {
  it("says for as long as it lasts that unsaved changes cannot be kept, and keeps the last record", async () => {
    const page = await h.openApp();
    await page.waitForSelector("[role=tab]");
    // Chromium keeps about 5 million characters per origin; each tab's text is stored twice.
    const unit = "lorem ipsum ";
    const times = 220_000; // 2.64 million characters
    const bigLength = unit.length * times;
    await page.keyboard.press("Control+/");
    await pasteRepeated(page, unit, times);
    await page.waitForFunction(
      ([key, length]) => (localStorage.getItem(key)?.length ?? 0) > length,
      [SESSION_KEY, bigLength] as const,
      { polling: 100 },
    );
    expect(await page.textContent("[role=status]")).toBe("");

    await page.click("[data-testid=new-button]");
    await page.keyboard.press("Control+/");
    await pasteRepeated(page, unit, times, "more");
    const notice = page.locator("[data-testid=not-kept]");
    await notice.waitFor();
    expect(await notice.textContent()).toBe("Unsaved changes are not kept for the next start");
    const record = await storedSession(page);
    // The last record that fitted stays: the first tab's text, without the second tab's.
    expect(record.tabs[0].markdown.length).toBe(bigLength);
    expect(record.tabs.some((t: { markdown: string }) => t.markdown.endsWith("more"))).toBe(false);

    // It stays while typing goes on, well past a toast's time, and no toast repeats it.
    await page.locator("[data-testid=source-editor]").press("End");
    await page.keyboard.type("!");
    await page.waitForTimeout(3000);
    expect(await notice.isVisible()).toBe(true);
    expect(await page.textContent("[role=status]")).toBe("");
  }, 180_000);
});

// The print dialog and its trigger in the built page, in a plain browser.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startBrowser, type BrowserHarness } from "../support/browser";
import { openDialog, RECORD_PRINT, seedSession } from "./printSupport";

let h: BrowserHarness;
beforeAll(async () => {
  h = await startBrowser();
});
afterEach(() => h.closePages());
afterAll(() => h.stop());

const DOC = "# Field notes\n\nA first paragraph of text.\n";

async function openApp(markdown = DOC, mode: "rich" | "source" = "rich"): Promise<Page> {
  const page = await h.openApp({ initScript: seedSession([{ markdown, mode }]) + RECORD_PRINT });
  await page.waitForSelector(mode === "rich" ? ".ProseMirror" : ".source-editor");
  return page;
}

const dialogs = (page: Page) => page.getByTestId("print-dialog").count();
const sheetSize = (page: Page) =>
  page.locator(".print-sheet").evaluate((sheet) => {
    const box = sheet.getBoundingClientRect();
    const area = sheet.querySelector(".print-sheet-page")!.getBoundingClientRect();
    // The page area is placed inside the sheet's 1 px border.
    return {
      width: Math.round(box.width),
      height: Math.round(box.height),
      insetLeft: +(((area.left - box.left - sheet.clientLeft) / sheet.clientWidth) * 100).toFixed(1),
      insetTop: +(((area.top - box.top - sheet.clientTop) / sheet.clientHeight) * 100).toFixed(1),
    };
  });

describe("opening", () => {
  it("opens one dialog for Mod+P pressed twice, and none while it is open", async () => {
    const page = await openApp();
    await page.keyboard.press("Control+p");
    await page.keyboard.press("Control+p");
    await page.getByTestId("print-dialog").waitFor();
    await page.waitForTimeout(150);
    expect(await dialogs(page)).toBe(1);
    await page.keyboard.press("Control+p");
    await page.waitForTimeout(150);
    expect(await dialogs(page)).toBe(1);
    expect(h.pageErrors(page).filter((e) => e.startsWith("pageerror"))).toEqual([]);
  });

  it("opens from the tool bar's Print button, which is disabled without a tab", async () => {
    const page = await openApp();
    await page.getByTestId("print-button").click();
    await page.getByTestId("print-dialog").waitFor();

    const empty = await openApp();
    await empty.locator(".tab-close").click();
    await empty.getByTestId("welcome").waitFor();
    expect(await empty.getByTestId("print-button").isDisabled()).toBe(true);
    // Mod+P without a tab is swallowed: no dialog, no browser print.
    await empty.keyboard.press("Control+p");
    await empty.waitForTimeout(150);
    expect(await dialogs(empty)).toBe(0);
    expect(await empty.evaluate(() => (window as unknown as { __printCalls: unknown[] }).__printCalls)).toEqual([]);
  });

  it("starts from the defaults at every opening", async () => {
    const page = await openApp();
    await openDialog(page);
    await page.getByTestId("print-copies").fill("5");
    await page.getByTestId("print-orientation-landscape").click();
    await page.getByTestId("print-paper").selectOption("legal");
    await page.getByTestId("print-pages-range").click();
    await page.getByTestId("print-pages").fill("2-3");
    await page.getByTestId("print-cancel").click();
    expect(await dialogs(page)).toBe(0);

    await openDialog(page);
    expect(await page.getByTestId("print-copies").inputValue()).toBe("1");
    expect(await page.locator('input[name="print-orientation"][value="portrait"]').isChecked()).toBe(true);
    expect(await page.getByTestId("print-paper").inputValue()).toBe("default");
    expect(await page.locator('input[name="print-pages"][value="all"]').isChecked()).toBe(true);
    expect(await page.getByTestId("print-pages").inputValue()).toBe("");
    expect(await page.getByTestId("print-pages").isDisabled()).toBe(true);
    expect(await page.getByTestId("print-collate").isChecked()).toBe(true);
  });
});

describe("in a plain browser", () => {
  it("offers the default printer, says the next dialog chooses, and hands over to the browser's print", async () => {
    const page = await openApp();
    await openDialog(page);
    const printer = page.getByTestId("print-printer");
    expect(await printer.locator("option").allTextContents()).toEqual(["Default printer"]);
    expect(await printer.isEnabled()).toBe(true);
    expect(await page.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("print-printer");
    expect(await page.getByTestId("print-note").textContent()).toBe(
      "Page numbers print at the bottom right. The date, title, and address are left off. The next dialog chooses the printer and copies.",
    );

    await page.getByTestId("print-paper").selectOption("a4");
    await page.getByTestId("print-orientation-landscape").click();
    await page.getByTestId("print-confirm").click();
    await page.getByTestId("print-dialog").waitFor({ state: "detached" });
    const calls = await page.evaluate(() => (window as unknown as { __printCalls: { layout: string }[] }).__printCalls);
    expect(calls).toHaveLength(1);
    // The page rule already holds the job's paper when the browser's print runs.
    expect(calls[0].layout).toContain("size: A4 landscape;");
    expect(calls[0].layout).toContain("margin: 16mm;");
  });

  it("keeps a page-range message through margin changes and drops it at the next other change", async () => {
    const page = await openApp();
    await openDialog(page);
    const error = page.getByTestId("print-error");
    await page.getByTestId("print-pages-range").click();
    await page.getByTestId("print-pages").fill("4-2");
    await page.getByTestId("print-confirm").click();
    expect(await error.textContent()).toBe("A page range has to start at the lower page.");
    expect(await error.getAttribute("role")).toBe("alert");

    await page.getByTestId("print-margin").focus();
    await page.keyboard.press("ArrowRight");
    expect(await page.locator(".print-inline strong").last().textContent()).toBe("18 mm");
    expect(await error.textContent()).toBe("A page range has to start at the lower page.");

    await page.getByTestId("print-pages").fill("2-4");
    expect(await error.count()).toBe(0);

    await page.getByTestId("print-pages").fill("");
    await page.keyboard.press("Enter");
    expect(await error.textContent()).toBe("Enter pages like 1-3, 5.");
    await page.getByTestId("print-pages-all").click();
    expect(await error.count()).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { __printCalls: unknown[] }).__printCalls)).toEqual([]);
  });

  it("leaves numbers out of bounds to the form's own check", async () => {
    const page = await openApp();
    await openDialog(page);
    await page.getByTestId("print-copies").fill("120");
    await page.getByTestId("print-confirm").click();
    expect(await page.getByTestId("print-copies").evaluate((input: HTMLInputElement) => input.validity.rangeOverflow)).toBe(
      true,
    );
    await page.getByTestId("print-copies").fill("2");
    await page.getByTestId("print-scale").fill("12");
    await page.getByTestId("print-confirm").click();
    expect(await page.getByTestId("print-scale").evaluate((input: HTMLInputElement) => input.validity.stepMismatch)).toBe(true);
    expect(await dialogs(page)).toBe(1);
    expect(await page.evaluate(() => (window as unknown as { __printCalls: unknown[] }).__printCalls)).toEqual([]);
  });
});

describe("keys", () => {
  it("closes on Escape and keeps Tab inside the dialog", async () => {
    const page = await openApp();
    await openDialog(page);
    await page.getByTestId("print-confirm").focus();
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("print-printer");
    await page.keyboard.press("Shift+Tab");
    expect(await page.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("print-confirm");
    await page.keyboard.press("Escape");
    expect(await dialogs(page)).toBe(0);
  });

  it("closes on a press on the backdrop, not on a press inside", async () => {
    const page = await openApp();
    await openDialog(page);
    await page.getByTestId("print-dialog").click({ position: { x: 30, y: 30 } });
    expect(await dialogs(page)).toBe(1);
    await page.mouse.click(10, 10);
    expect(await dialogs(page)).toBe(0);
  });
});

describe("preview", () => {
  it("redraws at once for paper, orientation and margin", async () => {
    const page = await openApp();
    await openDialog(page);
    expect(await sheetSize(page)).toMatchObject({ width: 102, height: 132 });
    await page.getByTestId("print-paper").selectOption("a4");
    expect(await sheetSize(page)).toEqual({ width: 93, height: 132, insetLeft: 7.6, insetTop: 5.4 });
    await page.getByTestId("print-orientation-landscape").click();
    expect(await sheetSize(page)).toEqual({ width: 132, height: 93, insetLeft: 5.4, insetTop: 7.6 });
    await page.getByTestId("print-paper").selectOption("legal");
    expect(await sheetSize(page)).toMatchObject({ width: 132, height: 80 });
    await page.getByTestId("print-margin").focus();
    await page.keyboard.press("End");
    expect(await sheetSize(page)).toMatchObject({ insetLeft: +((32 / 356) * 100).toFixed(1), insetTop: +((32 / 216) * 100).toFixed(1) });
    // The one margin: the status bar's slider follows, and the choice is kept for the next run.
    expect(await page.getByTestId("margin-slider").inputValue()).toBe("32");
    expect(await page.evaluate(() => localStorage.getItem("ondel.print-margin.v1"))).toBe("32");
  });
});

describe("a source tab", () => {
  it("shows the formatted document behind the dialog and returns to source on Cancel", async () => {
    const page = await openApp("# Source side\n\nPlain words.\n", "source");
    await openDialog(page);
    expect(await page.locator(".ProseMirror h1").textContent()).toBe("Source side");
    expect(await page.locator(".source-editor").count()).toBe(0);
    await page.getByTestId("print-cancel").click();
    await page.locator(".source-editor").waitFor();
    expect(await page.locator(".ProseMirror").count()).toBe(0);
  });

  it("returns after the browser's own print reports afterprint", async () => {
    const page = await openApp("# Source side\n\nPlain words.\n", "source");
    await openDialog(page);
    await page.getByTestId("print-confirm").click();
    await page.getByTestId("print-dialog").waitFor({ state: "detached" });
    expect(await page.locator(".ProseMirror").count()).toBe(1);
    await page.evaluate(() => window.dispatchEvent(new Event("afterprint")));
    await page.locator(".source-editor").waitFor();
  });
});

describe("the host's print report", () => {
  it("shows a failure as a toast and passes over a success or a report without a message", async () => {
    const page = await openApp();
    const toast = page.locator(".statusbar .toast");
    const report = (detail: unknown) =>
      page.evaluate((d) => window.dispatchEvent(new CustomEvent("ondel-print-finished", { detail: d })), detail);

    await report({ ok: true });
    await report({ ok: false });
    await report({ ok: false, message: "" });
    await report(null);
    expect(await toast.textContent()).toBe("");

    await report({ ok: false, message: "Printing did not finish." });
    expect(await toast.textContent()).toBe("Printing did not finish.");
    await page.waitForFunction(() => document.querySelector(".statusbar .toast")?.textContent === "", null, { timeout: 5000 });
    expect(h.pageErrors(page).filter((e) => e.startsWith("pageerror"))).toEqual([]);
  });
});


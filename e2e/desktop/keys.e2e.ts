// Keys a Linux desktop user expects in the real window: Ctrl+Tab and Ctrl+Shift+Tab walk the
// tabs, and undo and redo take back what was typed, also after a visit to another tab.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";

let app: DesktopApp;

beforeAll(async () => {
  app = await launchDesktop();
  await app.waitForShown();
  await app.waitFor(`return document.querySelector(".tab[aria-selected=true]") !== null`);
}, 60_000);

afterAll(async () => {
  await app?.dispose();
});

const activeTab = () =>
  app.evaluate<number>(`return [...document.querySelectorAll("[role=tab]")].findIndex((t) => t.getAttribute("aria-selected") === "true")`);

// The window's engine may take its time under load: wait up to 15 s, then report what is seen.
async function settle<T>(read: () => Promise<T>, expected: T): Promise<T> {
  const deadline = Date.now() + 15_000;
  while (Date.now() < deadline && (await read()) !== expected) await new Promise((r) => setTimeout(r, 100));
  return read();
}

const waitForActive = (index: number) => settle(activeTab, index);

const sourceText = () => app.evaluate<string>(`return document.querySelector("[data-testid=source-editor]")?.value ?? null`);

const waitForSource = (expected: string) => settle(sourceText, expected);

describe("the window's keys", () => {
  it("walks the tabs forwards with Ctrl+Tab and backwards with Ctrl+Shift+Tab", async () => {
    for (let i = 0; i < 3; i++) await app.key("ctrl+n");
    await app.waitFor(`return document.querySelectorAll("[role=tab]").length === 4`);
    expect(await waitForActive(3)).toBe(3);
    await app.key("ctrl+shift+Tab");
    expect(await waitForActive(2)).toBe(2);
    await app.key("ctrl+shift+Tab");
    expect(await waitForActive(1)).toBe(1);
    await app.key("ctrl+Tab");
    expect(await waitForActive(2)).toBe(2);
    // From the first tab, backwards wraps round to the last.
    await app.key("ctrl+Tab");
    await app.key("ctrl+Tab");
    expect(await waitForActive(0)).toBe(0);
    await app.key("ctrl+shift+Tab");
    expect(await waitForActive(3)).toBe(3);
  });

  it("undoes and redoes in the source view a word at a time, and a select-all-and-type in one step", async () => {
    await app.key("ctrl+slash");
    await app.waitFor(`return document.activeElement?.dataset.testid === "source-editor"`);
    await app.type("# Plan undoable");
    expect(await waitForSource("# Plan undoable")).toBe("# Plan undoable");
    await app.key("ctrl+z");
    expect(await waitForSource("# Plan")).toBe("# Plan");
    await app.key("ctrl+shift+z");
    expect(await waitForSource("# Plan undoable")).toBe("# Plan undoable");

    await app.key("ctrl+a");
    await app.type("oops");
    expect(await waitForSource("oops")).toBe("oops");
    await app.key("ctrl+z");
    expect(await waitForSource("# Plan undoable")).toBe("# Plan undoable");
    // The store followed the step back: the tab is named after the heading shown.
    await app.waitFor(`return document.querySelector("[role=tab][aria-selected=true]").textContent.includes("Plan undoable")`);
    await app.key("ctrl+y");
    expect(await waitForSource("oops")).toBe("oops");
  });

  it("keeps each tab's undo history across visits to other tabs, in both views", async () => {
    const formattedText = () => app.evaluate<string>(`return document.querySelector(".ProseMirror")?.textContent ?? null`);
    const away = async () => {
      const here = await activeTab();
      await app.key("ctrl+Tab");
      await app.waitFor(`return [...document.querySelectorAll("[role=tab]")].findIndex((t) => t.getAttribute("aria-selected") === "true") !== ${here}`);
      await app.key("ctrl+shift+Tab");
      expect(await waitForActive(here)).toBe(here);
    };

    await app.key("ctrl+n");
    await app.waitFor(`return document.activeElement?.classList.contains("ProseMirror")`);
    await app.type("alpha beta");
    expect(await settle(formattedText, "alpha beta")).toBe("alpha beta");
    await away();
    await app.waitFor(`return document.activeElement?.classList.contains("ProseMirror")`);
    await app.key("ctrl+z");
    expect(await settle(formattedText, "")).toBe("");
    await app.key("ctrl+shift+z");
    expect(await settle(formattedText, "alpha beta")).toBe("alpha beta");

    await app.key("ctrl+n");
    await app.key("ctrl+slash");
    await app.waitFor(`return document.activeElement?.dataset.testid === "source-editor"`);
    await app.type("one two three");
    expect(await waitForSource("one two three")).toBe("one two three");
    await away();
    await app.waitFor(`return document.activeElement?.dataset.testid === "source-editor"`);
    await app.key("ctrl+z");
    expect(await waitForSource("one two")).toBe("one two");
    await app.key("ctrl+z");
    expect(await waitForSource("one")).toBe("one");
    await app.key("ctrl+y");
    expect(await waitForSource("one two")).toBe("one two");
  });
});

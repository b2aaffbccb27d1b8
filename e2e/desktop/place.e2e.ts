// The user's place in a document in the real window: scroll position, caret and selection stay
// where they were across a theme switch, and a switch between the formatted and the source view
// keeps the scroll position in proportion and the caret in the same paragraph.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { clickMidDocument, type DesktopApp } from "../support/desktop";
import { launchWithCleanTab } from "../support/session";

const scratch = mkdtempSync(join(tmpdir(), "lumora-place-"));
const harbours = (count: number) =>
  "# Harbours\n\n" +
  Array.from({ length: count }, (_, i) => `Paragraph ${i + 1} tells of harbour number ${i + 1} and of the boats moored there.`).join("\n\n") +
  "\n";
let app: DesktopApp;

afterAll(() => rmSync(scratch, { recursive: true, force: true }));

interface Place {
  ratio: number;
  selected: string;
  paragraph: string;
}

// Where the formatted view is: the stage's scroll position as a share of its range, the selected
// text and the paragraph the caret is in.
const formattedPlace = () =>
  app.evaluate<Place | null>(`
    const stage = document.querySelector(".stage");
    const selection = getSelection();
    if (!document.querySelector(".ProseMirror")?.contains(selection.focusNode)) return null;
    const block = selection.focusNode.nodeType === 3 ? selection.focusNode.parentElement : selection.focusNode;
    return {
      ratio: stage.scrollTop / (stage.scrollHeight - stage.clientHeight),
      selected: selection.toString(),
      paragraph: block.closest("p, h1")?.textContent.slice(0, 13) ?? "",
    };`);

// The same in the source view, whose text area scrolls itself.
const sourcePlace = () =>
  app.evaluate<Place | null>(`
    const area = document.querySelector("[data-testid=source-editor]");
    if (!area || document.activeElement !== area) return null;
    const line = area.value.slice(area.value.lastIndexOf("\\n", area.selectionStart - 1) + 1).split("\\n")[0];
    return {
      ratio: area.scrollTop / (area.scrollHeight - area.clientHeight),
      selected: area.value.slice(area.selectionStart, area.selectionEnd),
      paragraph: line.slice(0, 13),
    };`);

async function settledPlace(read: () => Promise<Place | null>, until: (place: Place) => boolean): Promise<Place | null> {
  const deadline = Date.now() + 15_000;
  let place = await read();
  while (Date.now() < deadline && !(place && until(place))) {
    await new Promise((r) => setTimeout(r, 100));
    place = await read();
  }
  return place;
}

// A short document is built whole at once; a long one arrives in pieces after its first screen
// and has only the blocks near the view built.
describe.each([
  ["a short document", 90],
  ["a long document", 400],
])("the user's place in %s", (_, count) => {
  beforeAll(async () => {
    const path = join(scratch, `harbours-${count}.md`);
    writeFileSync(path, harbours(count));
    app = await launchWithCleanTab(join(scratch, `data-${count}`), path, harbours(count));
    await app.waitForShown();
    await app.waitFor(`return document.querySelectorAll(".ProseMirror > p").length >= 40`, 60_000);
  }, 120_000);

  afterAll(async () => {
    await app?.dispose();
  });

  let before: Place;

  it("stays where it was across a theme switch: scroll position, caret and selection", async () => {
    await clickMidDocument(app);
    await app.key("shift+End");
    before = (await settledPlace(formattedPlace, (p) => p.selected.length > 20))!;
    expect(before.ratio).toBeGreaterThan(0.2);

    await app.key("ctrl+shift+d");
    await app.waitFor(`return document.documentElement.dataset.theme === "dark"`);
    const after = await settledPlace(formattedPlace, (p) => p.selected === before.selected && Math.abs(p.ratio - before.ratio) < 0.01);
    expect(after?.selected).toBe(before.selected);
    expect(after?.paragraph).toBe(before.paragraph);
    expect(Math.abs(after!.ratio - before.ratio)).toBeLessThan(0.01);
  });

  it("keeps the scroll position in proportion and the caret in its paragraph across a view switch", async () => {
    await app.key("ctrl+slash");
    const source = await settledPlace(sourcePlace, (p) => p.paragraph === before.paragraph);
    expect(source?.paragraph).toBe(before.paragraph);
    expect(Math.abs(source!.ratio - before.ratio)).toBeLessThan(0.05);

    await app.key("ctrl+slash");
    const back = await settledPlace(formattedPlace, (p) => p.paragraph === before.paragraph);
    expect(back?.paragraph).toBe(before.paragraph);
    expect(Math.abs(back!.ratio - before.ratio)).toBeLessThan(0.05);
  });
});

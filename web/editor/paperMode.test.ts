import { afterEach, describe, expect, it } from "vitest";
import { DIAGRAM_PAPER_EVENT, enterDiagramPaperMode, pendingDiagramRenders } from "./diagram";

const root = document.documentElement;

afterEach(() => {
  root.removeAttribute("data-theme");
  root.removeAttribute("data-diagram-paper");
  pendingDiagramRenders.clear();
});

function countPaperEvents() {
  const seen: string[] = [];
  const listener = () => seen.push(root.getAttribute("data-diagram-paper") ?? "off");
  window.addEventListener(DIAGRAM_PAPER_EVENT, listener);
  return { seen, stop: () => window.removeEventListener(DIAGRAM_PAPER_EVENT, listener) };
}

describe("diagram paper mode", () => {
  it("does nothing in the light theme", async () => {
    root.setAttribute("data-theme", "light");
    const events = countPaperEvents();
    const undo = await enterDiagramPaperMode();
    undo();
    events.stop();
    expect(events.seen).toEqual([]);
    expect(root.hasAttribute("data-diagram-paper")).toBe(false);
  });

  it("redraws in light colours, waits for the drawings, and undoes once on afterprint", async () => {
    root.setAttribute("data-theme", "dark");
    let finish!: () => void;
    const events = countPaperEvents();
    // A drawing started by the paper-mode event is still running when the event returns.
    window.addEventListener(
      DIAGRAM_PAPER_EVENT,
      () => pendingDiagramRenders.add(new Promise<void>((r) => (finish = r))),
      { once: true },
    );
    let resolved = false;
    const entered = enterDiagramPaperMode().then((undo) => {
      resolved = true;
      return undo;
    });
    await Promise.resolve();
    await Promise.resolve();
    expect(resolved).toBe(false);
    expect(root.getAttribute("data-diagram-paper")).toBe("true");
    finish();
    const undo = await entered;
    window.dispatchEvent(new Event("afterprint"));
    undo();
    window.dispatchEvent(new Event("afterprint"));
    events.stop();
    expect(events.seen).toEqual(["true", "off"]);
    expect(root.hasAttribute("data-diagram-paper")).toBe(false);
  });
});

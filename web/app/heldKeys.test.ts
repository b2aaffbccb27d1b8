import { afterEach, describe, expect, it, vi } from "vitest";
import { releaseHeldKeys, stageTakesKeys } from "./heldKeys";

// The stage with one document frame per tab id, as the shell draws it.
function stage(): HTMLElement {
  document.body.innerHTML = `<input id="pane-name"><main class="stage"></main>`;
  return document.querySelector(".stage")!;
}

function showDocument(id: string): HTMLTextAreaElement {
  const frame = document.createElement("div");
  frame.dataset.tabId = id;
  const area = document.createElement("textarea");
  frame.append(area);
  document.querySelector(".stage")!.replaceChildren(frame);
  return area;
}

const press = (key: string, ctrlKey = false) => new KeyboardEvent("keydown", { key, ctrlKey });

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = "";
});

describe("keys held until the stored tabs are back", () => {
  it("go out in order, each once the document it goes to is shown, the new tab's keys into the new tab", async () => {
    vi.useFakeTimers();
    stage();
    // The engine's own insertion, which the test environment lacks: into the focused text area.
    document.execCommand = ((command: string, _ui?: boolean, text?: string) => {
      const area = document.activeElement as HTMLTextAreaElement;
      if (command === "insertText") area.value += text;
      return true;
    }) as typeof document.execCommand;
    let activeId = "stored";
    const stored = showDocument("stored");
    let fresh: HTMLTextAreaElement | null = null;
    // The shortcut listener: Ctrl+N makes a tab whose document shows a while later.
    window.addEventListener("keydown", function shortcut(event) {
      if (!(event.ctrlKey && event.key === "n")) return;
      event.preventDefault();
      activeId = "fresh";
      setTimeout(() => (fresh = showDocument("fresh")), 200);
      window.removeEventListener("keydown", shortcut, true);
    }, true);
    const given: string[] = [];
    document.addEventListener("keydown", (event) => given.push(event.key));
    const stopped = vi.fn();
    const hold = { keys: [press("Control"), press("n", true), press("a"), press("Shift"), press("B"), press("\n")], stop: stopped };
    window.__lumoraHeldKeys = hold;

    releaseHeldKeys(() => stageTakesKeys(activeId, false));
    await vi.advanceTimersByTimeAsync(100);
    expect(stopped).not.toHaveBeenCalled();
    // Typed while the new tab's document is still to come: it queues behind the held ones.
    hold.keys.push(press("c"));
    await vi.advanceTimersByTimeAsync(500);
    expect(fresh!.value).toBe("aB\nc");
    // Editors act on Enter by name: a line feed the engine named by its character is given as Enter.
    expect(given).toEqual(["n", "a", "B", "Enter", "c"]);
    expect(stored.value).toBe("");
    expect(stopped).toHaveBeenCalledOnce();
  });

  it("a text field outside the stage keeps the keys; a failed editor or no tab holds none back", () => {
    stage();
    expect(stageTakesKeys("missing", false)).toBe(false);
    expect(stageTakesKeys(null, false)).toBe(true);
    expect(stageTakesKeys("missing", true)).toBe(true);
    (document.getElementById("pane-name") as HTMLInputElement).focus();
    expect(stageTakesKeys("missing", false)).toBe(true);
    document.querySelector(".stage")!.innerHTML = `<div class="editor-frame"><div class="editor-error"></div></div>`;
    (document.activeElement as HTMLElement).blur();
    expect(stageTakesKeys("missing", false)).toBe(true);
  });
});

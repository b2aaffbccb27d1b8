// Keys typed before the stored tabs are back. Until then no document is shown: a key taken by
// whatever was on screen landed in a tab the restore then replaced, and what followed went into
// the restored one. The page's first script holds every key from the window's first moment
// (index.html); once the tabs are back they are given out in order, each once the document it
// goes to is shown and can take it, a held Ctrl+N's new tab included. Keys typed meanwhile queue
// behind them, so none overtakes another.

export interface KeyHold {
  /** Trusted key presses held so far, oldest first. */
  keys: KeyboardEvent[];
  /** Ends the holding: keys reach the page directly again. */
  stop(): void;
}

declare global {
  interface Window {
    __lumoraHeldKeys?: KeyHold;
  }
}

const MODIFIERS = new Set(["Shift", "Control", "Alt", "Meta", "AltGraph", "CapsLock", "Fn", "Super", "Hyper", "OS"]);

function isTextField(element: Element | null): boolean {
  return element instanceof HTMLTextAreaElement || element instanceof HTMLInputElement || (element instanceof HTMLElement && element.isContentEditable);
}

/**
 * Whether the shown document can take the next key: its editor is in place (given the focus
 * here when nothing else has it), or nothing is there to wait for (no tab, a question, a failed
 * editor). A text field outside the stage that has the focus takes the keys itself.
 */
export function stageTakesKeys(activeId: string | null, asking: boolean, doc: Document = document): boolean {
  if (asking || activeId === null || doc.querySelector(".stage .editor-error")) return true;
  const focused = doc.activeElement;
  if (isTextField(focused) && !focused!.closest(".stage")) return true;
  const frame = Array.from(doc.querySelectorAll<HTMLElement>(".stage [data-tab-id]")).find((el) => el.dataset.tabId === activeId);
  const editor = frame?.querySelector<HTMLElement>("textarea, [contenteditable=true]");
  if (!frame || !editor) return false;
  if (!frame.contains(focused)) editor.focus();
  return frame.contains(doc.activeElement);
}

// What the engine does for a key no handler took; the key itself cannot be sent again as the
// user's, so its effect is made by the editing commands the engine offers.
function defaultAction(key: string, target: Element, shift: boolean, doc: Document): void {
  const area = target instanceof HTMLTextAreaElement;
  if (Array.from(key).length === 1) {
    doc.execCommand("insertText", false, key);
  } else if (key === "Enter") {
    if (area) doc.execCommand("insertText", false, "\n");
    else doc.execCommand("insertParagraph");
  } else if (key === "Backspace") {
    doc.execCommand("delete");
  } else if (key === "Delete") {
    doc.execCommand("forwardDelete");
  } else if (key.startsWith("Arrow") || key === "Home" || key === "End") {
    const direction = key === "ArrowLeft" || key === "ArrowUp" || key === "Home" ? "backward" : "forward";
    const granularity = key === "Home" || key === "End" ? "lineboundary" : key === "ArrowUp" || key === "ArrowDown" ? "line" : "character";
    doc.getSelection()?.modify(shift ? "extend" : "move", direction, granularity);
  }
}

/** Gives a held key to the focused element as if typed there now. */
function give(held: KeyboardEvent, doc: Document): void {
  const target = doc.activeElement ?? doc.body;
  const { code, location, ctrlKey, shiftKey, altKey, metaKey } = held;
  // The engine names a line feed typed as a character by itself; editors know it as Enter.
  const key = held.key === "\n" || held.key === "\r" ? "Enter" : held.key;
  const copy = new KeyboardEvent("keydown", { key, code, location, ctrlKey, shiftKey, altKey, metaKey, bubbles: true, cancelable: true, composed: true });
  // A shortcut or an editor's own key handling acted on it.
  if (!target.dispatchEvent(copy)) return;
  if (ctrlKey || metaKey || altKey) return;
  defaultAction(key, target, shiftKey, doc);
}

/**
 * Gives out the held keys once the stored tabs are back, each when `ready` says the document it
 * goes to can take it; then ends the holding. No deadline: on a busy machine the document comes
 * later, and its keys with it.
 */
export function releaseHeldKeys(ready: () => boolean, win: Window = window): void {
  const hold = win.__lumoraHeldKeys;
  if (!hold) return;
  win.__lumoraHeldKeys = undefined;
  const next = () => {
    while (hold.keys.length > 0 && MODIFIERS.has(hold.keys[0].key)) hold.keys.shift();
    if (hold.keys.length === 0) {
      hold.stop();
      return;
    }
    if (!ready()) {
      setTimeout(next, 16);
      return;
    }
    give(hold.keys.shift()!, win.document);
    // The next key after this one's effects (a render, an editor's creation) have begun.
    setTimeout(next, 0);
  };
  next();
}

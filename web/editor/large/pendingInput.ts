// Typing the page has seen that the editor has not read yet, read through the view library's
// internals (it offers no public way).
import type { EditorView } from "@milkdown/kit/prose/view";

export interface ViewInternals {
  composing: boolean;
  domObserver?: { flush(): void };
}

/** Puts typing that the page has seen but the editor has not yet read into the editor's state. */
export function flushPendingInput(view: EditorView): void {
  (view as unknown as ViewInternals).domObserver?.flush();
}

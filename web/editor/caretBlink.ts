// The editors' carets blink as the desktop's own carets do: at the desktop's rate, lit
// for two thirds of each cycle, only while the editor has the focus of a focused window, and for
// a while after the last move only, then it stays lit. The kit's caret blinked by an endless CSS
// animation instead, which kept the engine drawing frames for as long as the window was open.
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";
import { CARET_BLINK_EVENT, desktopCaretBlink, type CaretBlinkSettings } from "../shell";

export type { CaretBlinkSettings };

/** GTK's own defaults, for a page with no desktop to ask. */
export const DEFAULT_CARET_BLINK: CaretBlinkSettings = { blink: true, cycleMs: 1200, timeoutMs: 10_000 };

/** The attribute that hides the caret during the dark part of a blink. */
export const CARET_OFF_ATTRIBUTE = "data-blink-off";

export interface BlinkClock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const realClock: BlinkClock = {
  now: () => performance.now(),
  setTimeout: (run, ms) => window.setTimeout(run, ms),
  clearTimeout: (handle) => window.clearTimeout(handle as number),
};

/**
 * Blinks whatever `caret()` answers. `restart()` after every move of the caret and every change
 * of focus or settings: the caret is lit at once and blinks again while `active()` holds.
 */
export class CaretBlinker {
  private timer: unknown = null;
  private lit = true;
  private since = 0;

  constructor(
    private readonly caret: () => Element | null,
    private readonly settings: () => CaretBlinkSettings,
    private readonly active: () => boolean,
    private readonly clock: BlinkClock = realClock,
  ) {}

  get blinking(): boolean {
    return this.timer !== null;
  }

  restart(): void {
    this.stop();
    const { blink, cycleMs } = this.settings();
    if (!blink || !this.active()) return;
    this.since = this.clock.now();
    this.schedule((cycleMs * 2) / 3);
  }

  /** Stops blinking, the caret lit. */
  stop(): void {
    if (this.timer !== null) this.clock.clearTimeout(this.timer);
    this.timer = null;
    this.show(true);
  }

  private schedule(ms: number): void {
    this.timer = this.clock.setTimeout(() => this.tick(), ms);
  }

  private tick(): void {
    this.timer = null;
    const { blink, cycleMs, timeoutMs } = this.settings();
    if (!blink || !this.active()) return this.stop();
    if (!this.lit) {
      this.show(true);
      this.schedule((cycleMs * 2) / 3);
    } else if (timeoutMs === null || this.clock.now() - this.since < timeoutMs) {
      this.show(false);
      this.schedule(cycleMs / 3);
    }
  }

  private show(lit: boolean): void {
    this.lit = lit;
    this.caret()?.toggleAttribute(CARET_OFF_ATTRIBUTE, !lit);
  }
}

/** The desktop's blink settings, or GTK's defaults in a plain browser. */
export function caretBlinkSettings(): CaretBlinkSettings {
  return desktopCaretBlink() ?? DEFAULT_CARET_BLINK;
}

/**
 * Blinks a text field's own caret by the desktop's settings, where the host holds the engine's
 * blinking (the desktop); elsewhere the engine blinks it. Returns the function that stops it.
 */
export function blinkTextCaret(field: HTMLTextAreaElement | HTMLInputElement): () => void {
  if (!desktopCaretBlink()) return () => undefined;
  const doc = field.ownerDocument;
  const win = doc.defaultView ?? window;
  const blinker = new CaretBlinker(() => field, caretBlinkSettings, () => doc.activeElement === field && doc.hasFocus());
  const restart = () => blinker.restart();
  const refresh = () => win.setTimeout(restart, 0);
  const fieldEvents = ["focus", "input", "keydown", "mousedown", "select"] as const;
  for (const name of fieldEvents) field.addEventListener(name, restart);
  field.addEventListener("blur", refresh);
  doc.addEventListener("selectionchange", restart);
  win.addEventListener("focus", restart);
  win.addEventListener("blur", refresh);
  win.addEventListener(CARET_BLINK_EVENT, restart);
  blinker.restart();
  return () => {
    blinker.stop();
    for (const name of fieldEvents) field.removeEventListener(name, restart);
    field.removeEventListener("blur", refresh);
    doc.removeEventListener("selectionchange", restart);
    win.removeEventListener("focus", restart);
    win.removeEventListener("blur", refresh);
    win.removeEventListener(CARET_BLINK_EVENT, restart);
  };
}

const key = new PluginKey("caret-blink");

function blinkPlugin(): Plugin {
  return new Plugin({
    key,
    view(view: EditorView) {
      const doc = view.dom.ownerDocument;
      const win = doc.defaultView ?? window;
      const blinker = new CaretBlinker(
        () => view.dom.querySelector(".prosemirror-virtual-cursor"),
        caretBlinkSettings,
        () => view.hasFocus() && doc.hasFocus(),
      );
      // A blur may arrive before the focus has left; decide once it has.
      const refresh = () => win.setTimeout(() => blinker.restart(), 0);
      const restart = () => blinker.restart();
      view.dom.addEventListener("focus", restart);
      view.dom.addEventListener("blur", refresh);
      win.addEventListener("focus", restart);
      win.addEventListener("blur", refresh);
      win.addEventListener(CARET_BLINK_EVENT, restart);
      blinker.restart();
      return {
        update(next, previous) {
          if (next.state.doc === previous.doc && next.state.selection.eq(previous.selection)) return;
          blinker.restart();
        },
        destroy() {
          blinker.stop();
          view.dom.removeEventListener("focus", restart);
          view.dom.removeEventListener("blur", refresh);
          win.removeEventListener("focus", restart);
          win.removeEventListener("blur", refresh);
          win.removeEventListener(CARET_BLINK_EVENT, restart);
        },
      };
    },
  });
}

export const caretBlink = $prose(() => blinkPlugin());

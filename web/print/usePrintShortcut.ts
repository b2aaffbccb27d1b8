import { useCallback, useEffect, useRef } from "react";
import { primaryModifierPressed } from "../app/platform";

/** What the shell hands the print trigger. */
export interface PrintControls {
  /** Marks the dialog as held: opening or open. */
  hold: () => void;
  /** Shows the dialog. */
  open: () => void;
  /** Whether the dialog is held. */
  isOpen: () => boolean;
}

export type PrintTabMode = "rich" | "source" | null | undefined;

/** How long a trigger waits for the formatted editing surface before opening anyway. */
export const EDITOR_WAIT_MS = 4000;

export interface PrintShortcutPlatform {
  mac?: boolean;
  /** A monotonic clock in milliseconds. */
  now?: () => number;
}

/**
 * The print trigger: Mod+P and the tool bar's Print button run the returned
 * `openPrint`. A source tab is shown as formatted text for the print and goes
 * back to source at the next `afterprint`.
 */
export function usePrintShortcut(
  mode: PrintTabMode,
  hasActive: boolean,
  toggleMode: () => void,
  controls: PrintControls,
  platform: PrintShortcutPlatform = {},
): () => void {
  const waiting = useRef(false);
  const switched = useRef(false);
  // A trigger and an afterprint always act on what the latest render gave.
  const latest = useRef({ mode, hasActive, toggleMode, controls });
  latest.current = { mode, hasActive, toggleMode, controls };
  const mac = platform.mac;
  const now = platform.now ?? (() => performance.now());
  const nowRef = useRef(now);
  nowRef.current = now;

  const openPrint = useCallback(() => {
    const { hasActive: active, mode: activeMode, controls: current } = latest.current;
    if (!active || waiting.current || current.isOpen()) return;
    waiting.current = true;
    current.hold();
    if (activeMode === "source") {
      switched.current = true;
      latest.current.toggleMode();
    }
    const started = nowRef.current();
    const look = () => {
      const surface = document.querySelector(".ProseMirror");
      if (!surface && nowRef.current() - started < EDITOR_WAIT_MS) {
        requestAnimationFrame(look);
        return;
      }
      waiting.current = false;
      requestAnimationFrame(() => latest.current.controls.open());
    };
    requestAnimationFrame(look);
  }, []);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const modifier = mac === undefined ? primaryModifierPressed(event) : primaryModifierPressed(event, mac);
      if (!modifier || event.shiftKey || event.altKey || (event.key ?? "").toLowerCase() !== "p") return;
      event.preventDefault();
      event.stopPropagation();
      openPrint();
    };
    // Looked at once every listener has heard the event and what they started has run: the
    // dialog may close on the same afterprint, while one that stays open (a failure shown in
    // it) keeps the formatted view.
    const onAfterPrint = () => {
      setTimeout(() => {
        if (!switched.current || latest.current.controls.isOpen()) return;
        switched.current = false;
        latest.current.toggleMode();
      }, 0);
    };
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("afterprint", onAfterPrint);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("afterprint", onAfterPrint);
    };
  }, [mac, openPrint]);

  return openPrint;
}

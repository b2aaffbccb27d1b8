// The toast's display time and the store's own toast texts.
import { useEffect } from "react";

export const TOAST_MS = 2_400;

export const SAVED_TOAST = "Saved";


/**
 * Clears a shown toast 2,400 ms after it appeared. A new text restarts the time; the same text
 * again is no change of state, so it does not lengthen the display.
 */
export function useToastExpiry(toast: string | null, clear: () => void): void {
  useEffect(() => {
    if (toast === null) return;
    const timer = setTimeout(clear, TOAST_MS);
    return () => clearTimeout(timer);
  }, [toast, clear]);
}

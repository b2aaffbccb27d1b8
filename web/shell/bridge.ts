// The page's view of the desktop shell's injected globals. Nothing else in the page reads them.

export type Unlisten = () => void;

export interface ShellBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  metadata?: {
    currentWindow?: { label?: string };
    currentWebview?: { label?: string };
  };
}

/** The desktop's caret blinking; `timeoutMs` null blinks for ever. */
export interface CaretBlinkSettings {
  blink: boolean;
  cycleMs: number;
  timeoutMs: number | null;
}

declare global {
  interface Window {
    __LUMORA_DESKTOP__?: boolean;
    __LUMORA_BRIDGE__?: ShellBridge;
    /** Set by the host before the page runs, and again (with CARET_BLINK_EVENT) when it changes. */
    __LUMORA_CARET_BLINK__?: unknown;
  }
}

/** Fired on the window when the host's caret blink settings change. */
export const CARET_BLINK_EVENT = "lumora:caret-blink";

/** The host's caret blink settings, or null outside the desktop or when they make no sense. */
export function desktopCaretBlink(): CaretBlinkSettings | null {
  if (typeof window === "undefined") return null;
  const s = window.__LUMORA_CARET_BLINK__ as Partial<CaretBlinkSettings> | undefined;
  if (!s || typeof s !== "object" || typeof s.blink !== "boolean") return null;
  const cycleMs = Number(s.cycleMs);
  const timeoutMs = s.timeoutMs === null ? null : Number(s.timeoutMs);
  if (!(cycleMs > 0) || (timeoutMs !== null && !(timeoutMs >= 0))) return null;
  return { blink: s.blink, cycleMs, timeoutMs };
}

export function bridge(): ShellBridge | null {
  if (typeof window === "undefined") return null;
  const b = window.__LUMORA_BRIDGE__;
  return b && typeof b.invoke === "function" ? b : null;
}

export function requireBridge(): ShellBridge {
  const b = bridge();
  if (!b) throw new Error("The desktop shell is not available.");
  return b;
}

export function windowLabel(): string {
  return bridge()?.metadata?.currentWindow?.label || "main";
}

export function webviewLabel(): string {
  return bridge()?.metadata?.currentWebview?.label || windowLabel();
}

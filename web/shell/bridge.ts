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

declare global {
  interface Window {
    __LUMORA_DESKTOP__?: boolean;
    __LUMORA_BRIDGE__?: ShellBridge;
  }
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

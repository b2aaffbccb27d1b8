// The page's side of the desktop shell. The rest of the page talks to the host only through here;
// the window, web view, dialog and opener interfaces are separate chunks loaded on first use.
import { bridge, windowLabel } from "./bridge";

export { CARET_BLINK_EVENT, desktopCaretBlink } from "./bridge";
export type { CaretBlinkSettings, Unlisten } from "./bridge";
export type { CloseRequestedEvent, CloseRequestedHandler } from "./window";
export type { DragDropEvent } from "./webview";
export type { DialogFilter, OpenDialogOptions, SaveDialogOptions, MessageDialogOptions } from "./dialog";

/** Whether the page runs inside the desktop shell; read at each call. */
export function isDesktop(): boolean {
  return typeof window !== "undefined" && window.__LUMORA_DESKTOP__ === true;
}

/**
 * Calls a host command. Resolves with its JSON answer; rejects with the host's own message string
 * (not an Error), which the page shows unchanged.
 */
export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject(new Error("The desktop shell is not available."));
  try {
    return b.invoke(name, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/**
 * Sets the window's title. Here rather than in the window's chunk: the first title goes out in
 * the task of the first render, while an import, even of a chunk already in, answers only after
 * the editor's creation under way has given the thread back.
 */
export function setWindowTitle(title: string): Promise<void> {
  return invoke("plugin:window|set_title", { label: windowLabel(), value: title }).then(() => undefined);
}

export type WindowApi = typeof import("./window");
export type WebviewApi = typeof import("./webview");
export type DialogApi = typeof import("./dialog");
export type OpenerApi = typeof import("./opener");

export const loadWindow = (): Promise<WindowApi> => import("./window");
export const loadWebview = (): Promise<WebviewApi> => import("./webview");
export const loadDialog = (): Promise<DialogApi> => import("./dialog");
export const loadOpener = (): Promise<OpenerApi> => import("./opener");

/** Opens a web address in the system browser (desktop) or a new browser tab. */
export async function openUrl(url: string): Promise<void> {
  if (!isDesktop()) {
    window.open(url, "_blank", "noopener,noreferrer");
    return;
  }
  await (await loadOpener()).openUrl(url);
}


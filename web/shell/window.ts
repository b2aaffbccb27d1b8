// The window operations the page uses, loaded on first use.
import { requireBridge, windowLabel, type Unlisten } from "./bridge";

export interface CloseRequestedEvent {
  preventDefault(): void;
  readonly defaultPrevented: boolean;
}

export type CloseRequestedHandler = (event: CloseRequestedEvent) => void | Promise<void>;

export async function destroy(): Promise<void> {
  await requireBridge().invoke("plugin:window|destroy", { label: windowLabel() });
}

/**
 * Runs the handler on every close request of the window; afterwards the window is destroyed
 * unless the handler prevented it. The host holds the close only while a listener exists.
 */
export async function onCloseRequested(handler: CloseRequestedHandler): Promise<Unlisten> {
  return requireBridge().listen("close-requested", () => {
    void handleCloseRequest(handler);
  });
}

async function handleCloseRequest(handler: CloseRequestedHandler): Promise<void> {
  let prevented = false;
  const event: CloseRequestedEvent = {
    preventDefault() {
      prevented = true;
    },
    get defaultPrevented() {
      return prevented;
    },
  };
  try {
    await handler(event);
  } catch (error) {
    // A handler that broke may not have saved what it meant to save: keep the window.
    console.error(error);
    return;
  }
  if (!prevented) await destroy().catch(() => undefined);
}

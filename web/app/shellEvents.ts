// The page-wide window handling of the shell: the desktop close request, the plain browser's
// unload guard, and files dropped onto the window in either setting.
import { isDesktop, loadWebview, loadWindow, type Unlisten } from "../shell";
import { readDroppedItems, readDroppedPaths, type OpenResult } from "../documents/documentIO";
import { errorMessage } from "../documents/errors";
import { isDirty } from "./store/editorReducer";
import type { EditorApi } from "./store/EditorProvider";

type Latest = () => EditorApi;

// A subscription that may complete after its owner has gone must still be removed.
function subscription(start: () => Promise<Unlisten>): () => void {
  let gone = false;
  let unlisten: Unlisten | null = null;
  start().then(
    (fn) => {
      if (gone) fn();
      else unlisten = fn;
    },
    () => undefined, // a failed subscription is not reported
  );
  return () => {
    gone = true;
    unlisten?.();
    unlisten = null;
  };
}

function openDropped(editor: Latest, read: Promise<OpenResult>): void {
  read.then(
    (result) => editor().openIncoming(result),
    (error) => editor().notify(errorMessage(error)),
  );
}

export function installCloseRequest(editor: Latest): () => void {
  return subscription(async () =>
    (await loadWindow()).onCloseRequested((event) => {
      const api = editor();
      api.saveSessionNow();
      if (api.quitAllowed()) return;
      if (api.requestQuit()) event.preventDefault();
    }),
  );
}

export function installUnloadGuard(editor: Latest, win: Window = window): () => void {
  const onBeforeUnload = (event: BeforeUnloadEvent) => {
    const api = editor();
    api.saveSessionNow();
    if (api.state.tabs.some(isDirty)) {
      event.preventDefault();
      event.returnValue = "";
    }
  };
  win.addEventListener("beforeunload", onBeforeUnload);
  return () => win.removeEventListener("beforeunload", onBeforeUnload);
}

export function installDesktopDrop(editor: Latest): () => void {
  return subscription(async () =>
    (await loadWebview()).onDragDropEvent((event) => {
      switch (event.type) {
        case "enter":
        case "over":
          editor().setDropping(true);
          return;
        case "leave":
          editor().setDropping(false);
          return;
        case "drop":
          editor().setDropping(false);
          openDropped(editor, readDroppedPaths(event.paths));
      }
    }),
  );
}

const carriesFiles = (event: DragEvent) => Array.from(event.dataTransfer?.types ?? []).includes("Files");

export function installBrowserDrop(editor: Latest, win: Window = window): () => void {
  const onDragOver = (event: DragEvent) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    editor().setDropping(true);
  };
  const onDragLeave = (event: DragEvent) => {
    if (event.relatedTarget === null) editor().setDropping(false);
  };
  const onDrop = (event: DragEvent) => {
    // Text dragged within an editor is the editor's own business; only files are ours.
    if (!event.dataTransfer || !carriesFiles(event)) {
      editor().setDropping(false);
      return;
    }
    event.preventDefault();
    editor().setDropping(false);
    openDropped(editor, readDroppedItems(event.dataTransfer));
  };
  win.addEventListener("dragover", onDragOver);
  win.addEventListener("dragleave", onDragLeave);
  win.addEventListener("drop", onDrop);
  return () => {
    win.removeEventListener("dragover", onDragOver);
    win.removeEventListener("dragleave", onDragLeave);
    win.removeEventListener("drop", onDrop);
  };
}

// Everything above for the setting the page runs in, removed together.
export function installWindowHandling(editor: Latest): () => void {
  const removers = isDesktop()
    ? [installCloseRequest(editor), installDesktopDrop(editor)]
    : [installUnloadGuard(editor), installBrowserDrop(editor)];
  return () => removers.forEach((remove) => remove());
}

// The pieces that keep large documents as quick to open and edit as small ones.
import type { Crepe } from "@milkdown/crepe";
import { editorViewCtx, type Editor } from "@milkdown/kit/core";
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import { $prose } from "@milkdown/kit/utils";
import "./large.css";
import { blockWindow } from "./blockWindow";
import { deferredViews } from "./deferredViews";
import { markOffscreenBlocks, skipsOffscreenBlocks } from "./offscreen";
import { loadingEnd } from "./loader";
import type { Newline } from "../blankLines";
import { documentText } from "../writeBack";
import { blockCaches, blockSerializer } from "./serializer";
import { useStructurePasses } from "./structure";

export { blockCaches } from "./serializer";
export { DocumentLoader, isLoadingStep, readPendingInput } from "./loader";
export { planLoading, withRest, type LoadPlan } from "./loadPlan";

// The kit's block handle sets this attribute on the first key press; a style rule of the kit
// that depends on it then restyles every element of the document at once (seconds in a long
// one). Set while the editor still holds only its first screen, it costs nothing.
const draggingPreset = $prose(
  () =>
    new Plugin({
      key: new PluginKey("lumora-dragging-preset"),
      view: (view) => {
        if (view.dom.dataset.dragging === undefined) view.dom.dataset.dragging = "false";
        return {};
      },
    }),
);

/**
 * The document text of the editor's content: converted block by block where the block cache can
 * (LF documents), otherwise from the whole serialisation. Null when the kit cannot serialise.
 */
export function writtenText(crepe: Crepe, newline: Newline): string | null {
  try {
    if (newline === "\n") {
      const text = crepe.editor.action((ctx) => blockCaches.get(ctx)?.documentText(ctx.get(editorViewCtx).state.doc) ?? null);
      if (text !== null) return text;
    }
    const text = crepe.getMarkdown();
    return typeof text === "string" ? documentText(text, newline) : null;
  } catch {
    return null;
  }
}

/** Adds the large-document pieces to an editor that has not been created yet. */
export function useLargeDocuments(editor: Editor): void {
  markOffscreenBlocks();
  useStructurePasses(editor);
  editor.use([blockSerializer, loadingEnd, draggingPreset]);
  if (typeof navigator !== "undefined" && skipsOffscreenBlocks(navigator.userAgent)) editor.use([blockWindow, deferredViews]);
}

// Math, diagrams and code blocks are drawn after their renderers (the code blocks' editor) have
// arrived, which may be a moment after the document shows. What goes to paper waits for them.
import { codeBlockEditorPending, codeBlocksDrawn } from "./codeBlocks";
import { pendingDiagramRenders } from "./diagram";
import { mathRendered, mathRendererPending } from "./mathRenderer";

/** Null when every formula, diagram and code block asked for so far is drawn; else when they
 *  will be (or could not be). */
export function drawingsSettled(): Promise<void> | null {
  if (!mathRendererPending() && !codeBlockEditorPending() && pendingDiagramRenders.size === 0) return null;
  return Promise.allSettled([mathRendered(), codeBlocksDrawn(), ...pendingDiagramRenders]).then(() => undefined);
}

// Math and diagrams are drawn after their renderers have arrived, which may be a moment after
// the document shows. What goes to paper waits for them.
import { pendingDiagramRenders } from "./diagram";
import { mathRendered, mathRendererPending } from "./mathRenderer";

/** Null when every formula and diagram asked for so far is drawn; else when they will be (or
 *  could not be). */
export function drawingsSettled(): Promise<void> | null {
  if (!mathRendererPending() && pendingDiagramRenders.size === 0) return null;
  return Promise.allSettled([mathRendered(), ...pendingDiagramRenders]).then(() => undefined);
}

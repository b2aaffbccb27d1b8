// What goes to paper is the whole document as the editor will hold it: a long document whose
// pieces are still arriving is waited for (the engine lays out only what the page holds), and
// so are the formulas and diagrams still being drawn.
import { drawingsSettled } from "../editor/drawn";
import { arrivalsSettled } from "../editor/large/loader";

/** Null when the document is ready for paper; else a promise of when it is. */
export function paperReady(): Promise<void> | null {
  const arrival = arrivalsSettled();
  if (arrival === null) return drawingsSettled();
  return arrival.then(() => drawingsSettled() ?? undefined);
}

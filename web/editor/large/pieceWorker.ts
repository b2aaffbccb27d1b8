// Reads pieces of a long document off the page's main thread: each piece's text for the kit (the
// blank-line convention applied) and the syntax tree the kit's node builder takes for it, which is
// plain data and crosses back whole.
import type { Piece } from "./loadPlan";
import { readPiece } from "./pieceSyntax";

export interface PieceJob {
  index: number;
  piece: Piece;
}

export type PieceResult = { index: number; text: string; tree: unknown } | { index: number; error: string };

const scope = self as unknown as { onmessage: ((event: MessageEvent<PieceJob[]>) => void) | null; postMessage(result: PieceResult): void };

scope.onmessage = (event) => {
  for (const { index, piece } of event.data) {
    try {
      scope.postMessage({ index, ...readPiece(piece) });
    } catch (e) {
      scope.postMessage({ index, error: String(e) });
    }
  }
};

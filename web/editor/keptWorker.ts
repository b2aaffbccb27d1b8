// Finds the top-level blocks of a long text off the page's main thread (a second or more a
// megabyte): what the write-back needs to keep the file's own text of unedited blocks.
import { topLevelBlocks } from "./blankLines";

const scope = self as unknown as { onmessage: ((event: MessageEvent<string>) => void) | null; postMessage(result: unknown): void };

scope.onmessage = (event) => {
  try {
    scope.postMessage({ blocks: topLevelBlocks(event.data) });
  } catch (e) {
    scope.postMessage({ error: String(e) });
  }
};

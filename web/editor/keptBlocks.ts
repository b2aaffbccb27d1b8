// The top-level blocks of a text, found later: in a worker where the page can run one, else on
// the main thread in a task of its own.
import { topLevelBlocks, type BlockRange } from "./blankLines";

const onMainThread = (text: string) =>
  new Promise<BlockRange[]>((resolve, reject) =>
    setTimeout(() => {
      try {
        resolve(topLevelBlocks(text));
      } catch (e) {
        reject(e);
      }
    }, 0),
  );

export function blocksLater(text: string): Promise<BlockRange[]> {
  if (typeof Worker === "undefined") return onMainThread(text);
  let worker: Worker;
  try {
    worker = new Worker(new URL("./keptWorker.ts", import.meta.url), { type: "module" });
  } catch {
    // The page's policy may forbid workers.
    return onMainThread(text);
  }
  return new Promise<BlockRange[]>((resolve) => {
    const fallBack = () => {
      worker.terminate();
      resolve(onMainThread(text));
    };
    worker.onmessage = (event: MessageEvent<{ blocks?: BlockRange[]; error?: string }>) => {
      if (!event.data.blocks) return fallBack();
      worker.terminate();
      resolve(event.data.blocks);
    };
    worker.onerror = fallBack;
    worker.onmessageerror = fallBack;
    worker.postMessage(text);
  });
}

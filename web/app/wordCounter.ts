// Word counts of long texts, taken by a worker. One text is counted at a time; a text asked for
// while another is being counted waits, and is replaced by any later one: only the newest count
// matters, and handing a text to the worker costs the main thread a copy of it.
import { countWords } from "./text";

/** What the counter needs of a worker (a real one, or a stand-in in tests). */
export interface CountWorker {
  onmessage: ((event: MessageEvent<number>) => void) | null;
  onerror: ((event: Event) => void) | null;
  postMessage(text: string): void;
  terminate(): void;
}

/** Answers the count of `text`, or null when a later text replaced it before it was counted. */
export type WordCounter = (text: string) => Promise<number | null>;

interface Ask {
  text: string;
  answer: (words: number | null) => void;
}

/**
 * A counter on the worker that `start` makes. Where there is none (no workers, the page's policy
 * forbids them) or it fails, texts are counted on the main thread instead.
 */
export function workerCounter(start: () => CountWorker | null = startWorker, fallback: (text: string) => number = countWords): WordCounter {
  let worker: CountWorker | null | undefined;
  let counting: Ask | null = null;
  let waiting: Ask | null = null;

  const next = () => {
    counting = waiting;
    waiting = null;
    if (!counting) return;
    if (worker === undefined) worker = open();
    if (worker) worker.postMessage(counting.text);
    else finish(fallback(counting.text));
  };
  const finish = (words: number) => {
    counting?.answer(words);
    next();
  };
  const open = (): CountWorker | null => {
    let made: CountWorker | null;
    try {
      made = start();
    } catch {
      made = null;
    }
    if (!made) return null;
    made.onmessage = (event) => finish(event.data);
    made.onerror = (event) => {
      event.preventDefault();
      made.terminate();
      worker = null;
      if (counting) finish(fallback(counting.text));
    };
    return made;
  };

  return (text) =>
    new Promise((answer) => {
      waiting?.answer(null);
      waiting = { text, answer };
      if (!counting) next();
    });
}

function startWorker(): CountWorker | null {
  if (typeof Worker === "undefined") return null;
  return new Worker(new URL("./wordCountWorker.ts", import.meta.url), { type: "module" }) as unknown as CountWorker;
}

let shared: WordCounter | null = null;

/** The page's one counter. */
export function countWordsLater(text: string): Promise<number | null> {
  shared ??= workerCounter();
  return shared(text);
}

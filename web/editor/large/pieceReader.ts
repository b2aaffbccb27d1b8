// Hands the reading of a long document's pieces (text to the syntax tree after the kit's passes)
// to workers, so that the page's main thread only turns each tree into the editor's nodes and
// puts them in.
import type { Piece } from "./loadPlan";
import type { PieceJob, PieceResult } from "./pieceWorker";

/** A piece as a worker read it: its text for the kit and the tree the kit's node builder takes. */
export interface ReadPiece {
  text: string;
  tree: unknown;
}

// Pieces are dealt to the workers in turn, so that the next piece in order is ready soonest.
// Two keep ahead of the main thread's own share of the work here; more only take cores.
const MAX_WORKERS = 2;

interface WorkerEntry {
  worker: Worker;
  // Every piece handed to it, in order.
  jobs: PieceJob[];
  failed: boolean;
}

export class PieceReader {
  private readonly workers: WorkerEntry[] = [];
  private readonly results = new Map<number, ReadPiece | null>();
  // Pieces handed over so far.
  private count = 0;

  /** `onRead` runs after each piece a worker has read (or failed to read). */
  private constructor(private readonly onRead: () => void) {
    const count = Math.max(1, Math.min(MAX_WORKERS, (navigator.hardwareConcurrency || 2) - 1));
    for (let w = 0; w < count; w++) {
      const worker = new Worker(new URL("./pieceWorker.ts", import.meta.url), { type: "module" });
      const entry: WorkerEntry = { worker, jobs: [], failed: false };
      worker.onmessage = (event: MessageEvent<PieceResult>) => this.receive(event.data);
      // A worker that cannot start or read leaves its pieces to the main thread.
      worker.onerror = (event) => {
        event.preventDefault();
        this.fail(entry);
      };
      worker.onmessageerror = () => this.fail(entry);
      this.workers.push(entry);
    }
  }

  /** A reader for pieces handed over with `read`, or null where the page cannot run workers. */
  static start(onRead: () => void): PieceReader | null {
    if (typeof Worker === "undefined") return null;
    try {
      return new PieceReader(onRead);
    } catch {
      // The page's policy may forbid workers.
      return null;
    }
  }

  /** Hands the next pieces over, in order after those handed over before. */
  read(pieces: readonly Piece[]): void {
    const batches = this.workers.map(() => [] as PieceJob[]);
    for (const piece of pieces) {
      const index = this.count++;
      batches[index % this.workers.length]!.push({ index, piece });
    }
    batches.forEach((jobs, w) => {
      if (jobs.length === 0) return;
      const entry = this.workers[w]!;
      entry.jobs.push(...jobs);
      if (entry.failed) this.fail(entry);
      else entry.worker.postMessage(jobs);
    });
  }

  /**
   * The piece at `index` as read, once: undefined while it is still being read, null when the
   * worker failed at it (the caller reads it itself).
   */
  take(index: number): ReadPiece | null | undefined {
    if (!this.results.has(index)) return undefined;
    const result = this.results.get(index)!;
    this.results.delete(index);
    return result;
  }

  stop(): void {
    for (const { worker } of this.workers) worker.terminate();
    this.workers.length = 0;
    this.results.clear();
  }

  private receive(result: PieceResult): void {
    this.results.set(result.index, "error" in result ? null : { text: result.text, tree: result.tree });
    this.onRead();
  }

  private fail(entry: WorkerEntry): void {
    entry.failed = true;
    for (const { index } of entry.jobs) if (!this.results.has(index)) this.results.set(index, null);
    this.onRead();
  }
}

// How long a step that puts parsed pieces into the editor takes, as two parts measured from the
// steps so far: one per byte put in (the new blocks' nodes, views and the passes over them) and
// one per block already in (the editor's view walks all of its children on every change). In a
// megabyte the first part is nearly all of it; in eight, late in the arrival, the second alone
// is a fifth of a second.

export interface StepSample {
  /** Top-level blocks in the document before the step. */
  held: number;
  bytes: number;
  ms: number;
}

// The recent steps whose middle cost per byte sizes the next batch: enough to pass over a long
// one or two, few enough to follow a cost that stays up.
const SAMPLES = 6;
const HISTORY = 512;

export class StepCost {
  msPerByte: number;
  msPerHeld = 0;
  // The recent steps, and all of them (but the oldest in a very long arrival).
  private readonly samples: StepSample[] = [];
  private readonly history: StepSample[] = [];

  constructor(
    /** What a step should take. */
    private readonly targetMs: number,
    /** The smallest and the largest batch, whatever the parts. */
    private readonly minBytes: number,
    private readonly maxBytes: number,
    /** The longest the new bytes of a step may take where the pass dominates. */
    private readonly newMs: number,
    firstMsPerByte: number,
  ) {
    this.msPerByte = firstMsPerByte;
  }

  /**
   * The bytes the next step may put in with `held` blocks already in: what fills the target
   * beside the pass over those blocks. Once that pass alone takes half the target, fewer steps
   * save more than shorter ones would: the new bytes then get as long as the pass, so that the
   * passes take at most half of the arrival's time, but no longer than `newMs` (the pass is
   * told from the rest only roughly, and a machine getting slower looks like it growing).
   */
  batchBytes(held: number): number {
    const pass = this.msPerHeld * held;
    const budget = Math.max(this.targetMs - pass, Math.min(pass, this.newMs));
    return Math.max(this.minBytes, Math.min(this.maxBytes, Math.floor(budget / this.msPerByte)));
  }

  /** The step took `ms` for `bytes` with `held` blocks already in. */
  record(held: number, bytes: number, ms: number): void {
    if (!(bytes > 0) || !(ms >= 0)) return;
    this.samples.push({ held, bytes, ms });
    if (this.samples.length > SAMPLES) this.samples.shift();
    this.history.push({ held, bytes, ms });
    if (this.history.length > HISTORY) this.history.shift();
    this.msPerHeld = this.fitPerHeld();
    // The middle of the recent steps' rates beside the pass, or the last step's where that is
    // higher: a step that the engine's memory collection or another program fell into shortens
    // the next batch, and only that one unless the cost stays up. Where the machine has got
    // slower, what the parts were fitted to undercounts the new bytes (see `batchBytes`); the
    // last step does not.
    const rates = this.samples.map((s) => (s.ms - this.msPerHeld * s.held) / s.bytes).sort((a, b) => a - b);
    const middle = rates.length >> 1;
    const rate = rates.length % 2 ? rates[middle]! : (rates[middle - 1]! + rates[middle]!) / 2;
    this.msPerByte = Math.max(MIN_MS_PER_BYTE, rate, (ms - this.msPerHeld * held) / bytes);
  }

  // The per-block part by least squares of ms = perHeld * held + perByte * bytes over the steps
  // so far, refitted without the sixth furthest above the first fit: recent steps alone hold
  // nearly the same blocks and cannot tell the parts apart, and one or two long steps among them
  // would make the pass seem long, and batches with it once the pass is half the target. Every
  // step holds a whole pass; taken as no more than two thirds of the shortest recent step for
  // its blocks, a machine getting slower does not pass for it. Steps in proportion (or a single
  // one) tell the parts nothing apart: the part then stays as it was.
  private fitPerHeld(): number {
    const first = leastSquares(this.history);
    let fitted = first?.perHeld ?? this.msPerHeld;
    if (first && this.history.length >= 6) {
      const excess = this.history.map((s) => s.ms - first.perHeld * s.held - first.perByte * s.bytes);
      const cut = [...excess].sort((a, b) => b - a)[Math.floor(this.history.length / 6) - 1]!;
      const second = leastSquares(this.history.filter((_, i) => excess[i]! < cut));
      if (second) fitted = second.perHeld;
    }
    const bound = Math.min(...this.samples.map((s) => (s.held > 0 ? (s.ms * 2) / 3 / s.held : Infinity)));
    return Math.max(0, Math.min(fitted, bound));
  }
}

function leastSquares(samples: readonly StepSample[]): { perHeld: number; perByte: number } | null {
  let hh = 0;
  let hb = 0;
  let bb = 0;
  let ht = 0;
  let bt = 0;
  for (const { held, bytes, ms } of samples) {
    hh += held * held;
    hb += held * bytes;
    bb += bytes * bytes;
    ht += held * ms;
    bt += bytes * ms;
  }
  const det = hh * bb - hb * hb;
  if (!(det > 1e-6 * hh * bb)) return null;
  return { perHeld: (ht * bb - bt * hb) / det, perByte: (bt * hh - ht * hb) / det };
}

// A floor that keeps a batch finite when noise puts a step's whole time on the blocks already in.
const MIN_MS_PER_BYTE = 1 / (1024 * 1024);

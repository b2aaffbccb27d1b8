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

// The steps the parts are fitted to: enough to tell them apart, few enough to follow a cost that
// grows as the document does.
const SAMPLES = 6;

export class StepCost {
  msPerByte: number;
  msPerHeld = 0;
  private readonly samples: StepSample[] = [];

  constructor(
    /** What a step should take. */
    private readonly targetMs: number,
    /** The largest batch, whatever the parts. */
    private readonly maxBytes: number,
    firstMsPerByte: number,
  ) {
    this.msPerByte = firstMsPerByte;
  }

  /**
   * The bytes the next step may put in with `held` blocks already in: what fills the target
   * beside the pass over those blocks. Once that pass alone takes half the target, fewer steps
   * save more than shorter ones would: the new bytes then get as long as the pass, so a step
   * stays within twice it and the passes within half of the arrival's time.
   */
  batchBytes(held: number): number {
    const pass = this.msPerHeld * held;
    const budget = Math.max(this.targetMs - pass, pass);
    return Math.max(1, Math.min(this.maxBytes, Math.floor(budget / this.msPerByte)));
  }

  /** The step took `ms` for `bytes` with `held` blocks already in. */
  record(held: number, bytes: number, ms: number): void {
    if (!(bytes > 0) || !(ms >= 0)) return;
    // Up at once, down by halves: a step that took longer than its share (the engine's memory
    // collection falling into it, say) is not repeated. Measured beside the pass as known before
    // it, so that such a step shortens the next batch rather than lengthening the pass.
    const measured = Math.max(MIN_MS_PER_BYTE, (ms - this.msPerHeld * held) / bytes);
    this.msPerByte = Math.max(measured, (this.msPerByte + measured) / 2);
    this.samples.push({ held, bytes, ms });
    if (this.samples.length > SAMPLES) this.samples.shift();
    this.msPerHeld = this.fitPerHeld();
  }

  // The per-block part by least squares of ms = perHeld * held + perByte * bytes over the recent
  // steps but the one furthest above the parts (one long step would make the pass seem long, and
  // batches with it once the pass is half the target). Every step holds a whole pass, so the pass
  // is no longer than the shortest of them for its blocks. Steps in proportion (or a single one)
  // tell the parts nothing apart: the part then stays as it was.
  private fitPerHeld(): number {
    let worst = -1;
    if (this.samples.length >= 4) {
      let over = -Infinity;
      this.samples.forEach(({ held, bytes, ms }, i) => {
        const excess = ms - this.msPerHeld * held - this.msPerByte * bytes;
        if (excess > over) [over, worst] = [excess, i];
      });
    }
    let hh = 0;
    let hb = 0;
    let bb = 0;
    let ht = 0;
    let bt = 0;
    let bound = Infinity;
    this.samples.forEach(({ held, bytes, ms }, i) => {
      if (held > 0) bound = Math.min(bound, ms / held);
      if (i === worst) return;
      hh += held * held;
      hb += held * bytes;
      bb += bytes * bytes;
      ht += held * ms;
      bt += bytes * ms;
    });
    const det = hh * bb - hb * hb;
    const fitted = det > 1e-6 * hh * bb ? (ht * bb - bt * hb) / det : this.msPerHeld;
    return Math.max(0, Math.min(fitted, bound));
  }
}

// A floor that keeps a batch finite when noise puts a step's whole time on the blocks already in.
const MIN_MS_PER_BYTE = 1 / (1024 * 1024);

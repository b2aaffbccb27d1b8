// Reads the pieces of a long document into a running editor, one short step at a time, after the
// editor has shown its first piece. Each piece goes in after the blocks read so far (wherever
// edits or the kit's trailing paragraph have moved them), outside the undo history.
import type { Crepe } from "@milkdown/crepe";
import { editorViewCtx, remarkCtx, remarkPluginsCtx, schemaCtx } from "@milkdown/kit/core";
import type { Ctx } from "@milkdown/kit/ctx";
import { headingIdGenerator, headingSchema } from "@milkdown/kit/preset/commonmark";
import { Fragment, type Node } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, type Transaction } from "@milkdown/kit/prose/state";
import type { MarkdownNode } from "@milkdown/kit/transformer";
import { $prose } from "@milkdown/kit/utils";
import { WINDOW_MIN_BLOCKS } from "./blockWindow";
import { pieceKitText, type LoadPlan, type Piece } from "./loadPlan";
import { offscreenBlocks } from "./offscreen";
import { flushPendingInput, type ViewInternals } from "./pendingInput";
import { pieceNodes } from "./pieceNodes";
import { PieceReader, type ReadPiece } from "./pieceReader";
import { READER_PLUGIN_COUNT } from "./pieceSyntax";
import { blockCaches } from "./serializer";
import { StepCost } from "./stepCost";

/** Marks the transactions that bring in a piece of the document. */
export const loadingKey = new PluginKey<number | null>("lumora-loading-end");

// Where the next piece goes: the end of the blocks read so far (from the start text on), carried
// through every change; a block added at that point (the kit's trailing paragraph) stays after it.
export const loadingEnd = $prose(
  () =>
    new Plugin<number | null>({
      key: loadingKey,
      state: {
        init: (_config, state) => state.doc.content.size,
        apply: (tr: Transaction, value: number | null) => {
          const set = tr.getMeta(loadingKey) as number | null | undefined;
          if (set !== undefined) return set;
          return value === null ? null : tr.mapping.map(value, -1);
        },
      },
    }),
);

export function isLoadingStep(tr: Transaction): boolean {
  return tr.getMeta(loadingKey) !== undefined;
}

// Each piece is read by a worker where the page can run one (otherwise converted and parsed in
// tasks of its own) and turned into the editor's nodes; parsed pieces go in together as one step.
// A batch holds what the last steps suggest takes about STEP_MS beside the pass over the blocks
// already in (see StepCost; at least one piece), never more than MAX_BATCH.
const STEP_MS = 100;
const MAX_BATCH = 128 * 1024;
// Where the pass over the blocks already in takes half a step or more, the most a batch's own
// blocks may add to it.
const NEW_MS = 150;
// Once the window is on, a step also costs the engine a restyle and a layout of what is displayed
// whatever it adds (tens of milliseconds, a few tenths under load), which the batches' cost per
// byte would take in and shrink them for, to a piece per step; they hold at least this much.
const MIN_WINDOWED_BATCH = 64 * 1024;
// Conversions, parses and the writing of blocks' text share a task up to this long.
const TASK_MS = 50;
// The blocks whose text is written into the block cache at a time, as many times as a task has
// room for: blocks differ much in what writing them costs (a long table, say), so that a count
// sized by the last writes made some tasks three times as long as others.
const WRITE_RUN = 32;
// First guesses of a step's cost per byte, replaced by what the steps measure: while every block
// put in is built, and once the window keeps those added out of view unbuilt.
const FIRST_MS_PER_BYTE = 12 / 1024;
const FIRST_WINDOWED_MS_PER_BYTE = 2 / 1024;

/** `flushPendingInput` for the editor of `crepe`, once it has a view. */
export function readPendingInput(crepe: Crepe): void {
  try {
    crepe.editor.action((ctx) => flushPendingInput(ctx.get(editorViewCtx)));
  } catch {
    // no view yet
  }
}

// How long after a key press the document waits before its next piece goes in.
const TYPING_PAUSE_MS = 150;
// When each watched editor last saw a key press (-Infinity: none yet).
const lastKeyAt = new WeakMap<HTMLElement, number>();

function watchKeys(crepe: Crepe): void {
  try {
    crepe.editor.action((ctx) => {
      const dom = ctx.get(editorViewCtx).dom;
      if (lastKeyAt.has(dom)) return;
      lastKeyAt.set(dom, -Infinity);
      dom.addEventListener("keydown", () => lastKeyAt.set(dom, performance.now()), { capture: true });
    });
  } catch {
    // no view yet: nothing typed yet either
  }
}

// The editor's nodes of a piece a worker read: the rest of what the editor's reader does with a text.
function readPieceNodes(ctx: Ctx, read: ReadPiece): Node {
  return withHeadingIds(ctx, pieceNodes(ctx.get(schemaCtx), read.tree as MarkdownNode));
}

// The editor's nodes of a piece's text for the kit, read here as the kit's reader reads it.
function parsePieceNodes(ctx: Ctx, text: string): Node {
  const remark = ctx.get(remarkCtx);
  return withHeadingIds(ctx, pieceNodes(ctx.get(schemaCtx), remark.runSync(remark.parse(text), text) as MarkdownNode));
}

// Workers read as the kit reads only while the kit has the reader plugins they restate; an editor
// given other ones reads its pieces itself.
function workersReadAsKit(ctx: Ctx): boolean {
  return ctx.get(remarkPluginsCtx).length === READER_PLUGIN_COUNT;
}

// The editor names each heading after its text once it is in, in a transaction of its own after
// the one that put it in, which costs every pass of the editor a second time over a long document.
// Named here as the kit names a heading alone, the top-level headings of a piece need none; only
// a name that repeats an earlier heading's is still changed there.
function withHeadingIds(ctx: Ctx, piece: Node): Node {
  const heading = headingSchema.type(ctx);
  const idOf = ctx.get(headingIdGenerator.key);
  const blocks: Node[] = [];
  let named = false;
  piece.forEach((block) => {
    if (block.type === heading && block.attrs.id === "" && block.textContent.trim().length > 0) {
      blocks.push(heading.create({ ...block.attrs, id: idOf(block) }, block.content, block.marks));
      named = true;
    } else blocks.push(block);
  });
  return named ? piece.copy(Fragment.from(blocks)) : piece;
}

// The documents whose pieces are still arriving, each as the promise of its last piece being
// in (or of its loader being cancelled): what goes to paper waits for them.
const arriving = new Set<Promise<void>>();

/** Null when every document's pieces are in the editor; else when they will be. */
export function arrivalsSettled(): Promise<void> | null {
  if (arriving.size === 0) return null;
  return Promise.all(arriving).then(() => arrivalsSettled() ?? undefined);
}

export class DocumentLoader {
  private next = 0;
  private inserted = 0;
  private kitText: string | null = null;
  private parsed: Node[] = [];
  private parsedBytes = 0;
  private parsedBlocks = 0;
  // The document's bytes not yet parsed (null until the rest is cut).
  private unparsedBytes: number | null = null;
  // What steps cost while the blocks put in are built, and once the window is on.
  private readonly buildingCost = new StepCost(STEP_MS, 1, MAX_BATCH, NEW_MS, FIRST_MS_PER_BYTE);
  private readonly windowedCost = new StepCost(STEP_MS, MIN_WINDOWED_BATCH, MAX_BATCH, NEW_MS, FIRST_WINDOWED_MS_PER_BYTE);
  private timer: ReturnType<typeof setTimeout> | null = null;
  private stopped = false;
  // Every piece is in; what is left is writing their text.
  private allIn = false;
  // Top-level blocks put in whose text is not yet in the block cache, as child indices [from, to).
  private unwritten: { from: number; to: number } | null = null;
  // Reads the pieces off the main thread where the page can run workers (undefined: not started).
  private reader: PieceReader | null | undefined;
  // No step is scheduled: the next piece is still with a worker.
  private waiting = false;
  private unreadCache: { from: number; piece: Piece | null } | null = null;
  private readonly done: () => void;
  private arrived: (() => void) | null = null;

  /** `done` runs once, after the last piece is in and written (not after `cancel`). */
  constructor(
    private readonly crepe: Crepe,
    private readonly plan: LoadPlan,
    done: () => void,
  ) {
    this.done = done;
    if (!plan.hasRest) {
      this.stopped = true;
      return;
    }
    watchKeys(crepe);
    const arrival = new Promise<void>((resolve) => {
      this.arrived = () => {
        this.arrived = null;
        arriving.delete(arrival);
        resolve();
      };
    });
    arriving.add(arrival);
    this.schedule();
  }

  /** How many pieces the page's workers read so far. */
  piecesFromWorkers = 0;

  /** True while pieces are still to come (or the text of the last ones is being written). */
  get loading(): boolean {
    return !this.stopped;
  }

  /**
   * Stops reading and gives back the document text not yet in the editor, as one piece, or null
   * when everything is in.
   */
  stopWithRest(): Piece | null {
    const rest = this.unread();
    this.cancel();
    return rest;
  }

  /** The document text not yet in the editor, as one piece, or null when everything is in. */
  unread(): Piece | null {
    if (this.stopped) return null;
    // Taken once per step: each key press while the rest arrives asks for it.
    if (this.unreadCache?.from !== this.inserted) this.unreadCache = { from: this.inserted, piece: this.plan.restFrom(this.inserted) };
    return this.unreadCache.piece;
  }

  /** Stops reading; the editor keeps what it has. */
  cancel(): void {
    this.stopped = true;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.reader?.stop();
    this.arrived?.();
  }

  private schedule(): void {
    // An insertion takes a task of its own, as it is sized to fill one, and lets input and
    // painting in after it; the conversions and parses before it share tasks up to TASK_MS, as
    // each zero-delay timer costs milliseconds when chained (a message in its place kept key
    // presses out in WebKit for as long as the steps went on).
    this.timer = setTimeout(() => {
      this.timer = null;
      const started = performance.now();
      if (this.reader === undefined) {
        this.reader = this.crepe.editor.action(workersReadAsKit) ? PieceReader.start(() => this.pieceRead()) : null;
      }
      for (let steps = 0; !this.stopped; steps++) {
        // The pieces are cut first, a stretch of the text at a time, and go to the workers as cut.
        if (!this.plan.allCut) this.reader?.read(this.plan.cutSome());
        else if (this.unwritten !== null) this.writeSome(started + TASK_MS);
        else if (this.allIn) {
          this.finish();
          break;
        } else if (this.insertsNext()) {
          if (steps === 0) this.insert();
          break;
        } else if (!this.prepare()) {
          this.waiting = true;
          return;
        }
        if (performance.now() - started >= TASK_MS) break;
      }
      if (!this.stopped) this.schedule();
    }, 0);
  }

  // Writes the text of the next blocks put in into the block cache, so that the document's text
  // is at hand once everything is in (and for typing meanwhile) without one long pass at the end:
  // at least one run of blocks, then more until `deadline`.
  private writeSome(deadline: number): void {
    const range = this.unwritten!;
    this.crepe.editor.action((ctx) => {
      const { doc } = ctx.get(editorViewCtx).state;
      const caches = blockCaches.get(ctx);
      do {
        const to = Math.min(range.to, range.from + WRITE_RUN, doc.childCount);
        // An edit may have taken blocks away meanwhile: what is left of the range is then done.
        if (to <= range.from) {
          range.from = range.to;
          break;
        }
        caches?.primeChildren(doc, range.from, to);
        range.from = to;
      } while (range.from < range.to && performance.now() < deadline);
    });
    if (range.from >= range.to) this.unwritten = null;
  }

  private finish(): void {
    this.stopped = true;
    this.reader?.stop();
    this.done();
  }

  private pieceRead(): void {
    if (!this.waiting || this.stopped) return;
    this.waiting = false;
    this.schedule();
  }

  // Whether the next step puts the parsed pieces in: none is left to read, or the next piece
  // would take the batch past what a step may hold.
  private insertsNext(): boolean {
    if (this.kitText !== null) return false;
    if (this.next >= this.plan.cut.length) return true;
    if (this.parsedBytes === 0) return false;
    return this.reachesWindow() ?? this.parsedBytes + this.plan.cut[this.next]!.text.length > this.batchBytes();
  }

  private batchBytes(): number {
    const held = this.heldBlocks();
    return this.costOf(held).batchBytes(held);
  }

  // Blocks added once the window is on are kept out of view unbuilt, at a fraction of the cost.
  private costOf(blocks: number): StepCost {
    return blocks >= WINDOW_MIN_BLOCKS ? this.windowedCost : this.buildingCost;
  }

  private heldBlocks(): number {
    return this.crepe.editor.action((ctx) => ctx.get(editorViewCtx).state.doc.childCount);
  }

  // Until the editor holds WINDOW_MIN_BLOCKS blocks, every block put in is built (a few
  // milliseconds each in WebKit), while the step that brings it there builds none of those it
  // adds where the window keeps hidden blocks out of the page. So there, while the rest will bring
  // it there well within a batch, the parsed pieces wait until they do (true once they do). Null
  // when no such step is to come.
  private reachesWindow(): boolean | null {
    if (offscreenBlocks() !== "stand-ins" || this.parsedBlocks === 0) return null;
    const held = this.heldBlocks();
    if (held >= WINDOW_MIN_BLOCKS) return null;
    if (held + this.parsedBlocks >= WINDOW_MIN_BLOCKS) return true;
    const bytesPerBlock = this.parsedBytes / this.parsedBlocks;
    this.unparsedBytes ??= this.plan.cut.slice(this.next).reduce((sum, piece) => sum + piece.text.length, 0);
    const missing = (WINDOW_MIN_BLOCKS - held - this.parsedBlocks) * bytesPerBlock;
    return missing <= this.unparsedBytes / 2 && this.parsedBytes + missing <= MAX_BATCH / 2 ? false : null;
  }

  private addParsed(doc: Node, bytes: number, pieceBytes: number): void {
    this.parsed.push(doc);
    this.parsedBytes += bytes;
    this.parsedBlocks += doc.childCount;
    if (this.unparsedBytes !== null) this.unparsedBytes -= pieceBytes;
  }

  // Converts the next piece, or parses the converted one, or makes the editor's nodes of the next
  // piece a worker read. False when that piece is still being read.
  private prepare(): boolean {
    if (this.kitText === null) {
      const read = this.reader?.take(this.next);
      if (this.reader && read === undefined) return false;
      if (read) {
        this.piecesFromWorkers++;
        const piece = this.plan.cut[this.next++]!;
        this.crepe.editor.action((ctx) => this.addParsed(readPieceNodes(ctx, read), read.text.length, piece.text.length));
        return true;
      }
      this.kitText = pieceKitText(this.plan.cut[this.next]!);
      return true;
    }
    const text = this.kitText;
    this.kitText = null;
    const piece = this.plan.cut[this.next++]!;
    this.crepe.editor.action((ctx) => this.addParsed(parsePieceNodes(ctx, text), text.length, piece.text.length));
    return true;
  }

  private insert(): void {
    const last = this.next >= this.plan.cut.length;
    const started = performance.now();
    const bytes = this.parsedBytes;
    const added = this.parsedBlocks;
    let held = 0;
    this.crepe.editor.action((ctx) => {
      const view = ctx.get(editorViewCtx);
      const internals = view as unknown as ViewInternals;
      // Not in the middle of a composition; and typing the page has seen goes into the state
      // first, or the view would put the caret back where the state still has it.
      if (internals.composing) return;
      // Nor between the keys of a burst of typing: they come first.
      if (performance.now() - (lastKeyAt.get(view.dom) ?? -Infinity) < TYPING_PAUSE_MS) return;
      flushPendingInput(view);
      const { doc } = view.state;
      held = doc.childCount;
      const at = loadingKey.getState(view.state) ?? doc.content.size;
      const nodes: Node[] = [];
      for (const piece of this.parsed) piece.forEach((block) => nodes.push(block));
      const tr = view.state.tr.insert(at, nodes);
      const end = tr.mapping.map(at, 1);
      if (last) {
        // The kit added an empty paragraph after the first piece if that ended with a block
        // other than a paragraph or heading; the whole document decides that afresh.
        const after = doc.slice(at).content;
        const only = after.childCount === 1 ? after.firstChild : null;
        if (only && only.type.name === "paragraph" && only.content.size === 0) tr.delete(end, end + only.nodeSize);
      }
      tr.setMeta(loadingKey, end).setMeta("addToHistory", false);
      this.inserted = this.next;
      this.parsed = [];
      this.parsedBytes = 0;
      this.parsedBlocks = 0;
      if (last) this.allIn = true;
      const first = doc.resolve(at).index(0);
      this.unwritten = { from: this.unwritten?.from ?? first, to: first + nodes.length };
      view.dispatch(tr);
      if (last) this.arrived?.();
    });
    // A step put off by a composition inserted nothing, so it says nothing of the cost.
    if (bytes > 0 && this.parsedBytes === 0) this.costOf(held + added).record(held, bytes, performance.now() - started);
  }
}

// In a long document only the top-level blocks near the screen (and the selection's) are
// displayed; the others carry a class that makes them `display: none`, and spacers of their
// estimated height keep the scroll bar and the screen where they would be. A key press then
// styles, lays out and paints a few screens, not the whole document, as code editors do with
// their lines. The class comes from node decorations, so the editor sets it in its own updates
// (a selection never lands in a block still hidden); the style sheet that gives it effect holds
// on screen only: printing lays out every block. Positional selectors (nth-child ranges) would
// spare the decorations, but WebKit matches them by counting siblings: seconds per key.
//
// WebKit walks every block it does not display, and lays out every block it does, on each
// change; there a hidden block gives way to a stand-in kept out of the page (deferredViews.ts),
// so the page's elements stay a few screens' worth however long the document (see offscreen.ts).
//
// What is not displayed is out of the engine's reach: its find-in-page and its accessibility
// tree see the displayed blocks only. Short documents are not windowed at all.
//
// Its length is one class, BlockWindow: measuring, cutting and anchoring the scroll share one
// set of per-block measures and change together; the pure range arithmetic stands apart above it.
import type { Node } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, Selection, TextSelection, type EditorState, type Transaction } from "@milkdown/kit/prose/state";
import { Decoration, DecorationSet, type EditorView } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";
import { changedBlocks } from "./changes";
import { flushPendingInput } from "./pendingInput";

/** Documents with fewer top-level blocks are displayed whole. */
export const WINDOW_MIN_BLOCKS = 500;
// Once windowed, a document stays so until it is this much shorter (no flapping at the edge).
const WINDOW_OFF_BLOCKS = 400;
// A block never displayed, of a kind never measured.
const FIRST_GUESS_PX = 32;

export interface BlockRange {
  first: number;
  end: number;
}

/**
 * The window after a change of the document: `changed` is the stretch of old block indices that
 * the change replaced ([from, to)) and `delta` how many blocks the document gained. Blocks before
 * the change keep their indices; after it, they move by `delta`.
 */
export function mapRange(range: BlockRange, changed: BlockRange, delta: number, count: number): BlockRange {
  // A block inside the replaced stretch maps into what replaced it.
  const replacedEnd = changed.first + Math.max(0, changed.end - changed.first + delta);
  const move = (index: number) => (index >= changed.end ? index + delta : Math.min(index, replacedEnd));
  const first = Math.max(0, Math.min(move(range.first), count - 1));
  const end = Math.max(first + 1, Math.min(move(range.end), count));
  return { first, end };
}

/**
 * The displayed ranges: the window plus single blocks (the selection's ends), merged, in order.
 * The complement within [0, count) is what is hidden.
 */
export function displayedRanges(window: BlockRange, pins: number[], count: number): BlockRange[] {
  const all = [window, ...pins.map((i) => ({ first: i, end: i + 1 }))]
    .map((r) => ({ first: Math.max(0, r.first), end: Math.min(count, r.end) }))
    .filter((r) => r.end > r.first)
    .sort((a, b) => a.first - b.first);
  const merged: BlockRange[] = [];
  for (const r of all) {
    const last = merged[merged.length - 1];
    if (last && r.first <= last.end) last.end = Math.max(last.end, r.end);
    else merged.push({ ...r });
  }
  return merged;
}

/** The hidden runs between and around `shown` within [0, count). */
export function hiddenRuns(shown: BlockRange[], count: number): BlockRange[] {
  const runs: BlockRange[] = [];
  let at = 0;
  for (const r of shown) {
    if (r.first > at) runs.push({ first: at, end: r.first });
    at = r.end;
  }
  if (at < count) runs.push({ first: at, end: count });
  return runs;
}

const SHOWN_CLASS = "lumora-shown-block";
// The block after a hidden run between displayed ones; the run's height is its top margin.
const GAP_CLASS = "lumora-gap-block";

/** The window as the editor's state holds it. */
export interface WindowField {
  on: boolean;
  // The window that follows the screen; the selection's blocks are displayed besides.
  first: number;
  end: number;
  shown: BlockRange[];
  decorations: DecorationSet;
  // Whether every hidden run still holds the blocks it held (so its estimated height holds).
  runsKept: boolean;
}

export const OFF: WindowField = { on: false, first: 0, end: 0, shown: [], decorations: DecorationSet.empty, runsKept: false };

const windowKey = new PluginKey<WindowField>("lumora-block-window");

/**
 * Whether a top-level block with the decorations `outer` is hidden by the window (the displayed
 * ones carry the window's class).
 */
export function blockHidden(state: EditorState, outer: readonly Decoration[]): boolean {
  return Boolean(windowKey.getState(state)?.on) && !outer.some((d) => (d.spec as { shown?: boolean }).shown);
}

/** `tr`, moving the window to `range`. */
export function moveWindow(tr: Transaction, range: BlockRange): Transaction {
  return tr.setMeta(windowKey, range);
}

/** Index of the top-level block that starts at the block boundary `pos` (the count at the end). */
function boundaryIndex(doc: Node, pos: number): number {
  return doc.resolve(Math.min(pos, doc.content.size)).index(0);
}

/** Index of the top-level block that holds `pos` (the last block for the document's end). */
function indexAt(doc: Node, pos: number): number {
  return Math.max(0, Math.min(boundaryIndex(doc, pos), doc.childCount - 1));
}

const sameRanges = (a: BlockRange[], b: BlockRange[]) => a.length === b.length && a.every((r, i) => r.first === b[i]!.first && r.end === b[i]!.end);

/**
 * The class of every displayed block (the rest are hidden), and the gap class of each block after
 * a hidden run between displayed ones. The displayed blocks carry the class, not the hidden ones:
 * the editor looks through every top-level decoration for each block it updates, so thousands of
 * them would cost a key press seconds. A block keeps its class while it stays displayed: the
 * engine mistypes into a block whose class changed between two key presses.
 */
function windowDecorations(doc: Node, shown: BlockRange[]): DecorationSet {
  const count = doc.childCount;
  const runs = hiddenRuns(shown, count);
  const decorations: Decoration[] = [];
  const gapped = new Set(runs.filter((r) => r.first > 0 && r.end < count).map((r) => r.end));
  let gap = 0;
  for (const r of shown) {
    let pos = childStart(doc, r.first);
    for (let index = r.first; index < r.end && index < count; index++) {
      const node = doc.child(index);
      const decoration = gapped.has(index)
        ? Decoration.node(pos, pos + node.nodeSize, { class: `${SHOWN_CLASS} ${GAP_CLASS}-${gap}` }, { shown: true, gap: gap++ })
        : Decoration.node(pos, pos + node.nodeSize, { class: SHOWN_CLASS }, { shown: true });
      decorations.push(decoration);
      pos += node.nodeSize;
    }
  }
  return DecorationSet.create(doc, decorations);
}

/** Where top-level block `index` starts, found by halving over the positions (not by passing the blocks before it). */
export function childStart(doc: Node, index: number): number {
  if (index >= doc.childCount) return doc.content.size;
  let low = 0;
  let high = doc.content.size;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (doc.childAfter(middle).index < index) low = middle + 1;
    else high = middle;
  }
  return low;
}

/**
 * The window after a transaction. It comes on at `WINDOW_MIN_BLOCKS` with every block displayed
 * but those just added at the end (the view then cuts it to the screen), follows the blocks
 * through changes of the document and takes a new range from the view (a transaction's meta).
 */
export function nextField(field: WindowField, state: EditorState, tr: Transaction | null): WindowField {
  const { doc, selection } = state;
  const count = doc.childCount;
  let { first, end } = field;
  let runsKept = field.on;
  let inside = true;
  if (!field.on) {
    if (count < WINDOW_MIN_BLOCKS) return OFF;
    first = 0;
    end = count;
    // Blocks added at the end (the rest of a document arriving, maybe before a last block of
    // the kit's) are hidden from the start, so they are not all built only for the view to cut
    // the window to the screen right after. Told by identity: equal blocks (empty paragraphs,
    // say) would blur where a comparison by content puts the change.
    if (tr?.docChanged) {
      const old = tr.before;
      let kept = 0;
      while (kept < old.childCount && kept < count && old.child(kept) === doc.child(kept)) kept++;
      let keptAtEnd = 0;
      while (keptAtEnd < old.childCount - kept && keptAtEnd < count - kept && old.child(old.childCount - 1 - keptAtEnd) === doc.child(count - 1 - keptAtEnd)) keptAtEnd++;
      if (keptAtEnd <= 1) end = Math.max(1, kept);
    }
  } else if (count < WINDOW_OFF_BLOCKS) {
    return OFF;
  } else if (tr?.getMeta(windowKey)) {
    ({ first, end } = tr.getMeta(windowKey) as BlockRange);
  } else if (tr?.docChanged) {
    const change = changedBlocks(tr.before, doc);
    if (change) {
      const changed = { first: boundaryIndex(tr.before, change.fromBefore), end: boundaryIndex(tr.before, change.toBefore) };
      const delta = count - tr.before.childCount;
      inside = field.shown.some((r) => changed.first >= r.first && changed.end <= r.end);
      ({ first, end } = mapRange({ first, end }, changed, delta, count));
      runsKept = inside && delta === 0;
    }
  }
  end = Math.max(1, Math.min(end, count));
  first = Math.max(0, Math.min(first, end - 1));
  const pins = [indexAt(doc, selection.head), indexAt(doc, selection.anchor)];
  const shown = displayedRanges({ first, end }, pins, count);
  // A change among the displayed blocks moves their classes along; a class the change dropped
  // (a block replaced whole, say) is set anew.
  let decorations = field.on && sameRanges(shown, field.shown) && inside ? field.decorations : null;
  if (decorations && tr?.docChanged) {
    decorations = decorations.map(tr.mapping, doc);
    const displayed = shown.reduce((n, r) => n + r.end - r.first, 0);
    if (decorations.find().length !== displayed) decorations = null;
  }
  decorations ??= windowDecorations(doc, shown);
  return { on: true, first, end, shown, decorations, runsKept };
}

interface Viewport {
  top: number;
  bottom: number;
}

type BlockElement = HTMLElement & { pmViewDesc?: { node?: Node } };
// The editor's view of one of the document's children: a block's (with its node) or a widget's.
interface ChildView {
  node?: Node;
  dom: globalThis.Node;
}

let windows = 0;

/** The window's side in the page: spacers, heights, following the screen. */
class BlockWindow {
  private readonly id = String(++windows);
  // The rules that hide blocks, set once; and the sizes of the hidden runs, rewritten as they
  // change. Apart, because a rewritten sheet restyles every element its rules could match: for
  // the hiding rule that is every block (a tenth of a second per change in 100,000 blocks), for
  // the size rules only the editor and its gap blocks.
  private readonly rules = document.createElement("style");
  private readonly sizes = document.createElement("style");
  private readonly heights = new WeakMap<Node, number>();
  private readonly kinds = new Map<string, { total: number; count: number }>();
  // Estimated heights of hidden runs, kept while the blocks they hold stay as they are.
  private runHeights = new Map<string, number>();
  // The summed estimates of the blocks of a stretch up to each of them, kept as the runs' heights
  // are: finding the block at a point of a spacer then takes a halving, not a pass over the blocks.
  private sums = new Map<string, Float64Array>();
  private scroller: HTMLElement | null = null;
  private measureFrame = 0;
  private checkFrame = 0;
  private revealFrame = 0;
  private fitPending = false;
  private held: { element: HTMLElement; top: number; scroll: number } | null = null;
  // Indices of the editor's child elements that are widgets, not blocks (found when needed).
  private widgets: number[] | null = null;
  private readonly resizes: ResizeObserver;
  private written = { rules: "", sizes: "" };

  constructor(private readonly view: EditorView) {
    view.dom.dataset.blockWindow = this.id;
    document.head.append(this.rules, this.sizes);
    document.addEventListener("scroll", this.onScroll, { capture: true, passive: true });
    window.addEventListener("resize", this.onScroll, { passive: true });
    this.resizes = new ResizeObserver(this.onResize);
    this.resizes.observe(view.dom);
    window.addEventListener("beforeprint", this.onBeforePrint);
    window.addEventListener("afterprint", this.onAfterPrint);
    this.update(null);
  }

  destroy(): void {
    document.removeEventListener("scroll", this.onScroll, { capture: true });
    window.removeEventListener("resize", this.onScroll);
    window.removeEventListener("beforeprint", this.onBeforePrint);
    window.removeEventListener("afterprint", this.onAfterPrint);
    this.resizes.disconnect();
    cancelAnimationFrame(this.measureFrame);
    cancelAnimationFrame(this.checkFrame);
    cancelAnimationFrame(this.revealFrame);
    this.rules.remove();
    this.sizes.remove();
    delete this.view.dom.dataset.blockWindow;
  }

  private get field(): WindowField {
    return windowKey.getState(this.view.state) ?? OFF;
  }

  /** Whether block `index` is displayed. */
  shows(index: number): boolean {
    const field = this.field;
    return !field.on || field.shown.some((r) => index >= r.first && index < r.end);
  }

  /** After an update of the editor (`prev` null on creation). */
  update(prev: EditorState | null): void {
    this.widgets = null;
    const field = this.field;
    if (!field.on) {
      this.write("rules", "");
      this.write("sizes", "");
      return;
    }
    if (!field.runsKept) {
      this.runHeights.clear();
      this.sums.clear();
    }
    const before = prev ? windowKey.getState(prev) : null;
    if (!before?.on || this.fitPending) {
      // Everything is displayed until now; the first window is cut from where the screen is,
      // once this update is over. The rules wait for that cut: written now, they would have
      // every block laid out whole first, where the engine skips those far from the screen.
      this.scroller = scrollerOf(this.view.dom);
      if (!this.fitPending) {
        this.fitPending = true;
        queueMicrotask(() => {
          this.fitPending = false;
          this.fitToScreen(true);
          if (!this.field.on) return;
          this.writeSheet();
          this.scheduleMeasure();
          this.hold();
        });
      }
      return;
    }
    this.writeSheet();
    this.scheduleMeasure();
    if (prev && prev.doc !== this.view.state.doc) {
      // The window's own moves are fitted already.
      this.scheduleCheck();
    }
  }

  /**
   * When the caret's block is displayed only as the selection's, the window goes there in the
   * next frame, and the screen with it: what is typed meets the block among its neighbours, as
   * on screen. Not at once: the engine would lose track of its caret in the blocks it lays out
   * anew in the middle of a key press, and type before it.
   */
  revealCaret(): void {
    if (!this.field.on || this.revealFrame) return;
    this.revealFrame = requestAnimationFrame(() => {
      this.revealFrame = 0;
      const range = this.aroundCaret(this.view.state);
      if (!range) return;
      this.move(range.first, range.end);
      this.view.dispatch(this.view.state.tr.scrollIntoView());
    });
  }

  /**
   * The blocks within `above` and `below` screens of the selection's head in `state`, by their
   * estimates, when the head lies outside the window; else null.
   */
  aroundCaret(state: EditorState, above = 2, below = 2): BlockRange | null {
    const field = windowKey.getState(state);
    const { doc, selection } = state;
    const index = indexAt(doc, selection.head);
    if (!field?.on || (index >= field.first && index < field.end)) return null;
    const vp = this.viewport();
    const screen = Math.max(200, vp.bottom - vp.top);
    const reach = (direction: 1 | -1, screens: number) => {
      let at = index;
      for (let height = 0; height < screens * screen && at + direction >= 0 && at + direction < doc.childCount; ) {
        at += direction;
        height += this.estimate(doc.child(at));
      }
      return at;
    };
    return { first: reach(-1, above), end: reach(1, below) + 1 };
  }

  /**
   * The window for a selection put at `state`'s head far from it: the scroll to it brings the
   * head's block to the screen's bottom edge when it lies below, to its top edge when above, and
   * the window reaches more than a screen beyond that screen both ways, so that the scroll does not
   * move it again.
   */
  jumpTo(state: EditorState, before: WindowField): BlockRange | null {
    const down = indexAt(state.doc, state.selection.head) >= before.end;
    return this.aroundCaret(state, down ? 2.5 : 1.5, down ? 1.5 : 2.5);
  }

  private move(first: number, end: number): void {
    // Typing not yet read would be undone on screen: the update puts the caret back where the
    // editor last knew it, and the next key lands before the last.
    flushPendingInput(this.view);
    this.view.dispatch(moveWindow(this.view.state.tr, { first, end }));
  }

  private readonly onScroll = (event?: Event) => {
    if (!this.field.on) return;
    const target = event?.target;
    if (target instanceof globalThis.Node && target !== document && !target.contains(this.view.dom)) return;
    this.settle();
    this.fitToScreen(false);
    this.hold();
  };

  // Printing lays out every block (the hiding rules hold on screen only), so every block must be
  // built first: the window takes in the whole document until the print is over.
  private readonly onBeforePrint = () => {
    const field = this.field;
    if (!field.on || (field.first === 0 && field.end === this.view.state.doc.childCount)) return;
    this.move(0, this.view.state.doc.childCount);
  };

  private readonly onAfterPrint = () => {
    if (this.field.on) this.fitToScreen(true);
  };

  private readonly onResize = () => {
    if (!this.field.on) return;
    this.settle();
    this.hold();
  };

  /**
   * Keeps the screen still through late changes of height above it (the kit's code blocks build
   * their editors as they near the screen, images load): the block the screen is held by (see
   * `displayedOnScreen`) must have moved by the scroll since, and by nothing else. The engine's own scroll anchoring
   * is off in the window, as it fights the spacers.
   */
  private settle(): void {
    const held = this.held;
    if (!held || !held.element.isConnected || held.element.getClientRects().length === 0) return;
    const expected = held.top - (this.scrollTop() - held.scroll);
    const top = held.element.getBoundingClientRect().top;
    if (Math.abs(top - expected) >= 0.5) this.scrollBy(top - expected);
  }

  /** Remembers the block the screen is held by, where it is, and the scroll offset. */
  private hold(): void {
    this.held = null;
    if (!this.field.on) return;
    const anchor = this.displayedOnScreen(this.viewport());
    const element = anchor && this.element(anchor.index);
    if (anchor && element) this.held = { element, top: anchor.top, scroll: this.scrollTop() };
  }


  private scheduleCheck(): void {
    cancelAnimationFrame(this.checkFrame);
    this.checkFrame = requestAnimationFrame(() => this.fitToScreen(false));
  }

  private viewport(): Viewport {
    if (this.scroller) {
      const r = this.scroller.getBoundingClientRect();
      return { top: Math.max(0, r.top), bottom: Math.min(window.innerHeight, r.bottom) };
    }
    return { top: 0, bottom: window.innerHeight };
  }

  /**
   * Moves the window to two screens above the screen to two below, when it no longer reaches one
   * screen beyond it (`force`: in any case).
   */
  private fitToScreen(force: boolean): void {
    const field = this.field;
    if (!field.on || !this.view.dom.isConnected) return;
    const { doc } = this.view.state;
    const count = doc.childCount;
    const firstEl = this.element(field.first);
    const lastEl = this.element(field.end - 1);
    if (!firstEl || !lastEl) return;
    const vp = this.viewport();
    const screen = Math.max(200, vp.bottom - vp.top);
    const top = firstEl.getBoundingClientRect().top;
    const bottom = lastEl.getBoundingClientRect().bottom;
    const reachesUp = field.first === 0 || top <= vp.top - screen;
    const reachesDown = field.end >= count || bottom >= vp.bottom + screen;
    if (!force && reachesUp && reachesDown) return;
    const box = this.view.dom.getBoundingClientRect();
    const padding = getComputedStyle(this.view.dom);
    const contentTop = box.top + parseFloat(padding.paddingTop);
    const contentBottom = box.bottom - parseFloat(padding.paddingBottom);
    // A block and where its top is now: above or below the window, the space laid out stands
    // for the hidden blocks in proportion to their estimates, however those have changed since.
    // Where no space stands for them yet (the window just came on, its spacers not yet written,
    // and hidden blocks kept out of the page), their estimates do: read as the few pixels laid
    // out, the screens below would reach the document's end, and the window with every block
    // that arrives after.
    const space = (from: number, to: number, laidOut: number) => (laidOut >= to - from ? laidOut : this.runHeight(doc, { first: from, end: to }));
    const blockAt = (y: number): { index: number; top: number } => {
      if (y < top) {
        const above = space(0, field.first, top - contentTop);
        const { index, start } = this.walk(doc, 0, field.first, (y - (top - above)) / Math.max(1, above));
        return { index, top: top - above + start * above };
      }
      if (y >= bottom) {
        const below = space(field.end, count, contentBottom - bottom);
        const { index, start } = this.walk(doc, field.end, count, (y - bottom) / Math.max(1, below));
        return { index, top: bottom + start * below };
      }
      for (let i = field.first; i < field.end; i++) {
        const r = this.element(i)?.getBoundingClientRect();
        if (r && r.bottom > y) return { index: i, top: r.top };
      }
      return { index: field.end - 1, top: bottom };
    };
    const first = blockAt(vp.top - 2 * screen).index;
    const end = Math.min(count, blockAt(vp.bottom + 2 * screen).index + 1);
    if (first === field.first && end === field.end) return;
    // Keeps the screen still: a displayed block on it stays where it is; over a spacer, the
    // block at the top of the screen stays where the spacer put it.
    const anchor = this.displayedOnScreen(vp) ?? blockAt(Math.max(vp.top, contentTop));
    this.move(first, end);
    const now = this.element(anchor.index)?.getBoundingClientRect();
    if (now && now.top !== anchor.top) this.scrollBy(now.top - anchor.top);
  }

  /**
   * The displayed block that holds the screen still, and its top: the caret's when it is on the
   * screen (where the reader's eyes are; blocks above it may still change height as the kit's
   * code blocks build their editors), else the first on the screen.
   */
  private displayedOnScreen(vp: Viewport): { index: number; top: number } | null {
    const onScreen = (index: number) => {
      const element = this.element(index);
      if (!element || element.getClientRects().length === 0) return null;
      const r = element.getBoundingClientRect();
      return r.bottom > vp.top && r.top < vp.bottom ? r : null;
    };
    const { doc, selection } = this.view.state;
    const caret = indexAt(doc, selection.head);
    const caretRect = onScreen(caret);
    if (caretRect) return { index: caret, top: caretRect.top };
    for (const range of this.field.shown) {
      for (let i = range.first; i < range.end; i++) {
        const r = onScreen(i);
        if (r) return { index: i, top: r.top };
      }
    }
    return null;
  }

  /**
   * The block of [from, to) at `fraction` of their summed estimates (clamped to the range), and
   * the fraction at which it starts.
   */
  private walk(doc: Node, from: number, to: number, fraction: number): { index: number; start: number } {
    if (to <= from) return { index: Math.max(0, Math.min(from, doc.childCount - 1)), start: 0 };
    const key = `${from}:${to}`;
    let sums = this.sums.get(key);
    if (!sums) {
      sums = new Float64Array(to - from + 1);
      for (let i = from, at = 0; i < to; i++) sums[i - from + 1] = at += this.estimate(doc.child(i));
      // The window moves with the screen: only the stretches around the latest ones are kept.
      if (this.sums.size >= 4) this.sums.clear();
      this.sums.set(key, sums);
    }
    const total = sums[to - from]!;
    const target = Math.max(0, fraction) * total;
    // The last block that starts at or before the target, short of the last one.
    let low = 0;
    let high = to - from - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (sums[middle]! <= target) low = middle;
      else high = middle - 1;
    }
    return { index: from + low, start: sums[low]! / total };
  }

  /**
   * The element of top-level block `index`, or null for a stand-in without one: its own index
   * among the editor's views of its children, give or take the editor's widgets. The views, not
   * the page's child list: the engine finds a child by index by walking from the last one asked.
   */
  private element(index: number): BlockElement | null {
    if (index < 0 || index >= this.view.state.doc.childCount) return null;
    // The editor reuses a block's view for an equal block, so views are told from widgets (a
    // cursor, say) by whether they show a block at all, not by which one.
    let at = index;
    for (const widget of this.widgetIndices()) {
      if (widget > at) break;
      at++;
    }
    const desc = this.childViews()[at];
    return desc?.node && desc.dom.nodeType === desc.dom.ELEMENT_NODE ? (desc.dom as BlockElement) : null;
  }

  private childViews(): ChildView[] {
    return (this.view as unknown as { docView: { children: ChildView[] } }).docView.children;
  }

  /** Indices of the editor's child views that are widgets, found from the start (where they usually are). */
  private widgetIndices(): number[] {
    if (this.widgets) return this.widgets;
    const children = this.childViews();
    let missing = children.length - this.view.state.doc.childCount;
    const found: number[] = [];
    for (let i = 0; i < children.length && missing > 0; i++) {
      if (children[i]!.node) continue;
      found.push(i);
      missing--;
    }
    return (this.widgets = found);
  }

  private scrollTop(): number {
    return this.scroller ? this.scroller.scrollTop : (document.scrollingElement?.scrollTop ?? 0);
  }

  private scrollBy(dy: number): void {
    if (this.scroller) this.scroller.scrollTop += dy;
    else window.scrollBy(0, dy);
  }

  estimate(node: Node): number {
    const known = this.heights.get(node);
    if (known !== undefined) return known;
    const kind = this.kinds.get(node.type.name);
    return kind ? kind.total / kind.count : FIRST_GUESS_PX;
  }

  private runHeight(doc: Node, run: BlockRange): number {
    const key = `${run.first}:${run.end}`;
    let height = this.runHeights.get(key);
    if (height === undefined) {
      height = 0;
      for (let i = run.first; i < run.end; i++) height += this.estimate(doc.child(i));
      height = Math.round(height);
      this.runHeights.set(key, height);
    }
    return height;
  }

  /**
   * Writes the rules for the window: hidden blocks not displayed, the first and last hidden runs
   * as the editor's spacers, a run between as the margin of the block after it.
   */
  private writeSheet(): void {
    const { doc } = this.view.state;
    const count = doc.childCount;
    const editor = `.ProseMirror[data-block-window="${this.id}"]`;
    const rules = [
      `${editor} { overflow-anchor: none; }`,
      // The editor's widgets (a cursor, say) sit among the blocks and stay.
      `${editor} > :not(.${SHOWN_CLASS}):not(.ProseMirror-widget) { display: none !important; }`,
      // The few screens displayed are laid out whole: blocks skipped by the engine would change
      // height as they near the screen.
      `${editor} > * { content-visibility: visible !important; }`,
      `${editor}::before, ${editor}::after { content: ""; display: block; }`,
    ];
    this.write("rules", `@media screen {\n${rules.join("\n")}\n}\n`);
    const sizes: string[] = [];
    let before = 0;
    let after = 0;
    let gap = 0;
    for (const run of hiddenRuns(this.field.shown, count)) {
      const height = this.runHeight(doc, run);
      if (run.first === 0) before = height;
      else if (run.end === count) after = height;
      else sizes.push(`${editor} > .${GAP_CLASS}-${gap++} { margin-top: ${height}px !important; }`);
    }
    sizes.push(`${editor}::before { height: ${before}px; }`);
    sizes.push(`${editor}::after { height: ${after}px; }`);
    this.write("sizes", `@media screen {\n${sizes.join("\n")}\n}\n`);
  }

  private write(sheet: "rules" | "sizes", css: string): void {
    if (css === this.written[sheet]) return;
    this.written[sheet] = css;
    this[sheet].textContent = css;
  }

  private scheduleMeasure(): void {
    if (this.measureFrame) return;
    this.measureFrame = requestAnimationFrame(() => {
      this.measureFrame = 0;
      this.measure();
    });
  }

  /** Records the height of each displayed block not yet measured, as the distance to the next. */
  private measure(): void {
    const field = this.field;
    if (!field.on || !this.view.dom.isConnected) return;
    const { doc } = this.view.state;
    for (const range of field.shown) {
      let previous: { node: Node; top: number } | null = null;
      for (let i = range.first; i < range.end && i < doc.childCount; i++) {
        const el = this.element(i);
        // Not laid out (yet): nothing to measure against.
        if (!el || el.getClientRects().length === 0) {
          previous = null;
          continue;
        }
        const node = doc.child(i);
        const top = el.getBoundingClientRect().top;
        if (previous && !this.heights.has(previous.node)) this.record(previous.node, top - previous.top);
        previous = { node, top };
      }
    }
  }

  private record(node: Node, height: number): void {
    if (!(height > 0)) return;
    this.heights.set(node, height);
    const kind = this.kinds.get(node.type.name) ?? { total: 0, count: 0 };
    kind.total += height;
    kind.count += 1;
    this.kinds.set(node.type.name, kind);
  }
}


function scrollerOf(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if ((overflow === "auto" || overflow === "scroll") && node !== document.body && node !== document.documentElement) return node;
  }
  return null;
}

const windowOf = new WeakMap<EditorView, BlockWindow>();

export const blockWindow = $prose(() => {
  let current: BlockWindow | null = null;
  return new Plugin<WindowField>({
    key: windowKey,
    state: {
      init: (_config, state) => nextField(OFF, state, null),
      apply: (tr, field, _old, state) => (field.on || tr.docChanged ? nextField(field, state, tr) : field),
    },
    // A selection put far from the window and scrolled to (a jump, a search) takes the window
    // with it in the same update: the blocks around it are built once, with the screen already
    // there, instead of its block alone first and the rest when the scroll reaches the window.
    // Only for a selection put into a block not displayed: typing, in its block as displayed,
    // reaches the window in the next frame (see `revealCaret`).
    appendTransaction: (transactions, old, state) => {
      if (!current || !transactions.some((tr) => tr.scrolledIntoView && tr.selectionSet) || transactions.some((tr) => tr.docChanged || tr.getMeta(windowKey))) return null;
      const before = windowKey.getState(old);
      const index = indexAt(state.doc, state.selection.head);
      if (!before?.on || before.shown.some((r) => index >= r.first && index < r.end)) return null;
      const range = current.jumpTo(state, before);
      return range ? moveWindow(state.tr, range).setMeta("addToHistory", false) : null;
    },
    view: (view) => {
      const shown = new BlockWindow(view);
      windowOf.set(view, shown);
      current = shown;
      return {
        update: (_view, prev) => shown.update(prev),
        destroy: () => {
          windowOf.delete(view);
          if (current === shown) current = null;
          shown.destroy();
        },
      };
    },
    props: {
      decorations: (state) => windowKey.getState(state)?.decorations ?? null,
      handleKeyDown(view, event) {
        const shown = windowOf.get(view);
        if (!shown || event.isComposing) return false;
        const { state } = view;
        const mod = event.ctrlKey || event.metaKey;
        // The engine's own moves to the document's ends stop at the last displayed block.
        if (mod && !event.altKey && (event.key === "Home" || event.key === "End")) {
          const end = event.key === "End" ? Selection.atEnd(state.doc) : Selection.atStart(state.doc);
          const selection = event.shiftKey ? TextSelection.between(state.selection.$anchor, end.$head) : end;
          view.dispatch(state.tr.setSelection(selection).scrollIntoView());
          return true;
        }
        const printable = event.key.length === 1 && !mod && !event.altKey;
        const { from, to, empty } = state.selection;
        // Typing far from the screen: the window goes to the caret, and the screen with it.
        if (!/^(Shift|Control|Alt|Meta|CapsLock)$/.test(event.key)) shown.revealCaret();
        // A selection reaching into hidden blocks is replaced by the editor, not the engine,
        // which would delete only what it displays.
        if (printable && !empty && !(shown.shows(indexAt(state.doc, from)) && shown.shows(indexAt(state.doc, Math.max(from, to - 1))))) {
          view.dispatch(view.state.tr.deleteSelection().scrollIntoView());
        }
        return false;
      },
    },
  });
});


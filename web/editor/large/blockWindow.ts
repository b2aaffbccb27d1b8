// In a long document only the top-level blocks near the screen (and the caret) are displayed;
// the others are `display: none`, and two spacers of their estimated height keep the scroll
// bar and the screen where they would be. A key press then styles, lays out and paints a few
// screens, not the whole document, as code editors do with their lines. The rules live in one
// style sheet of nth-child ranges, so the editor's DOM is never touched, and they hold on screen
// only: printing lays out every block.
//
// What is not displayed is out of the engine's reach: its find-in-page and its accessibility
// tree see the displayed blocks only. Short documents are not windowed at all.
import type { Node } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, Selection, TextSelection, type EditorState } from "@milkdown/kit/prose/state";
import { Decoration, DecorationSet, type EditorView } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";
import { changedBlocks } from "./changes";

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

interface Viewport {
  top: number;
  bottom: number;
}

type BlockElement = HTMLElement & { pmViewDesc?: { node?: Node } };

let windows = 0;

class BlockWindow {
  private on = false;
  // The window that follows the screen; the selection's blocks are displayed besides.
  private first = 0;
  private end = 0;
  private shown: BlockRange[] = [];
  private readonly id = String(++windows);
  private readonly sheet = document.createElement("style");
  private readonly heights = new WeakMap<Node, number>();
  private readonly kinds = new Map<string, { total: number; count: number }>();
  // Estimated heights of hidden runs, kept while the blocks they hold stay as they are.
  private runHeights = new Map<string, number>();
  private scroller: HTMLElement | null = null;
  private measureFrame = 0;
  private checkFrame = 0;
  private written = "";

  constructor(private readonly view: EditorView) {
    view.dom.dataset.blockWindow = this.id;
    document.head.append(this.sheet);
    document.addEventListener("scroll", this.onScroll, { capture: true, passive: true });
    window.addEventListener("resize", this.onScroll, { passive: true });
    this.update(view.state.doc, null);
  }

  destroy(): void {
    document.removeEventListener("scroll", this.onScroll, { capture: true });
    window.removeEventListener("resize", this.onScroll);
    cancelAnimationFrame(this.measureFrame);
    cancelAnimationFrame(this.checkFrame);
    this.sheet.remove();
    delete this.view.dom.dataset.blockWindow;
  }

  /** Whether block `index` is displayed. */
  shows(index: number): boolean {
    return !this.on || this.shown.some((r) => index >= r.first && index < r.end);
  }

  /** After a change of the editor's state (`prev` null on creation). */
  update(doc: Node, prev: EditorState | null): void {
    const count = doc.childCount;
    if (!this.on) {
      if (count < WINDOW_MIN_BLOCKS) return;
      this.on = true;
      this.scroller = scrollerOf(this.view.dom);
      // Everything is displayed until now; the first window is cut from where the screen is.
      this.first = 0;
      this.end = count;
      this.apply();
      this.fitToScreen(true);
      this.scheduleMeasure();
      return;
    }
    if (count < WINDOW_OFF_BLOCKS) {
      this.on = false;
      this.shown = [];
      this.write("");
      return;
    }
    if (prev && prev.doc !== doc) {
      const change = changedBlocks(prev.doc, doc);
      if (change) {
        const changed = { first: boundaryIndex(prev.doc, change.fromBefore), end: boundaryIndex(prev.doc, change.toBefore) };
        const delta = count - prev.doc.childCount;
        const inside = this.shown.some((r) => changed.first >= r.first && changed.end <= r.end);
        const mapped = mapRange({ first: this.first, end: this.end }, changed, delta, count);
        this.first = mapped.first;
        this.end = mapped.end;
        // Runs keep their heights through a change among the displayed blocks that moves none.
        if (!inside || delta !== 0) this.runHeights.clear();
      }
    }
    this.apply();
    this.scheduleMeasure();
    this.scheduleCheck();
  }

  /**
   * Moves the window to the block that holds `pos` when only the selection's pin displays it:
   * typing there must meet the block among its neighbours, as on screen.
   */
  reveal(pos: number): boolean {
    if (!this.on) return false;
    const { doc } = this.view.state;
    const index = indexAt(doc, pos);
    if (index >= this.first && index < this.end) return false;
    const screen = Math.max(200, this.viewport().bottom - this.viewport().top);
    const around = (direction: 1 | -1) => {
      let at = index;
      for (let height = 0; height < 2 * screen && at + direction >= 0 && at + direction < doc.childCount; ) {
        at += direction;
        height += this.estimate(doc.child(at));
      }
      return at;
    };
    this.first = around(-1);
    this.end = around(1) + 1;
    this.apply();
    this.scheduleMeasure();
    return true;
  }

  private readonly onScroll = (event?: Event) => {
    if (!this.on) return;
    const target = event?.target;
    if (target instanceof globalThis.Node && target !== document && !target.contains(this.view.dom)) return;
    this.fitToScreen(false);
  };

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
    if (!this.on || !this.view.dom.isConnected) return;
    const { doc } = this.view.state;
    const count = doc.childCount;
    const firstEl = this.element(this.first);
    const lastEl = this.element(this.end - 1);
    if (!firstEl || !lastEl) return;
    const vp = this.viewport();
    const screen = Math.max(200, vp.bottom - vp.top);
    const top = firstEl.getBoundingClientRect().top;
    const bottom = lastEl.getBoundingClientRect().bottom;
    const reachesUp = this.first === 0 || top <= vp.top - screen;
    const reachesDown = this.end >= count || bottom >= vp.bottom + screen;
    if (!force && reachesUp && reachesDown) return;
    const box = this.view.dom.getBoundingClientRect();
    const style = getComputedStyle(this.view.dom);
    const contentTop = box.top + parseFloat(style.paddingTop);
    const contentBottom = box.bottom - parseFloat(style.paddingBottom);
    // A block and where its top is now: above or below the window, the space laid out stands
    // for the hidden blocks in proportion to their estimates, however those have changed since.
    const blockAt = (y: number): { index: number; top: number } => {
      if (y < top) {
        const { index, start } = this.walk(doc, 0, this.first, (y - contentTop) / Math.max(1, top - contentTop));
        return { index, top: contentTop + start * (top - contentTop) };
      }
      if (y >= bottom) {
        const { index, start } = this.walk(doc, this.end, count, (y - bottom) / Math.max(1, contentBottom - bottom));
        return { index, top: bottom + start * (contentBottom - bottom) };
      }
      for (let i = this.first; i < this.end; i++) {
        const r = this.element(i)?.getBoundingClientRect();
        if (r && r.bottom > y) return { index: i, top: r.top };
      }
      return { index: this.end - 1, top: bottom };
    };
    const first = blockAt(vp.top - 2 * screen).index;
    const end = Math.min(count, blockAt(vp.bottom + 2 * screen).index + 1);
    if (first === this.first && end === this.end) return;
    // Keeps the screen still: the block at its top stays where it is (where the spacer put it,
    // for a block not displayed until now).
    const anchor = blockAt(Math.max(vp.top, contentTop));
    this.first = first;
    this.end = end;
    this.apply();
    const now = this.element(anchor.index)?.getBoundingClientRect();
    if (now && now.top !== anchor.top) this.scrollBy(now.top - anchor.top);
    this.scheduleMeasure();
  }

  /**
   * The block of [from, to) at `fraction` of their summed estimates (clamped to the range), and
   * the fraction at which it starts.
   */
  private walk(doc: Node, from: number, to: number, fraction: number): { index: number; start: number } {
    if (to <= from) return { index: Math.max(0, Math.min(from, doc.childCount - 1)), start: 0 };
    let total = 0;
    for (let i = from; i < to; i++) total += this.estimate(doc.child(i));
    const target = Math.max(0, fraction) * total;
    let at = 0;
    for (let i = from; i < to; i++) {
      const height = this.estimate(doc.child(i));
      if (at + height > target) return { index: i, start: at / total };
      at += height;
    }
    return { index: to - 1, start: (total - this.estimate(doc.child(to - 1))) / total };
  }

  /** The element of top-level block `index`: its own index, give or take the editor's widgets. */
  private element(index: number): BlockElement | null {
    const at = this.elementIndex(index);
    return at === null ? null : (this.view.dom.children[at] as BlockElement);
  }

  /** Where among the editor's child elements block `index` is (widgets sit between blocks). */
  private elementIndex(index: number): number | null {
    const node = this.view.state.doc.maybeChild(index);
    const elements = this.view.dom.children;
    for (let i = index; node && i < index + 4 && i < elements.length; i++) {
      if ((elements[i] as BlockElement).pmViewDesc?.node === node) return i;
    }
    return null;
  }

  private scrollBy(dy: number): void {
    if (this.scroller) this.scroller.scrollTop += dy;
    else window.scrollBy(0, dy);
  }

  private estimate(node: Node): number {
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
   * Writes the rules for the window and the selection's blocks: the rest hidden, the first and
   * last hidden runs as the editor's spacers, a run between as the margin of the block after it.
   */
  private apply(): void {
    if (!this.on) return;
    const { doc, selection } = this.view.state;
    const count = doc.childCount;
    this.end = Math.max(1, Math.min(this.end, count));
    this.first = Math.max(0, Math.min(this.first, this.end - 1));
    // The selection's blocks (displayed already by their class, see `selectionBlocks`).
    const pins = [indexAt(doc, selection.head), indexAt(doc, selection.anchor)];
    this.shown = displayedRanges({ first: this.first, end: this.end }, pins, count);
    const editor = `.ProseMirror[data-block-window="${this.id}"]`;
    // Rules count child elements, and the editor's widgets (a cursor, say) sit among the blocks:
    // the rules are written anew after every update, from where the blocks are now.
    const nth = (index: number) => `:nth-child(${(this.elementIndex(index) ?? index) + 1})`;
    const rules: string[] = [];
    let before = 0;
    let after = 0;
    for (const run of hiddenRuns(this.shown, count)) {
      const height = this.runHeight(doc, run);
      const from = run.first === 0 ? 1 : (this.elementIndex(run.first - 1) ?? run.first - 1) + 2;
      const to = run.end === count ? "" : `:nth-child(-n+${this.elementIndex(run.end) ?? run.end})`;
      rules.push(`${editor} > :nth-child(n+${from})${to}:not(.${SHOWN_CLASS}) { display: none !important; }`);
      if (run.first === 0) before = height;
      else if (run.end === count) after = height;
      else rules.push(`${editor} > ${nth(run.end)} { margin-top: ${height}px !important; }`);
    }
    rules.push(`${editor}::before { content: ""; display: block; height: ${before}px; }`);
    rules.push(`${editor}::after { content: ""; display: block; height: ${after}px; }`);
    this.write(`@media screen {\n${rules.join("\n")}\n}\n`);
  }

  private write(css: string): void {
    if (css === this.written) return;
    this.written = css;
    this.sheet.textContent = css;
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
    if (!this.on || !this.view.dom.isConnected) return;
    const { doc } = this.view.state;
    for (const range of this.shown) {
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

/** Index of the top-level block that starts at the block boundary `pos` (the count at the end). */
function boundaryIndex(doc: Node, pos: number): number {
  return doc.resolve(Math.min(pos, doc.content.size)).index(0);
}

/** Index of the top-level block that holds `pos` (the last block for the document's end). */
function indexAt(doc: Node, pos: number): number {
  return Math.max(0, Math.min(boundaryIndex(doc, pos), doc.childCount - 1));
}

function scrollerOf(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if ((overflow === "auto" || overflow === "scroll") && node !== document.body && node !== document.documentElement) return node;
  }
  return null;
}

const windowKey = new PluginKey<null>("lumora-block-window");

// The engine cannot keep a caret or a selection end in a block it does not display (Chromium
// stalls for minutes). The blocks that hold the selection's ends carry this class, which the
// editor sets in the same update that moves the selection, before it places the selection.
const SHOWN_CLASS = "lumora-selection-block";

function selectionBlocks(state: EditorState): DecorationSet {
  const { doc, selection } = state;
  const decorations: Decoration[] = [];
  for (const pos of new Set([selection.head, selection.anchor])) {
    const $pos = doc.resolve(pos);
    const [from, to] =
      $pos.depth > 0 ? [$pos.before(1), $pos.after(1)] : $pos.nodeAfter ? [pos, pos + $pos.nodeAfter.nodeSize] : $pos.nodeBefore ? [pos - $pos.nodeBefore.nodeSize, pos] : [pos, pos];
    if (to > from && !decorations.some((d) => d.from === from)) decorations.push(Decoration.node(from, to, { class: SHOWN_CLASS }));
  }
  return DecorationSet.create(doc, decorations);
}

export const blockWindow = $prose(
  () =>
    new Plugin({
      key: windowKey,
      view: (view) => {
        const shown = new BlockWindow(view);
        windowOf.set(view, shown);
        return {
          update: (v, prev) => shown.update(v.state.doc, prev),
          destroy: () => {
            windowOf.delete(view);
            shown.destroy();
          },
        };
      },
      props: {
        decorations: (state) => (state.doc.childCount >= WINDOW_OFF_BLOCKS ? selectionBlocks(state) : null),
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
          // The engine mistypes into a block it has only just laid out again (the caret stays
          // before the character), so the editor types that character itself.
          if (!/^(Shift|Control|Alt|Meta|CapsLock)$/.test(event.key) && shown.reveal(state.selection.head)) {
            if (printable && empty) {
              const insert = () => view.state.tr.insertText(event.key, from, to);
              const typed = view.someProp("handleTextInput", (f) => f(view, from, to, event.key, insert));
              if (!typed) view.dispatch(insert());
              view.dispatch(view.state.tr.scrollIntoView());
              return true;
            }
            view.dispatch(view.state.tr.scrollIntoView());
          }
          // A selection reaching into hidden blocks is replaced by the editor, not the engine,
          // which would delete only what it displays.
          if (printable && !empty && !(shown.shows(indexAt(state.doc, from)) && shown.shows(indexAt(state.doc, Math.max(from, to - 1))))) {
            view.dispatch(view.state.tr.deleteSelection().scrollIntoView());
          }
          return false;
        },
      },
    }),
);

const windowOf = new WeakMap<EditorView, BlockWindow>();

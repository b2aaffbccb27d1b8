// Keeps the text in view spell-checked in the desktop window's engine. That engine checks a word
// only as it is typed or when the caret leaves it, so an opened document, or one whose editor was
// built anew, would show no marks until the caret passed each word. While the editor has the
// focus and the user does nothing, the sweep puts the caret on each unchecked word in view, one
// word per task (the engine checks in a task of its own), then puts the user's selection and
// scroll back. Any key, press or wheel ends it at once, the user's selection back first.
// Its context menu offers Ignore and Learn only for a selected word, and a right click there
// selects none: the word under the pointer is selected first.

import { isDesktop } from "../shell";
import { splitFrontMatter } from "./frontMatter";

const INPUT_EVENTS = ["keydown", "mousedown", "pointerdown", "beforeinput", "compositionstart", "paste", "drop", "wheel", "touchstart"];
const START_DELAY_MS = 150;
const SCROLL_DELAY_MS = 250;
const AFTER_INPUT_DELAY_MS = 1500;

/** Letters start a word worth checking; digits alone are never misspelt. */
const WORD = /\p{L}[\p{L}\p{M}\p{N}'’]*/gu;
const WORD_CHAR = /[\p{L}\p{M}\p{N}'’]/u;

/** The word around `offset` in `text` (at its start, inside or at its end), if it holds a letter. */
export function wordAround(text: string, offset: number): [number, number] | null {
  let start = offset;
  let end = offset;
  while (start > 0 && WORD_CHAR.test(text[start - 1])) start--;
  while (end < text.length && WORD_CHAR.test(text[end])) end++;
  return start < end && /\p{L}/u.test(text.slice(start, end)) ? [start, end] : null;
}

/** Offsets where checkable words start in `text`. */
export function wordStarts(text: string): number[] {
  return [...text.matchAll(WORD)].map((m) => m.index);
}

// Source lines whose words are not prose: fenced code, math blocks and front matter.
const FENCE = /^ {0,3}(`{3,}|~{3,}|\$\$)/;

/**
 * The offsets of the prose words of the Markdown source `text` on lines `first` to `last`
 * (counted from 0) and columns below `columns`: code (fenced or inline), math, link targets,
 * addresses and HTML tags are left out.
 */
export function sourceWordOffsets(text: string, first: number, last: number, columns: number): number[] {
  const offsets: number[] = [];
  let fence: string | null = null;
  let lineStart = 0;
  let line = 0;
  // The same rule that keeps front matter out of the formatted view: a file may open with a rule.
  const frontEnd = splitFrontMatter(text).head.length;
  while (lineStart <= text.length && line <= last) {
    let lineEnd = text.indexOf("\n", lineStart);
    if (lineEnd < 0) lineEnd = text.length;
    const content = text.slice(lineStart, lineEnd).replace(/\r$/, "");
    const opener = FENCE.exec(content)?.[1] ?? null;
    const inFrontMatter = lineStart < frontEnd;
    const inside = fence !== null || inFrontMatter;
    if (inFrontMatter) {
      // not prose, and no fence opens there
    } else if (fence !== null) {
      if (opener !== null && opener[0] === fence[0] && opener.length >= fence.length) fence = null;
    } else if (opener !== null) {
      fence = opener;
    }
    if (!inside && opener === null && line >= first && !/^( {4}|\t)/.test(content)) {
      const prose = content
        .replace(/(`+)[^`]*?\1|\$[^$]*\$|\]\([^)]*\)|<[^>]*>|\b\w+:\/\/\S+|\S+@\S+\.\S+/g, (m) => " ".repeat(m.length))
        .slice(0, columns);
      for (const at of wordStarts(prose)) offsets.push(lineStart + at);
    }
    lineStart = lineEnd + 1;
    line++;
  }
  return offsets;
}

interface SweepTarget {
  /** The element that takes the caret (and must hold the focus). */
  editing(): HTMLElement | null;
  /** Caret placements on the words in view not checked yet. */
  spots(): Array<() => void>;
  /** Takes the user's selection; the function puts it back. */
  keepSelection(): () => void;
  /** Where the selection is now, to see whether someone else moved it. */
  where(): unknown[];
  /** The word under the caret, selected, when the selection is a caret. */
  selectWordAtCaret(): void;
}

const tick = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function scrollersOf(element: HTMLElement): Array<[Element, number, number]> {
  const found: Array<[Element, number, number]> = [];
  for (let node: Element | null = element; node; node = node.parentElement) {
    if (node.scrollHeight > node.clientHeight || node.scrollWidth > node.clientWidth) found.push([node, node.scrollTop, node.scrollLeft]);
  }
  return found;
}

function putScrollBack(scrollers: Array<[Element, number, number]>) {
  for (const [node, top, left] of scrollers) {
    if (node.scrollTop !== top) node.scrollTop = top;
    if (node.scrollLeft !== left) node.scrollLeft = left;
  }
}

function viewBox(element: HTMLElement): { top: number; bottom: number } {
  let top = 0;
  let bottom = window.innerHeight;
  for (let node: Element | null = element.parentElement; node; node = node.parentElement) {
    if (node.scrollHeight > node.clientHeight) {
      const box = node.getBoundingClientRect();
      top = Math.max(top, box.top);
      bottom = Math.min(bottom, box.bottom);
    }
  }
  return { top, bottom };
}

const NOT_PROSE = '[spellcheck="false"], [contenteditable="false"], code, pre, .katex';

/** The formatted editor: `root` holds the editing element (made later by the kit). */
export function richSweepTarget(root: HTMLElement): SweepTarget {
  // How many words of each text node have been visited.
  const visited = new WeakMap<Text, number>();
  const editing = () => root.querySelector<HTMLElement>(".ProseMirror");
  return {
    editing,
    spots() {
      const editor = editing();
      if (!editor) return [];
      const { top, bottom } = viewBox(editor);
      const spots: Array<() => void> = [];
      const walker = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
        const text = node;
        if (!text.parentElement || text.parentElement.closest(NOT_PROSE)) continue;
        const starts = wordStarts(text.data);
        const done = visited.get(text) ?? 0;
        if (done >= starts.length) continue;
        const box = text.parentElement.getBoundingClientRect();
        if (box.bottom < top || box.top > bottom || box.height === 0) continue;
        starts.slice(done).forEach((at, i) =>
          spots.push(() => {
            visited.set(text, done + i + 1);
            getSelection()?.collapse(text, at);
          }),
        );
      }
      return spots;
    },
    keepSelection() {
      const selection = getSelection();
      const kept = selection && selection.rangeCount > 0 ? selection.getRangeAt(0).cloneRange() : null;
      const backward = selection ? selection.anchorNode === kept?.endContainer && selection.anchorOffset === kept?.endOffset && !kept?.collapsed : false;
      return () => {
        const now = getSelection();
        if (!now || !kept || !kept.startContainer.isConnected || !kept.endContainer.isConnected) return;
        if (backward) now.setBaseAndExtent(kept.endContainer, kept.endOffset, kept.startContainer, kept.startOffset);
        else now.setBaseAndExtent(kept.startContainer, kept.startOffset, kept.endContainer, kept.endOffset);
      };
    },
    where() {
      const s = getSelection();
      return s ? [s.anchorNode, s.anchorOffset, s.focusNode, s.focusOffset] : [];
    },
    selectWordAtCaret() {
      const selection = getSelection();
      const node = selection?.anchorNode;
      if (!selection || !selection.isCollapsed || !(node instanceof Text) || node.parentElement?.closest(NOT_PROSE)) return;
      const word = wordAround(node.data, selection.anchorOffset);
      if (word) selection.setBaseAndExtent(node, word[0], node, word[1]);
    },
  };
}

/** The source editor's text area (wrap off, one font): lines and columns in view by measure. */
export function sourceSweepTarget(area: HTMLTextAreaElement): SweepTarget & { replaced(): void } {
  let checked = new Set<string>();
  let measure: CanvasRenderingContext2D | null = null;
  const charWidth = () => {
    measure ??= document.createElement("canvas").getContext("2d");
    if (!measure) return 8;
    const style = getComputedStyle(area);
    measure.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    return measure.measureText("0000000000").width / 10 || 8;
  };
  return {
    editing: () => area,
    replaced() {
      checked = new Set();
    },
    spots() {
      const style = getComputedStyle(area);
      const lineHeight = parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.5 || 20;
      const padTop = parseFloat(style.paddingTop) || 0;
      const padLeft = parseFloat(style.paddingLeft) || 0;
      const first = Math.max(0, Math.floor((area.scrollTop - padTop) / lineHeight));
      const last = Math.ceil((area.scrollTop + area.clientHeight - padTop) / lineHeight);
      const columns = Math.floor((area.scrollLeft + area.clientWidth - padLeft) / charWidth());
      const text = area.value;
      const spots: Array<() => void> = [];
      for (const at of sourceWordOffsets(text, first, last, columns)) {
        const key = `${at}:${text.slice(at, at + 24)}`;
        if (checked.has(key)) continue;
        spots.push(() => {
          checked.add(key);
          area.setSelectionRange(at, at);
        });
      }
      return spots;
    },
    keepSelection() {
      const { selectionStart, selectionEnd, selectionDirection } = area;
      return () => area.setSelectionRange(selectionStart, selectionEnd, selectionDirection ?? "none");
    },
    where: () => [area.selectionStart, area.selectionEnd],
    selectWordAtCaret() {
      if (area.selectionStart !== area.selectionEnd) return;
      const word = wordAround(area.value, area.selectionStart);
      if (word) area.setSelectionRange(word[0], word[1]);
    },
  };
}

/**
 * Sweeps `target` when it gets the focus, after a scroll and when `refresh` is called (a new
 * text, a new editor); the answer's `stop` ends everything, a sweep under way included.
 */
export function keepSpellChecked(target: SweepTarget, root: HTMLElement): { refresh(): void; stop(): void } {
  // Other engines check the text of a focused field by themselves.
  if (!isDesktop()) return { refresh() {}, stop() {} };
  let timer: ReturnType<typeof setTimeout> | undefined;
  let running = false;
  let alive = true;
  let abortRun: (() => void) | null = null;

  const schedule = (delay: number) => {
    clearTimeout(timer);
    if (alive) timer = setTimeout(() => void run(), delay);
  };

  async function run() {
    const editing = target.editing();
    if (running || !editing || document.activeElement !== editing) return;
    const spots = target.spots();
    if (spots.length === 0) return;
    running = true;
    const scrollers = scrollersOf(editing);
    const putSelectionBack = target.keepSelection();
    let placed: unknown[] = [];
    // Someone else (the page's own code) moved the selection during the sweep: theirs stands.
    const movedByOthers = () => {
      const now = target.where();
      return placed.length > 0 && (now.length !== placed.length || now.some((v, i) => v !== placed[i]));
    };
    let aborted = false;
    // The sweep's caret moves are no news to the editors, whose selection stays the user's.
    const hideSelectionChange = (event: Event) => event.stopImmediatePropagation();
    const finish = (interrupted: boolean) => {
      if (aborted) return;
      aborted = true;
      abortRun = null;
      const foreign = movedByOthers();
      if (document.activeElement === editing && !foreign) putSelectionBack();
      putScrollBack(scrollers);
      for (const name of INPUT_EVENTS) window.removeEventListener(name, onInput, true);
      if (interrupted || foreign) {
        window.removeEventListener("selectionchange", hideSelectionChange, true);
        // The editors missed that move while the sweep hid it: tell them now.
        if (foreign) document.dispatchEvent(new Event("selectionchange"));
        schedule(AFTER_INPUT_DELAY_MS);
      }
    };
    const onInput = () => finish(true);
    abortRun = () => finish(false);
    window.addEventListener("selectionchange", hideSelectionChange, true);
    for (const name of INPUT_EVENTS) window.addEventListener(name, onInput, true);
    try {
      for (const spot of spots) {
        if (aborted || document.activeElement !== editing || movedByOthers()) break;
        spot();
        placed = target.where();
        putScrollBack(scrollers);
        await tick();
      }
      // The last word is checked once the caret leaves it, in the next task.
      finish(false);
      await tick();
    } finally {
      window.removeEventListener("selectionchange", hideSelectionChange, true);
      running = false;
    }
  }

  const onFocus = () => schedule(START_DELAY_MS);
  const onScroll = () => schedule(SCROLL_DELAY_MS);
  const onContextMenu = () => target.selectWordAtCaret();
  root.addEventListener("focusin", onFocus);
  root.addEventListener("contextmenu", onContextMenu);
  document.addEventListener("scroll", onScroll, true);
  schedule(START_DELAY_MS);
  return {
    refresh: () => schedule(START_DELAY_MS),
    stop() {
      alive = false;
      clearTimeout(timer);
      abortRun?.();
      root.removeEventListener("focusin", onFocus);
      root.removeEventListener("contextmenu", onContextMenu);
      document.removeEventListener("scroll", onScroll, true);
    },
  };
}

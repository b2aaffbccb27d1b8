// Where the user was in each tab (scroll position, caret, selection), kept while its editor is
// rebuilt (another theme) or replaced (the other view, another tab) and put back in the next one.
import { Selection, TextSelection } from "@milkdown/kit/prose/state";
import type { Node } from "@milkdown/kit/prose/model";
import type { EditorView } from "@milkdown/kit/prose/view";
import { findCaret, shownCaretContext, sourceCaretContext, type CaretContext } from "./placeMapping";
import { tabMemory } from "./tabMemory";

export interface Place {
  view: "rich" | "source";
  scrollTop: number;
  /** The scroll position as a share of the scroll range, for a view of another height. */
  ratio: number;
  /** The document's size in the view's own terms: an equal size in the same view is the same text. */
  size: number;
  anchor: number;
  head: number;
  caret: CaretContext;
  /** How far below the top of the view the caret was, when it was in view: kept there again. */
  caretTop?: number;
}

const places = tabMemory<Place>();

export function keepPlace(tabId: string, place: Place): void {
  places.set(tabId, place);
}

/** The tab's kept place, taken: it is put back once. */
export function takePlace(tabId: string): Place | undefined {
  const place = places.get(tabId);
  places.delete(tabId);
  return place;
}

function ratioOf(scroller: HTMLElement): number {
  const range = scroller.scrollHeight - scroller.clientHeight;
  return range > 0 ? scroller.scrollTop / range : 0;
}

/** Scrolls to the place: exactly in the same view of the same text, else in proportion. */
export function scrollToPlace(scroller: HTMLElement, place: Place, exact: boolean): void {
  scroller.scrollTop = exact ? place.scrollTop : place.ratio * (scroller.scrollHeight - scroller.clientHeight);
}

// The formatted view's text, block by block, for finding a caret carried from the source view.
interface ShownText {
  text: string;
  blocks: Array<{ from: number; pos: number; node: Node }>;
}

function shownText(doc: Node): ShownText {
  const parts: string[] = [];
  const blocks: ShownText["blocks"] = [];
  let length = 0;
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    blocks.push({ from: length, pos: pos + 1, node });
    const text = node.textContent;
    parts.push(text);
    length += text.length + 1;
    return false;
  });
  return { text: parts.join("\n"), blocks };
}

/** The position of the `offset`th character of the shown text. */
function positionOf(shown: ShownText, offset: number): number | null {
  let block = null;
  for (const candidate of shown.blocks) {
    if (candidate.from > offset) break;
    block = candidate;
  }
  if (!block) return null;
  let left = offset - block.from;
  let position = block.pos;
  let found: number | null = null;
  block.node.forEach((child, childOffset) => {
    if (found !== null) return;
    const length = child.isText ? child.text!.length : 0;
    if (left <= length) found = block.pos + childOffset + left;
    else left -= length;
    position = block.pos + childOffset + child.nodeSize;
  });
  return found ?? position;
}

export function richPlace(view: EditorView, scroller: HTMLElement, scrollTop = scroller.scrollTop, ratio = ratioOf(scroller)): Place {
  const { doc, selection } = view.state;
  const $head = doc.resolve(selection.head);
  const size = doc.content.size;
  const share = size === 0 ? 0 : selection.head / size;
  const caret = $head.parent.isTextblock
    ? shownCaretContext($head.parent.textContent, doc.textBetween($head.start(), selection.head).length, share)
    : { before: "", after: "", share };
  const place: Place = { view: "rich", scrollTop, ratio, size, anchor: selection.anchor, head: selection.head, caret };
  const top = caretTopIn(view, scroller);
  if (top !== null) place.caretTop = top;
  return place;
}

/** The caret's distance from the top of the scroller, or null when it is out of view. */
function caretTopIn(view: EditorView, scroller: HTMLElement): number | null {
  try {
    const caret = view.coordsAtPos(view.state.selection.head);
    const box = scroller.getBoundingClientRect();
    return caret.top >= box.top && caret.bottom <= box.bottom ? caret.top - box.top : null;
  } catch {
    return null;
  }
}

/**
 * Scrolls the formatted view to the place: the caret as far below the top as it was when it was
 * in view (blocks far from the caret may be drawn at estimated heights, so pixels and shares of
 * the height are not to be trusted), else the same scroll position or the same share.
 */
export function scrollRichToPlace(view: EditorView, scroller: HTMLElement, place: Place): void {
  if (place.caretTop !== undefined) {
    try {
      const top = view.coordsAtPos(view.state.selection.head).top - scroller.getBoundingClientRect().top;
      scroller.scrollTop += top - place.caretTop;
      return;
    } catch {
      // no caret to line up with: the scroll position instead
    }
  }
  scrollToPlace(scroller, place, place.view === "rich" && place.size === view.state.doc.content.size);
}

/** Puts the caret and selection back, and the scroll position. */
export function restoreRichPlace(view: EditorView, scroller: HTMLElement, place: Place): void {
  const { doc } = view.state;
  const size = doc.content.size;
  const same = place.view === "rich" && place.size === size;
  let selection: Selection;
  try {
    if (same) {
      selection = TextSelection.create(doc, place.anchor, place.head);
    } else {
      const shown = shownText(doc);
      const offset = findCaret(shown.text, place.caret);
      const position = offset === null ? null : positionOf(shown, offset);
      selection = Selection.near(doc.resolve(Math.min(size, position ?? Math.round(place.caret.share * size))));
    }
  } catch {
    selection = Selection.near(doc.resolve(Math.min(size, Math.round(place.caret.share * size))));
  }
  view.dispatch(view.state.tr.setSelection(selection).setMeta("addToHistory", false));
  scrollRichToPlace(view, scroller, place);
}

export function sourcePlace(area: HTMLTextAreaElement): Place {
  const backward = area.selectionDirection === "backward";
  const [anchor, head] = backward ? [area.selectionEnd, area.selectionStart] : [area.selectionStart, area.selectionEnd];
  return {
    view: "source",
    scrollTop: area.scrollTop,
    ratio: ratioOf(area),
    size: area.value.length,
    anchor,
    head,
    caret: sourceCaretContext(area.value, head),
  };
}

export function restoreSourcePlace(area: HTMLTextAreaElement, place: Place): void {
  const text = area.value;
  const same = place.view === "source" && place.size === text.length;
  if (same) {
    area.setSelectionRange(Math.min(place.anchor, place.head), Math.max(place.anchor, place.head), place.head < place.anchor ? "backward" : "forward");
  } else {
    const offset = findCaret(text, place.caret) ?? text.lastIndexOf("\n", Math.round(place.caret.share * text.length)) + 1;
    area.setSelectionRange(offset, offset);
  }
  scrollToPlace(area, place, same);
}

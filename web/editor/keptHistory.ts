// The formatted view's undo history of each tab, kept while the tab is out of view. The editor is
// built anew for every visit (and every theme), with a schema of its own; the history's steps are
// carried over into the new schema when the new editor holds the very document the old one left.
// Read back from the text, a document need not be the one it was written from (two paragraphs that
// Return split apart read back with an empty one between): when the new editor was built from the
// very text the old one left, it takes the old document back, in which the steps were made.
import { Node } from "@milkdown/kit/prose/model";
import { Step } from "@milkdown/kit/prose/transform";
import type { EditorState, Plugin, Transaction } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { tabMemory } from "./tabMemory";

/** Documents longer than this keep no history across visits: comparing them costs too much. */
export const KEPT_HISTORY_MAX_CHARS = 200_000;

// The editor's history plugin keys its state under this name; its state's shape is that of the
// history module the kit bundles (branches of items holding steps, maps and selection bookmarks).
const HISTORY_KEY = "history$";

interface Item {
  map: unknown;
  step?: Step;
  selection?: unknown;
  mirrorOffset?: number;
}
interface Rope {
  forEach(f: (item: Item) => void): void;
  slice(from: number, to: number): Rope;
  append(items: Item[]): Rope;
}
interface Branch {
  items: Rope;
  eventCount: number;
}
interface HistoryState {
  done: Branch;
  undone: Branch;
}

interface Kept {
  doc: string;
  /** The tab's text the old editor left, which its next editor is built from. */
  text: string;
  history: HistoryState;
}

const kept = tabMemory<Kept>();

function historyPlugin(state: EditorState): Plugin | undefined {
  return state.plugins.find((plugin) => (plugin.spec.key as { key?: string } | undefined)?.key === HISTORY_KEY);
}

const docKey = (state: EditorState) => JSON.stringify(state.doc.toJSON());

/** Keeps the view's history for the tab's next editor (when the tab's `text` is not too long). */
export function keepHistory(tabId: string, view: EditorView, text: string): void {
  const plugin = historyPlugin(view.state);
  const history = plugin?.getState(view.state) as HistoryState | undefined;
  if (!history || text.length > KEPT_HISTORY_MAX_CHARS || history.done.eventCount + history.undone.eventCount === 0) {
    kept.delete(tabId);
    return;
  }
  kept.set(tabId, { doc: docKey(view.state), text, history });
}

function rebuild(branch: Branch, state: EditorState): Branch {
  const items: Item[] = [];
  branch.items.forEach((item) => {
    const Made = item.constructor as new (map: unknown, step?: Step, selection?: unknown, mirrorOffset?: number) => Item;
    const step = item.step ? Step.fromJSON(state.schema, item.step.toJSON()) : undefined;
    items.push(new Made(item.map, step, item.selection, item.mirrorOffset));
  });
  const Made = branch.constructor as new (items: Rope, eventCount: number) => Branch;
  return new Made(branch.items.slice(0, 0).append(items), branch.eventCount);
}

// A transaction that turns the state's document into `doc`, replacing only the stretch where they
// differ: a caret outside it stays where it is.
function towards(state: EditorState, doc: Node): Transaction | null {
  const from = state.doc.content.findDiffStart(doc.content);
  const ends = state.doc.content.findDiffEnd(doc.content);
  if (from === null || !ends) return null;
  const overlap = Math.max(0, from - Math.min(ends.a, ends.b));
  return state.tr.replace(from, ends.a + overlap, doc.slice(from, ends.b + overlap));
}

/**
 * Gives a new editor of the tab, built from the tab's text `builtFrom`, the history its last one
 * left, when the document is the same or that text is the one the last editor left; answers
 * whether it did. Anything else (another text, a step this schema cannot read) starts a fresh
 * history, as a new editor has.
 */
export function restoreHistory(tabId: string, view: EditorView, builtFrom: string): boolean {
  const saved = kept.get(tabId);
  kept.delete(tabId);
  const plugin = historyPlugin(view.state);
  if (!saved || !plugin) return false;
  if (saved.doc !== docKey(view.state)) {
    if (saved.text !== builtFrom) return false;
    try {
      const tr = towards(view.state, Node.fromJSON(view.state.schema, JSON.parse(saved.doc)));
      if (!tr || JSON.stringify(tr.doc.toJSON()) !== saved.doc) return false;
      // The same text either way: no change to the tab, and none to undo.
      view.dispatch(tr.setMeta("addToHistory", false));
    } catch {
      return false;
    }
  }
  try {
    const old = saved.history;
    const Made = old.constructor as new (done: Branch, undone: Branch, ranges: null, time: number, composition: number, moved: boolean) => HistoryState;
    const history = new Made(rebuild(old.done, view.state), rebuild(old.undone, view.state), null, 0, -1, false);
    // The history plugin takes a state handed to it under its own key as its new state.
    view.dispatch(view.state.tr.setMeta(plugin, { historyState: history }).setMeta("addToHistory", false));
    return true;
  } catch {
    return false;
  }
}

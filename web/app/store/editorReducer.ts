// The editor store's state and its one reducer. An action that changes nothing returns the very
// same state object: the title and the session save watch the state by identity. (A long text
// that may be unchanged is not compared on every key: see `sameText`.)
import type { ThemePreference } from "./theme";

export type EditorMode = "rich" | "source";

export interface DocumentTab {
  id: string;
  path: string | null;
  token: string | null;
  markdown: string;
  savedMarkdown: string;
  mode: EditorMode;
}

export interface ConfirmRequest {
  title: string;
  message: string;
  confirmLabel: string;
  cancelLabel: string;
}

export type ConfirmAction = { type: "close-tab"; id: string } | { type: "quit" } | { type: "save"; id: string };

export interface EditorState {
  tabs: DocumentTab[];
  activeId: string | null;
  theme: ThemePreference;
  confirm: ConfirmRequest | null;
  confirmAction: ConfirmAction | null;
  toast: string | null;
}

export type EditorAction =
  | { type: "hydrate"; tabs: DocumentTab[]; activeId: string | null; theme: ThemePreference }
  | { type: "new-tab"; tab: DocumentTab }
  | { type: "open-tabs"; tabs: DocumentTab[]; focusId: string }
  | { type: "activate"; id: string }
  | { type: "update-markdown"; id: string; markdown: string }
  | { type: "set-mode"; id: string; mode: EditorMode }
  | { type: "mark-saved"; id: string; path: string | null; token: string | null; markdown: string }
  /** An unchanged tab takes the editor's own writing of its text as both its text and its saved one. */
  | { type: "adopt-clean"; id: string; markdown: string }
  | { type: "close-tab"; id: string }
  | { type: "set-theme"; theme: ThemePreference }
  | { type: "cycle-tab"; direction: 1 | -1 }
  | { type: "request-confirm"; confirm: ConfirmRequest; action: ConfirmAction }
  | { type: "dismiss-confirm" }
  | { type: "toast"; message: string | null };

export const INITIAL_EDITOR_STATE: EditorState = {
  tabs: [],
  activeId: null,
  theme: "system",
  confirm: null,
  confirmAction: null,
  toast: null,
};

export function isEditorMode(value: unknown): value is EditorMode {
  return value === "rich" || value === "source";
}

export function createTab(fields: Partial<DocumentTab> = {}): DocumentTab {
  const markdown = fields.markdown ?? "";
  return {
    id: fields.id ?? crypto.randomUUID(),
    path: fields.path ?? null,
    token: fields.token ?? null,
    markdown,
    savedMarkdown: fields.savedMarkdown ?? markdown,
    mode: fields.mode ?? "rich",
  };
}

// Whether each tab's text differs from its saved text, once compared: comparing two long texts of
// the same length passes over both, and first copies a text joined from pieces (as the editor
// writes a long document back on every key).
const dirtiness = new WeakMap<DocumentTab, boolean>();

// Tabs whose text was replaced by typing (the others hold texts as opened, restored or saved, which
// are mostly the very same string as their saved one, so that comparing them costs nothing).
const typed = new WeakSet<DocumentTab>();

/** Texts up to this length are compared at once, even on every key. */
export const COMPARE_AT_ONCE_CHARS = 100_000;

/** Whether the tab's text differs from the text it was saved with. */
export function isDirty(tab: DocumentTab): boolean {
  let dirty = dirtiness.get(tab);
  if (dirty === undefined) {
    dirty = tab.markdown !== tab.savedMarkdown;
    dirtiness.set(tab, dirty);
  }
  return dirty;
}

/**
 * Whether a tab's new text is its old one, as far as can be told without passing over both: a
 * long text of the old one's length is taken for a change (and so becomes a new state).
 */
export function sameText(old: string, next: string): boolean {
  return old.length === next.length && next.length <= COMPARE_AT_ONCE_CHARS && old === next;
}

/** Whether `isDirty` has compared the tab's texts yet. */
export function dirtinessKnown(tab: DocumentTab): boolean {
  return dirtiness.has(tab);
}

/**
 * `isDirty` as shown while keys arrive: texts of different lengths differ, short texts are
 * compared; a long typed text of its saved text's length counts as different until `isDirty` has
 * compared them (once typing pauses).
 */
export function looksDirty(tab: DocumentTab): boolean {
  const known = dirtiness.get(tab);
  if (known !== undefined) return known;
  if (tab.markdown.length !== tab.savedMarkdown.length || tab.markdown.length <= COMPARE_AT_ONCE_CHARS || !typed.has(tab)) {
    return isDirty(tab);
  }
  return true;
}

export function activeTab(state: EditorState): DocumentTab | null {
  return state.tabs.find((tab) => tab.id === state.activeId) ?? null;
}

function replaceTab(state: EditorState, id: string, change: (tab: DocumentTab) => DocumentTab | null): EditorState {
  const at = state.tabs.findIndex((tab) => tab.id === id);
  if (at < 0) return state;
  const next = change(state.tabs[at]);
  if (next === null) return state;
  const tabs = state.tabs.slice();
  tabs[at] = next;
  return { ...state, tabs };
}

export function editorReducer(state: EditorState, action: EditorAction): EditorState {
  switch (action.type) {
    case "hydrate":
      return { ...state, tabs: action.tabs, activeId: action.activeId, theme: action.theme, confirm: null, confirmAction: null };
    case "new-tab":
      return { ...state, tabs: [...state.tabs, action.tab], activeId: action.tab.id };
    case "open-tabs":
      if (action.tabs.length === 0) return state;
      return { ...state, tabs: [...state.tabs, ...action.tabs], activeId: action.focusId };
    case "activate":
      if (action.id === state.activeId || !state.tabs.some((tab) => tab.id === action.id)) return state;
      return { ...state, activeId: action.id };
    case "update-markdown":
      return replaceTab(state, action.id, (tab) => {
        if (sameText(tab.markdown, action.markdown)) return null;
        const next = { ...tab, markdown: action.markdown };
        typed.add(next);
        return next;
      });
    case "set-mode":
      return replaceTab(state, action.id, (tab) => (tab.mode === action.mode ? null : { ...tab, mode: action.mode }));
    case "mark-saved":
      return replaceTab(state, action.id, (tab) => ({
        ...tab,
        path: action.path,
        token: action.token,
        savedMarkdown: action.markdown,
      }));
    case "adopt-clean":
      // One string for both, so that nothing needs comparing to know the tab is unchanged.
      return replaceTab(state, action.id, (tab) => ({ ...tab, markdown: action.markdown, savedMarkdown: action.markdown }));
    case "close-tab": {
      const at = state.tabs.findIndex((tab) => tab.id === action.id);
      if (at < 0) return state;
      const tabs = state.tabs.filter((_, i) => i !== at);
      let activeId = state.activeId;
      if (activeId === action.id) activeId = (state.tabs[at + 1] ?? state.tabs[at - 1] ?? null)?.id ?? null;
      return { ...state, tabs, activeId };
    }
    case "set-theme":
      return action.theme === state.theme ? state : { ...state, theme: action.theme };
    case "cycle-tab": {
      const count = state.tabs.length;
      if (count === 0) return state;
      const at = Math.max(0, state.tabs.findIndex((tab) => tab.id === state.activeId));
      const target = state.tabs[(at + action.direction + count) % count];
      return target.id === state.activeId ? state : { ...state, activeId: target.id };
    }
    case "request-confirm":
      return { ...state, confirm: action.confirm, confirmAction: action.action };
    case "dismiss-confirm":
      return state.confirm === null && state.confirmAction === null ? state : { ...state, confirm: null, confirmAction: null };
    case "toast":
      return action.message === state.toast ? state : { ...state, toast: action.message };
    default:
      return state;
  }
}

// The editor store: open tabs, the active tab, the theme preference, one pending confirmation and
// one toast, with the commands the rest of the page uses and the page-wide effects of the store.
import { createContext, useContext, useEffect, useLayoutEffect, useReducer, useRef, useState, type ReactNode } from "react";
import { releaseHeldKeys, stageTakesKeys } from "../heldKeys";
import { isDesktop, loadWindow, setWindowTitle } from "../../shell";
import {
  pickDocuments,
  readTextFile,
  saveDocument,
  type IncomingDocument,
  type OpenResult,
} from "../../documents/documentIO";
import { errorMessage, isAbortError } from "../../documents/errors";
import { GUIDE_PATH, baseName, dirName, isAbsolutePath } from "../../documents/paths";
import { GUIDE_TEXT } from "../guide";
import { localizeGuideShortcuts } from "../platform";
import { APP_NAME, suggestedFileName, tabTitle } from "../text";
import {
  INITIAL_EDITOR_STATE,
  activeTab,
  createTab,
  editorReducer,
  dirtinessKnown,
  isDirty,
  looksDirty,
  sameText,
  type DocumentTab,
  type EditorAction,
  type EditorState,
} from "./editorReducer";
import {
  fileNotRead,
  loadSession,
  SESSION_UNREADABLE,
  missingFilesToast,
  restoreSession,
  saveSession,
  serializeSession,
  unreadFilesToast,
  type RestoredSession,
  type SessionRecord,
} from "./session";
import { applyTheme, nextTheme, resolveTheme, watchSystemTheme, type ResolvedTheme } from "./theme";
import { SAVED_TOAST, useToastExpiry } from "./toast";

export const SESSION_SAVE_DELAY_MS = 200;
export const LONG_TEXT_SESSION_SAVE_DELAY_MS = 1000;
const LONG_TEXT_CHARS = 1_000_000;
/** How long typing pauses before a long text found as long as its saved one is compared with it. */
export const DIRTY_CHECK_DELAY_MS = 250;

export interface EditorCommands {
  newTab(): void;
  open(): Promise<void>;
  openGuide(): void;
  save(): Promise<void>;
  saveAs(): Promise<void>;
  closeTab(id: string): void;
  openDocument(doc: IncomingDocument): void;
  discardDocument(path: string | null, token: string | null): void;
  activate(id: string): void;
  cycleTab(direction: 1 | -1): void;
  updateMarkdown(id: string, markdown: string): void;
  adoptNormalized(id: string, markdown: string): void;
  toggleMode(): void;
  cycleTheme(): void;
  acceptConfirm(): void;
  dismissConfirm(): void;
  notify(message: string | null): void;

  // For the page-wide close, unload and drop handling of the shell.
  /** Hands picked or dropped documents to the tabs (a warning first, as a toast). */
  openIncoming(result: OpenResult): void;
  /** Raises "Quit without saving?" when a tab is unsaved; answers whether it did. */
  requestQuit(): boolean;
  /** Writes the session at once, but only once the restore has finished. */
  saveSessionNow(): void;
  /** True once "Quit without saving" was accepted: the window may close. */
  quitAllowed(): boolean;
  /** Files are being dragged over the window. */
  setDropping(dropping: boolean): void;
  /** The open folder, where the save dialog of a document without a folder of its own opens. */
  setSaveFolder(folder: string | null): void;
}

export interface EditorApi extends EditorCommands {
  state: EditorState;
  active: DocumentTab | null;
  resolvedTheme: ResolvedTheme;
  dropping: boolean;
  /** False until the stored session has been put back. */
  hydrated: boolean;
  /** True while some tab is unsaved and the last session write was refused: a crash would lose it. */
  unsavedNotKept: boolean;
  /** True while the long active text's latest changes wait for the session write: a crash would lose them. */
  unsavedStoring: boolean;
  /** Counts the comparisons that `looksDirty` was waiting for and that found a text unchanged. */
  dirtyChecks: number;
}

export const EditorContext = createContext<EditorApi | null>(null);

export function useEditor(): EditorApi {
  const api = useContext(EditorContext);
  if (!api) throw new Error("useEditor must be used inside EditorProvider");
  return api;
}

export function windowTitle(state: EditorState): string {
  const tab = activeTab(state);
  if (!tab) return APP_NAME;
  return `${tabTitle(tab.path, tab.markdown)}${looksDirty(tab) ? " \u2022" : ""} \u2014 ${APP_NAME}`;
}

function sameDocument(tab: DocumentTab, doc: IncomingDocument): boolean {
  if (doc.token !== null && tab.token === doc.token) return true;
  return doc.path !== null && isAbsolutePath(doc.path) && tab.path === doc.path;
}

interface Internals {
  stateRef: { current: EditorState };
  hydratedRef: { current: boolean };
  /** The stored session could not be read at the start: it is left as it is. */
  sessionUnreadable: boolean;
  allowCloseRef: { current: boolean };
  setUnsavedNotKept: (notKept: boolean) => void;
  /** The tabs as the session write last took them. */
  setStoredTabs: (tabs: DocumentTab[]) => void;
  saveFolderRef: { current: string | null };
  dispatch: (action: EditorAction) => void;
  setDropping: (dropping: boolean) => void;
  /** Settles once the stored tabs are back: a command given before waits for it, as the restore replaces the tabs. */
  restored: Promise<void>;
}

function makeCommands(x: Internals): EditorCommands {
  const latest = () => x.stateRef.current;
  const find = (id: string) => latest().tabs.find((tab) => tab.id === id) ?? null;
  const notify = (message: string | null) => x.dispatch({ type: "toast", message });

  const whenRestored = (run: () => void) => {
    if (x.hydratedRef.current) run();
    else void x.restored.then(run);
  };

  const openIncoming = (result: OpenResult) => whenRestored(() => openNow(result));
  const openNow = ({ docs, warning }: OpenResult) => {
    if (warning) notify(warning);
    if (docs.length === 0) return;
    const fresh: DocumentTab[] = [];
    let focusId: string | null = null;
    for (const doc of docs) {
      const existing = [...latest().tabs, ...fresh].find((tab) => sameDocument(tab, doc));
      if (existing) {
        focusId = existing.id;
        continue;
      }
      const tab = createTab({ path: doc.path, token: doc.token, markdown: doc.markdown, savedMarkdown: doc.markdown });
      fresh.push(tab);
      focusId = tab.id;
    }
    if (fresh.length > 0) x.dispatch({ type: "open-tabs", tabs: fresh, focusId: focusId! });
    else x.dispatch({ type: "activate", id: focusId! });
  };

  const saveTab = async (forceNew: boolean, replaceUnread = false) => {
    if (!x.hydratedRef.current) await x.restored;
    const tab = activeTab(latest());
    if (!tab) return;
    // The tab holds none of its file's text: saving would replace a file the user has not seen.
    if (!forceNew && !replaceUnread && fileNotRead(tab) && tab.path !== null && isAbsolutePath(tab.path)) {
      x.dispatch({
        type: "request-confirm",
        action: { type: "save", id: tab.id },
        confirm: {
          title: "Replace the file on disk?",
          message: `${baseName(tab.path)} could not be read at the start, so this tab does not hold its text. Saving replaces the whole file with the tab's text.`,
          confirmLabel: "Replace",
          cancelLabel: "Cancel",
        },
      });
      return;
    }
    const markdown = tab.markdown;
    try {
      const result = await saveDocument({
        forceNew,
        token: tab.token,
        path: tab.path,
        markdown,
        suggestedName: suggestedFileName(tab.path, markdown),
        folder: tab.path !== null && isAbsolutePath(tab.path) ? dirName(tab.path) || null : x.saveFolderRef.current,
      });
      if (result === null) return;
      x.dispatch({ type: "mark-saved", id: tab.id, path: result.path, token: result.token, markdown });
      notify(result.notice ? `${SAVED_TOAST}. ${result.notice}` : SAVED_TOAST);
    } catch (error) {
      if (!isAbortError(error)) notify(errorMessage(error));
    }
  };

  const saveSessionNow = () => {
    if (!x.hydratedRef.current) return;
    const state = latest();
    const kept = !x.sessionUnreadable && saveSession(serializeSession(state, readsAgain));
    x.setUnsavedNotKept(!kept && state.tabs.some(isDirty));
    x.setStoredTabs(state.tabs);
  };

  const openGuide = () => {
    const guide = latest().tabs.find((tab) => tab.path === GUIDE_PATH);
    if (guide) {
      x.dispatch({ type: "activate", id: guide.id });
      return;
    }
    const text = localizeGuideShortcuts(GUIDE_TEXT);
    const tab = createTab({ path: GUIDE_PATH, markdown: text, savedMarkdown: text });
    x.dispatch({ type: "open-tabs", tabs: [tab], focusId: tab.id });
  };

  const closeTab = (id: string) => {
    const tab = find(id);
    if (!tab) return;
    if (!isDirty(tab)) {
      x.dispatch({ type: "close-tab", id });
      return;
    }
    x.dispatch({
      type: "request-confirm",
      action: { type: "close-tab", id },
      confirm: {
        title: "Discard unsaved changes?",
        message: `${tabTitle(tab.path, tab.markdown)} has changes that are not saved.`,
        confirmLabel: "Discard",
        cancelLabel: "Keep editing",
      },
    });
  };

  const discardDocument = (path: string | null, token: string | null) => {
    const doomed = latest().tabs.filter((tab) => (path !== null && tab.path === path) || (token !== null && tab.token === token));
    for (const tab of doomed) x.dispatch({ type: "close-tab", id: tab.id });
  };

  return {
    newTab: () => whenRestored(() => x.dispatch({ type: "new-tab", tab: createTab() })),
    async open() {
      if (!x.hydratedRef.current) await x.restored;
      try {
        openIncoming(await pickDocuments());
      } catch (error) {
        if (!isAbortError(error)) notify(errorMessage(error));
      }
    },
    openGuide: () => whenRestored(openGuide),
    save: () => saveTab(false),
    saveAs: () => saveTab(true),
    closeTab: (id) => whenRestored(() => closeTab(id)),
    openDocument: (doc) => openIncoming({ docs: [doc], warning: null }),
    discardDocument: (path, token) => whenRestored(() => discardDocument(path, token)),
    activate: (id) => x.dispatch({ type: "activate", id }),
    cycleTab: (direction) => x.dispatch({ type: "cycle-tab", direction }),
    updateMarkdown(id, markdown) {
      const tab = find(id);
      if (tab && !sameText(tab.markdown, markdown)) x.dispatch({ type: "update-markdown", id, markdown });
    },
    adoptNormalized(id, markdown) {
      const tab = find(id);
      if (!tab || tab.markdown === markdown) return;
      x.dispatch(isDirty(tab) ? { type: "update-markdown", id, markdown } : { type: "adopt-clean", id, markdown });
    },
    toggleMode() {
      const tab = activeTab(latest());
      if (tab) x.dispatch({ type: "set-mode", id: tab.id, mode: tab.mode === "rich" ? "source" : "rich" });
    },
    cycleTheme: () => x.dispatch({ type: "set-theme", theme: nextTheme(latest().theme) }),
    acceptConfirm() {
      const action = latest().confirmAction;
      x.dispatch({ type: "dismiss-confirm" });
      if (action?.type === "close-tab") {
        x.dispatch({ type: "close-tab", id: action.id });
      } else if (action?.type === "save") {
        if (activeTab(latest())?.id === action.id) void saveTab(false, true);
      } else if (action?.type === "quit") {
        x.allowCloseRef.current = true;
        if (isDesktop()) {
          loadWindow()
            .then((win) => win.destroy())
            .catch(() => undefined);
        }
      }
    },
    dismissConfirm: () => x.dispatch({ type: "dismiss-confirm" }),
    notify,
    openIncoming,
    requestQuit() {
      const dirty = latest().tabs.filter(isDirty);
      if (dirty.length === 0) return false;
      x.dispatch({
        type: "request-confirm",
        action: { type: "quit" },
        confirm: {
          title: "Quit without saving?",
          message:
            dirty.length === 1
              ? `${tabTitle(dirty[0].path, dirty[0].markdown)} has changes that are not saved.`
              : `${dirty.length} documents have changes that are not saved.`,
          confirmLabel: "Quit without saving",
          cancelLabel: "Keep editing",
        },
      });
      return true;
    },
    saveSessionNow,
    quitAllowed: () => x.allowCloseRef.current,
    setDropping: x.setDropping,
    setSaveFolder(folder) {
      x.saveFolderRef.current = folder;
    },
  };
}

/** Whether the restore reads this path's file again, so that a clean tab's text need not be stored. */
function readsAgain(path: string): boolean {
  return isDesktop() && isAbsolutePath(path);
}

function startRestore(desktop: boolean, record: SessionRecord | null): RestoredSession | Promise<RestoredSession> {
  return restoreSession({ record, desktop, readFile: readTextFile, isAbsolute: isAbsolutePath, newTab: () => createTab() });
}

const hydrateAction = (restored: RestoredSession): EditorAction => ({
  type: "hydrate",
  tabs: restored.tabs,
  activeId: restored.activeId,
  theme: restored.theme,
});

export function EditorProvider({ children }: { children: ReactNode }) {
  // A session without files to read is back before the first render: the first screen is the
  // restored one, with no empty screen rendered and replaced first.
  const [boot] = useState(() => {
    const stored = loadSession();
    const record = stored === SESSION_UNREADABLE ? null : stored;
    return { record, unreadable: stored === SESSION_UNREADABLE, restored: startRestore(isDesktop(), record) };
  });
  const [state, reactDispatch] = useReducer(editorReducer, boot.restored, (restored) =>
    restored instanceof Promise ? INITIAL_EDITOR_STATE : editorReducer(INITIAL_EDITOR_STATE, hydrateAction(restored)),
  );
  const [hydrated, setHydrated] = useState(!(boot.restored instanceof Promise));
  // Resolved in the render itself, so that a restored session is drawn in its own theme from its
  // first render: a theme that came an effect later built the editor a second time, after the
  // user may already have clicked into the first one.
  const [systemScheme, setSystemScheme] = useState<ResolvedTheme>(() => resolveTheme("system"));
  const resolvedTheme: ResolvedTheme = state.theme === "system" ? systemScheme : state.theme;
  const [dropping, setDropping] = useState(false);
  const [unsavedNotKept, setUnsavedNotKept] = useState(false);
  // The restored tabs are the stored ones.
  const [storedTabs, setStoredTabs] = useState(() => (boot.restored instanceof Promise ? null : boot.restored.tabs));

  const stateRef = useRef(state);
  stateRef.current = state;
  const hydratedRef = useRef(hydrated);
  const allowCloseRef = useRef(false);
  const saveFolderRef = useRef<string | null>(null);
  const [restoredGate] = useState(() => {
    let open!: () => void;
    const restored = new Promise<void>((resolve) => {
      open = resolve;
    });
    return { restored, open };
  });

  const [commands] = useState(() =>
    makeCommands({
      stateRef,
      hydratedRef,
      sessionUnreadable: boot.unreadable,
      allowCloseRef,
      setUnsavedNotKept,
      setStoredTabs,
      saveFolderRef,
      restored: restoredGate.restored,
      // Commands see their own changes at once, before React renders again.
      dispatch(action) {
        stateRef.current = editorReducer(stateRef.current, action);
        reactDispatch(action);
      },
      setDropping,
    }),
  );

  // 1. Restore at mount.
  useEffect(() => {
    let gone = false;
    const toast = (restored: RestoredSession) => {
      const message = missingFilesToast(restored.missing, baseName) ?? unreadFilesToast(restored.unread, baseName);
      if (message) commands.notify(message);
    };
    const finish = (restored: RestoredSession) => {
      if (gone) return;
      const action = hydrateAction(restored);
      stateRef.current = editorReducer(stateRef.current, action);
      reactDispatch(action);
      toast(restored);
      setStoredTabs(restored.tabs);
      hydratedRef.current = true;
      setHydrated(true);
      restoredGate.open();
    };
    const { record, restored } = boot;
    // Reads fail one by one inside the restore; should it break as a whole, the stored tabs still
    // come back as stored rather than being replaced (and overwritten) by an empty session.
    if (restored instanceof Promise) restored.then(finish, () => finish(startRestore(false, record) as RestoredSession));
    else toast(restored);
    return () => {
      gone = true;
    };
  }, [commands, boot]);

  // Keys typed before the stored tabs were back go out once they are, each to the document shown then.
  useEffect(() => {
    if (hydrated) releaseHeldKeys(() => stageTakesKeys(stateRef.current.activeId, stateRef.current.confirm !== null));
  }, [hydrated]);

  // 2. Theme application, at mount with the initial preference and on every change.
  useLayoutEffect(() => {
    applyTheme(state.theme);
  }, [state.theme, systemScheme]);

  // 3. The system colour scheme matters only under "system".
  useEffect(() => watchSystemTheme(() => setSystemScheme(resolveTheme("system"))), []);

  // 4. Session save: 200 ms after the last change (a second for a long text, whose writing out
  // takes tens of milliseconds that a key typed meanwhile waits for), and at once when the page goes.
  // On a busy machine a long text's keys can wait many seconds for it: the status bar says so, from
  // the very render that shows them.
  const active = activeTab(state);
  const activeChars = active?.markdown.length ?? 0;
  const unsavedStoring = hydrated && activeChars > LONG_TEXT_CHARS && state.tabs !== storedTabs && looksDirty(active!);
  useEffect(() => {
    if (!hydrated) return;
    const delay = activeChars > LONG_TEXT_CHARS ? LONG_TEXT_SESSION_SAVE_DELAY_MS : SESSION_SAVE_DELAY_MS;
    const timer = setTimeout(commands.saveSessionNow, delay);
    return () => clearTimeout(timer);
  }, [state.tabs, state.activeId, state.theme, hydrated, commands, activeChars]);

  useEffect(() => {
    if (!hydrated) return;
    window.addEventListener("pagehide", commands.saveSessionNow);
    return () => window.removeEventListener("pagehide", commands.saveSessionNow);
  }, [hydrated, commands]);

  // 5. Toast expiry.
  const [clearToast] = useState(() => () => commands.notify(null));
  useToastExpiry(state.toast, clearToast);

  // 6. An unsaved mark shown for a long text as long as its saved text is checked once typing
  // pauses; a text found equal to it again takes the mark away.
  const [dirtyChecks, dirtyChecked] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    const unsure = state.tabs.filter((tab) => !dirtinessKnown(tab));
    if (unsure.length === 0) return;
    const timer = setTimeout(() => {
      // Every one is compared (and remembered), not only up to the first found unchanged.
      const unchanged = unsure.filter((tab) => !isDirty(tab));
      if (unchanged.length > 0) dirtyChecked();
    }, DIRTY_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [state.tabs]);

  // 7. Window title. Most keys leave it as it was: only a change goes out, at once, so the host
  // takes the titles in their order and the newest stays.
  const lastTitle = useRef<string | null>(null);
  useEffect(() => {
    const title = windowTitle(state);
    if (title === lastTitle.current) return;
    lastTitle.current = title;
    document.title = title;
    if (isDesktop()) setWindowTitle(title).catch(() => undefined);
  }, [state, dirtyChecks]);

  const api: EditorApi = {
    ...commands,
    state,
    active,
    resolvedTheme,
    dropping,
    hydrated,
    unsavedNotKept,
    unsavedStoring,
    dirtyChecks,
  };
  return <EditorContext.Provider value={api}>{children}</EditorContext.Provider>;
}

// The open tabs, their texts and the theme, kept in local storage between runs. WebKitGTK gives
// the page 5 MiB there, a character taking one byte or, in a text with any character beyond
// U+00FF, two: about 2.6 million characters. Unsaved text is what the record is for, so the texts
// of clean files, which the restore reads again from disk anyway, are stored only up to a room,
// and an edited long file's text as saved not at all.
//
// Every record reads right by the record's own rules alone (a tab is clean when `markdown` equals
// `savedMarkdown`; a clean file is read again): a text not stored leaves a clean tab with both
// texts empty, or an edited one with a saved text no file has, and `kept` says why.
import { pageStorage, type PageStorage } from "../pageStorage";
import { isDirty, isEditorMode, type DocumentTab, type EditorMode, type EditorState } from "./editorReducer";
import { isThemePreference, type ThemePreference } from "./theme";

export const SESSION_KEY = "ondel.session.v1";

export interface SessionTab {
  id: string;
  path: string | null;
  markdown: string;
  savedMarkdown: string;
  mode: EditorMode;
  /**
   * How a tab's texts are stored when not both as they are: "file", not at all (both empty), being
   * the text of the file at `path`; "saved-file", an edited tab's, with `markdown` only, its saved
   * text being the text of the file at `path` (`savedMarkdown` is written as `NOT_READ`). Records
   * of an earlier form may hold "once": a clean tab's text as `markdown` only. Parsed records hold
   * only the first two.
   */
  kept?: "once" | "file" | "saved-file";
}

/**
 * The saved text of a tab whose file's text is not known: no file holds U+0000, so the tab shows
 * unsaved. A tab whose file could not be read at the start, with nothing stored in its place, has
 * it (it is the restore's mark of a failed read after an empty text), and its first save asks.
 */
export const NOT_READ = "\0";

/** Whether the tab holds no text of its file: saving it replaces a file the user has not seen. */
export function fileNotRead(tab: Pick<DocumentTab, "savedMarkdown">): boolean {
  return tab.savedMarkdown === NOT_READ;
}

/**
 * Room for the texts of clean files, each stored twice (as its text and its saved text): enough to
 * bring back an ordinary file deleted while the program was closed, small enough to leave the
 * storage to unsaved text.
 */
export const CLEAN_FILE_TEXT_ROOM = 500_000;

export interface SessionRecord {
  version: 1;
  theme: ThemePreference;
  activeIndex: number;
  tabs: SessionTab[];
}

export type SessionStorage = PageStorage;

export const browserStorage: SessionStorage | null = pageStorage();

function isStoredTab(value: unknown): value is SessionTab {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return false;
  const t = value as Record<string, unknown>;
  return (
    typeof t.id === "string" &&
    (t.path === null || typeof t.path === "string") &&
    typeof t.markdown === "string" &&
    typeof t.savedMarkdown === "string" &&
    isEditorMode(t.mode)
  );
}

export function parseSession(text: string | null | undefined): SessionRecord | null {
  if (!text) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (value === null || typeof value !== "object" || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  if (record.version !== 1 || !Array.isArray(record.tabs)) return null;
  const tabs = record.tabs.filter(isStoredTab).map((t): SessionTab => {
    if (t.kept === "file" && t.path !== null) return { id: t.id, path: t.path, markdown: "", savedMarkdown: "", mode: t.mode, kept: "file" };
    if (t.kept === "saved-file" && t.path !== null) {
      return { id: t.id, path: t.path, markdown: t.markdown, savedMarkdown: "", mode: t.mode, kept: "saved-file" };
    }
    const savedMarkdown = t.kept === "once" ? t.markdown : t.savedMarkdown;
    return { id: t.id, path: t.path, markdown: t.markdown, savedMarkdown, mode: t.mode };
  });
  const theme = isThemePreference(record.theme) ? record.theme : "system";
  let activeIndex = 0;
  if (tabs.length > 0 && typeof record.activeIndex === "number" && !Number.isNaN(record.activeIndex)) {
    activeIndex = Math.min(Math.max(record.activeIndex, 0), tabs.length - 1);
  }
  return { version: 1, theme, activeIndex, tabs };
}

/**
 * The record of the store's tabs. A clean tab whose file the restore reads again (`readsAgain`: a
 * desktop file by absolute path) is written without its text once the texts of such files before
 * it have used up `CLEAN_FILE_TEXT_ROOM`, and so is one whose file was not read at the start and
 * that nothing was typed into. An edited tab of such a file whose saved text is longer than that
 * room is written without its saved text: an edited long file would otherwise need twice its
 * length, which the storage refuses at 3 MB.
 */
export function serializeSession(
  state: Pick<EditorState, "tabs" | "activeId" | "theme">,
  readsAgain: (path: string) => boolean = () => false,
): SessionRecord {
  const active = state.tabs.findIndex((tab) => tab.id === state.activeId);
  let room = CLEAN_FILE_TEXT_ROOM;
  return {
    version: 1,
    theme: state.theme,
    activeIndex: active < 0 ? 0 : active,
    tabs: state.tabs.map((tab: DocumentTab): SessionTab => {
      const stored: SessionTab = { id: tab.id, path: tab.path, markdown: tab.markdown, savedMarkdown: tab.savedMarkdown, mode: tab.mode };
      const fileTab = tab.path !== null && readsAgain(tab.path);
      const asFile = (): SessionTab => ({ ...stored, markdown: "", savedMarkdown: "", kept: "file" });
      if (fileTab && tab.markdown === "" && fileNotRead(tab)) return asFile();
      if (isDirty(tab)) {
        if (!fileTab || tab.savedMarkdown.length <= CLEAN_FILE_TEXT_ROOM) return stored;
        return { ...stored, savedMarkdown: NOT_READ, kept: "saved-file" };
      }
      if (!fileTab) return stored;
      // An empty text has nothing to bring back: its tab is the file's, whatever becomes of it.
      const chars = 2 * tab.markdown.length;
      if (chars === 0 || chars > room) return asFile();
      room -= chars;
      return stored;
    }),
  };
}

/**
 * A read the storage refused (WebKit throws a SecurityError while it cannot answer for the page's
 * origin): a record may well be stored, so this run must not write over it.
 */
export const SESSION_UNREADABLE = "unreadable";

export function loadSession(storage: SessionStorage | null = browserStorage): SessionRecord | null | typeof SESSION_UNREADABLE {
  if (!storage) return null;
  try {
    return parseSession(storage.getItem(SESSION_KEY));
  } catch {
    return SESSION_UNREADABLE;
  }
}

/**
 * More characters than local storage holds for a page in any engine here: WebKitGTK and Chromium
 * give it 5 MiB, at one byte a character at best.
 */
export const STORAGE_ROOM_CHARS = 5 * 1024 * 1024;

function recordChars(record: SessionRecord): number {
  let chars = 0;
  for (const tab of record.tabs) chars += tab.markdown.length + tab.savedMarkdown.length + (tab.path?.length ?? 0);
  return chars;
}

/**
 * Writes the record. Answers whether it was written: a refused write (no room, storage off)
 * leaves the previous record, and the caller decides whether the user must hear of it.
 */
export function saveSession(record: SessionRecord, storage: SessionStorage | null = browserStorage): boolean {
  if (!storage) return false;
  // A record that cannot fit is refused without being written out first, which would take a pass
  // over every text (a tenth of a second for 8 MB) at every pause in typing.
  if (recordChars(record) > STORAGE_ROOM_CHARS) return false;
  try {
    storage.setItem(SESSION_KEY, JSON.stringify(record));
    return true;
  } catch {
    return false;
  }
}

export interface RestoredSession {
  tabs: DocumentTab[];
  activeId: string | null;
  theme: ThemePreference;
  /** Paths of clean desktop tabs whose file could not be read again; their stored text came back. */
  missing: string[];
  /** Paths of tabs stored without their text whose file could not be read: they came back empty, unsaved. */
  unread: string[];
}

export interface RestoreOptions {
  record: SessionRecord | null;
  desktop: boolean;
  readFile: (path: string) => Promise<string>;
  isAbsolute: (path: string) => boolean;
  newTab: () => DocumentTab;
}

/**
 * The tabs to put back: clean desktop files are read again one at a time (their current text
 * wins), and so are the files of edited tabs stored without their saved text (the file's text
 * becomes the saved one); a failed read keeps the stored text and marks the tab unsaved with a
 * trailing U+0000. A tab stored without its text comes back empty then, as `NOT_READ`.
 */
export function restoreSession(options: RestoreOptions): RestoredSession | Promise<RestoredSession> {
  const { record, desktop, isAbsolute } = options;
  const theme = record?.theme ?? "system";
  if (!record || record.tabs.length === 0) {
    const tab = options.newTab();
    return { tabs: [tab], activeId: tab.id, theme, missing: [], unread: [] };
  }
  const needsRead = (stored: SessionTab) =>
    desktop &&
    !!stored.path &&
    isAbsolute(stored.path) &&
    (stored.kept === "file" || stored.kept === "saved-file" || stored.markdown === stored.savedMarkdown);
  // Without a file to read, the tabs come back in the same pass, before the first paint of the tabs.
  if (!record.tabs.some(needsRead)) return finishRestore(record, record.tabs.map(storedTab), [], []);
  return readAndRestore(record, needsRead, options.readFile);
}

function storedTab(stored: SessionTab): DocumentTab {
  return { id: stored.id, path: stored.path, token: null, markdown: stored.markdown, savedMarkdown: stored.savedMarkdown, mode: stored.mode };
}

async function readAndRestore(
  record: SessionRecord,
  needsRead: (stored: SessionTab) => boolean,
  readFile: (path: string) => Promise<string>,
): Promise<RestoredSession> {
  const tabs: DocumentTab[] = [];
  const missing: string[] = [];
  const unread: string[] = [];
  for (const stored of record.tabs) {
    const tab = storedTab(stored);
    if (needsRead(stored)) {
      try {
        const text = await readFile(stored.path!);
        tab.savedMarkdown = text;
        if (stored.kept !== "saved-file") tab.markdown = text;
      } catch {
        (stored.kept === "file" ? unread : missing).push(stored.path!);
        tab.savedMarkdown = stored.markdown + NOT_READ;
      }
    }
    tabs.push(tab);
  }
  return finishRestore(record, tabs, missing, unread);
}

function finishRestore(record: SessionRecord, tabs: DocumentTab[], missing: string[], unread: string[]): RestoredSession {
  // A fractional index names no tab: the first one is active then.
  const active = tabs[Math.min(record.activeIndex, tabs.length - 1)] ?? tabs[0];
  return { tabs, activeId: active.id, theme: record.theme, missing, unread };
}

export function missingFilesToast(missing: string[], baseName: (path: string) => string): string | null {
  if (missing.length === 0) return null;
  if (missing.length === 1) return `${baseName(missing[0])} is missing on disk. Save to write it again.`;
  return `${missing.length} files are missing on disk. Save to write them again.`;
}

export function unreadFilesToast(unread: string[], baseName: (path: string) => string): string | null {
  if (unread.length === 0) return null;
  if (unread.length === 1) return `${baseName(unread[0])} could not be read from disk; its tab is empty.`;
  return `${unread.length} files could not be read from disk; their tabs are empty.`;
}

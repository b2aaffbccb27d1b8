/** The folder pane's remembered state, kept in local storage between runs. */
export interface WorkspaceState {
  /** Desktop only: the open folder's path; null when no folder is open. */
  rootPath: string | null;
  paneOpen: boolean;
  /** Folder-relative paths of the expanded folders. */
  expanded: string[];
}

export const WORKSPACE_KEY = "ondel.workspace.v1";

function emptyState(): WorkspaceState {
  return { rootPath: null, paneOpen: false, expanded: [] };
}

/** Reads the stored state; each field is checked on its own and anything unreadable gives the empty state. */
export function loadWorkspaceState(): WorkspaceState {
  try {
    const text = window.localStorage.getItem(WORKSPACE_KEY);
    if (text === null) return emptyState();
    const value: unknown = JSON.parse(text);
    if (typeof value !== "object" || value === null || Array.isArray(value)) return emptyState();
    const record = value as Record<string, unknown>;
    return {
      rootPath: typeof record.rootPath === "string" ? record.rootPath : null,
      paneOpen: record.paneOpen === true,
      expanded: Array.isArray(record.expanded)
        ? record.expanded.filter((item): item is string => typeof item === "string")
        : [],
    };
  } catch {
    return emptyState();
  }
}

/** Stores the whole state; a refused write is ignored, the state lives on in the page. */
export function saveWorkspaceState(state: WorkspaceState): void {
  try {
    const record: WorkspaceState = { rootPath: state.rootPath, paneOpen: state.paneOpen, expanded: state.expanded };
    window.localStorage.setItem(WORKSPACE_KEY, JSON.stringify(record));
  } catch {
    // Storage full or unavailable.
  }
}

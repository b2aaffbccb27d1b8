import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { isDesktop } from "../../shell";
import { useEditor, type EditorApi } from "../../app/store/EditorProvider";
import { isDirty, type DocumentTab } from "../../app/store/editorReducer";
import { errorMessage, isAbortError } from "../errors";
import { baseName, joinRoot, relativeToRoot } from "../paths";
import {
  createFolderFile,
  deleteFolderFile,
  listFolder,
  pickFolder,
  readFolderFile,
  tokensOfFolderFile,
  type WorkspaceRoot,
} from "./folderAccess";
import { buildFileTree, folderPaths, parentOf, type TreeNode } from "./tree";
import { loadWorkspaceState, saveWorkspaceState } from "./workspaceState";

export interface WorkspaceApi {
  paneOpen: boolean;
  togglePane: () => void;
  root: WorkspaceRoot | null;
  files: TreeNode[];
  expanded: ReadonlySet<string>;
  /** The folder a new file goes into; the empty string is the top of the open folder. */
  selectedDirectory: string;
  creating: boolean;
  /** The folder-relative path of the active tab's file, when it lies in the open folder. */
  activeRelative: string | null;
  openFolder: () => Promise<void>;
  refresh: () => Promise<void>;
  activateFolder: (relativePath: string) => void;
  openFile: (relativePath: string) => Promise<void>;
  startCreate: () => void;
  cancelCreate: () => void;
  createFile: (typedName: string) => Promise<void>;
  deleteFile: (relativePath: string) => Promise<void>;
}

const WorkspaceContext = createContext<WorkspaceApi | null>(null);

export function rootFromPath(path: string): WorkspaceRoot {
  return { label: baseName(path), rootPath: path, token: null };
}

/** The tab path of a folder file: absolute on the desktop, the relative path itself in a browser. */
function documentPath(rootPath: string | null, relativePath: string): string {
  return rootPath ? joinRoot(rootPath, relativePath) : relativePath;
}

/** True when an unsaved tab shows that folder file. */
export function hasDirtyTabAt(tabs: readonly DocumentTab[], relativePath: string, rootPath: string | null): boolean {
  const path = documentPath(rootPath, relativePath);
  return tabs.some((tab) => tab.path === path && isDirty(tab));
}

function activeRelativeOf(active: DocumentTab | null, root: WorkspaceRoot | null): string | null {
  if (!active?.path || !root) return null;
  if (root.rootPath) return relativeToRoot(root.rootPath, active.path);
  return active.path;
}

interface StartState {
  root: WorkspaceRoot | null;
  paneOpen: boolean;
  expanded: Set<string>;
}

function startState(): StartState {
  const stored = loadWorkspaceState();
  const root = isDesktop() && stored.rootPath ? rootFromPath(stored.rootPath) : null;
  return { root, paneOpen: stored.paneOpen, expanded: new Set(stored.expanded) };
}

export function WorkspaceProvider({ children }: { children: ReactNode }) {
  const editor = useEditor();
  const [start] = useState(startState);
  const [paneOpen, setPaneOpen] = useState(start.paneOpen);
  const [root, setRootState] = useState<WorkspaceRoot | null>(start.root);
  const [files, setFiles] = useState<TreeNode[]>([]);
  const [expanded, setExpanded] = useState<Set<string>>(start.expanded);
  const [selectedDirectory, setSelectedState] = useState("");
  const [creating, setCreating] = useState(false);

  const rootRef = useRef(root);
  const editorRef = useRef<EditorApi>(editor);
  editorRef.current = editor;
  const selectedRef = useRef(selectedDirectory);
  // The root whose next listing leaves `expanded` alone (the stored expansion at a restart).
  // Tied to the root object rather than a bare flag, so a repeated effect run for the same root keeps it.
  const keepForRef = useRef<WorkspaceRoot | null>(start.root);

  const setRoot = useCallback((next: WorkspaceRoot | null) => {
    rootRef.current = next;
    setRootState(next);
  }, []);
  const setSelected = useCallback((next: string) => {
    selectedRef.current = next;
    setSelectedState(next);
  }, []);
  const notify = useCallback((error: unknown) => editorRef.current.notify(errorMessage(error)), []);

  const applyListing = useCallback((paths: readonly string[], keep: boolean) => {
    const tree = buildFileTree(paths);
    setFiles(tree);
    if (!keep) setExpanded(new Set(folderPaths(tree)));
  }, []);

  const isCurrentRoot = useCallback((candidate: WorkspaceRoot) => {
    const latest = rootRef.current;
    if (candidate === latest) return true;
    return candidate.rootPath !== null && latest !== null && candidate.rootPath === latest.rootPath;
  }, []);

  const reloadListing = useCallback(
    async (target: WorkspaceRoot, keep: boolean) => {
      const paths = await listFolder(target);
      if (isCurrentRoot(target)) applyListing(paths, keep);
    },
    [applyListing, isCurrentRoot],
  );

  // A document not saved yet is saved into the open folder by default. Set in the commit itself:
  // the restored first screen takes clicks before the start's passive effects have run.
  useLayoutEffect(() => editorRef.current.setSaveFolder(root?.rootPath ?? null), [root]);

  // A new root is listed at once; a newer root or unmounting drops the pending answer.
  useEffect(() => {
    if (!root) return;
    let current = true;
    const keep = keepForRef.current === root;
    listFolder(root).then(
      (paths) => {
        if (!current) return;
        if (keepForRef.current === root) keepForRef.current = null;
        applyListing(paths, keep);
      },
      (error: unknown) => {
        if (!current) return;
        if (keepForRef.current === root) keepForRef.current = null;
        setRoot(null);
        setFiles([]);
        notify(error);
      },
    );
    return () => {
      current = false;
    };
  }, [root, applyListing, setRoot, notify]);

  useEffect(() => {
    if (isDesktop()) {
      saveWorkspaceState({ rootPath: root?.rootPath ?? null, paneOpen, expanded: [...expanded] });
      return;
    }
    // A browser folder cannot be restored, so a stored desktop folder and its expansion stay as they were.
    const stored = loadWorkspaceState();
    saveWorkspaceState({
      rootPath: stored.rootPath,
      paneOpen,
      expanded: stored.rootPath !== null ? stored.expanded : [...expanded],
    });
  }, [root, paneOpen, expanded]);

  const togglePane = useCallback(() => setPaneOpen((open) => !open), []);

  const openFolder = useCallback(async () => {
    try {
      const next = await pickFolder();
      if (!next) return;
      keepForRef.current = null;
      setSelected("");
      setCreating(false);
      setPaneOpen(true);
      setRoot(next);
    } catch (error) {
      if (!isAbortError(error)) notify(error);
    }
  }, [notify, setRoot, setSelected]);

  const refresh = useCallback(async () => {
    const current = rootRef.current;
    if (!current) return;
    try {
      await reloadListing(current, true);
    } catch (error) {
      notify(error);
    }
  }, [notify, reloadListing]);

  const activateFolder = useCallback(
    (relativePath: string) => {
      setSelected(relativePath);
      setExpanded((previous) => {
        const next = new Set(previous);
        if (next.has(relativePath)) next.delete(relativePath);
        else next.add(relativePath);
        return next;
      });
    },
    [setSelected],
  );

  const openFile = useCallback(
    async (relativePath: string) => {
      const current = rootRef.current;
      if (!current) return;
      setSelected(parentOf(relativePath));
      try {
        const path = documentPath(current.rootPath, relativePath);
        let open = editorRef.current.state.tabs.filter((tab) => tab.path === path);
        if (current.rootPath === null && open.length > 0) {
          // A browser tab's path is a bare name that a file picked elsewhere may share: match by handle.
          const tokens = open.flatMap((tab) => (tab.token === null ? [] : [tab.token]));
          const same = await tokensOfFolderFile(current, relativePath, tokens);
          open = open.filter((tab) => tab.token !== null && same.includes(tab.token));
        }
        if (open.length > 0) {
          editorRef.current.activate(open[0].id);
          return;
        }
        const doc = await readFolderFile(current, relativePath);
        editorRef.current.openDocument(doc);
      } catch (error) {
        notify(error);
      }
    },
    [notify, setSelected],
  );

  const startCreate = useCallback(() => {
    if (!rootRef.current) return;
    const selected = selectedRef.current;
    if (selected !== "") setExpanded((previous) => (previous.has(selected) ? previous : new Set(previous).add(selected)));
    setCreating(true);
  }, []);

  const cancelCreate = useCallback(() => setCreating(false), []);

  const createFile = useCallback(
    async (typedName: string) => {
      const current = rootRef.current;
      if (!current) return;
      try {
        const doc = await createFolderFile(current, selectedRef.current, typedName);
        setCreating(false);
        editorRef.current.openDocument(doc);
      } catch (error) {
        notify(error);
        return;
      }
      try {
        await reloadListing(current, true);
      } catch (error) {
        notify(error);
      }
    },
    [notify, reloadListing],
  );

  const deleteFile = useCallback(
    async (relativePath: string) => {
      const current = rootRef.current;
      if (!current) return;
      let browserTokens: string[] | null = null;
      try {
        if (current.rootPath === null) {
          // Found before the file is gone: the tabs whose handle is this very file.
          const path = documentPath(null, relativePath);
          const candidates = editorRef.current.state.tabs
            .filter((tab) => tab.path === path && tab.token !== null)
            .map((tab) => tab.token as string);
          browserTokens = await tokensOfFolderFile(current, relativePath, candidates);
        }
        await deleteFolderFile(current, relativePath);
      } catch (error) {
        notify(error);
        // The file may have changed outside the app: show the folder as it now is, keeping the failure's text.
        reloadListing(current, true).catch(() => undefined);
        return;
      }
      try {
        if (browserTokens) for (const token of browserTokens) editorRef.current.discardDocument(null, token);
        else editorRef.current.discardDocument(documentPath(current.rootPath, relativePath), null);
        await reloadListing(current, true);
      } catch (error) {
        notify(error);
      }
    },
    [notify, reloadListing],
  );

  const activeRelative = activeRelativeOf(editor.active, root);

  const api = useMemo<WorkspaceApi>(
    () => ({
      paneOpen,
      togglePane,
      root,
      files,
      expanded,
      selectedDirectory,
      creating,
      activeRelative,
      openFolder,
      refresh,
      activateFolder,
      openFile,
      startCreate,
      cancelCreate,
      createFile,
      deleteFile,
    }),
    [
      paneOpen,
      togglePane,
      root,
      files,
      expanded,
      selectedDirectory,
      creating,
      activeRelative,
      openFolder,
      refresh,
      activateFolder,
      openFile,
      startCreate,
      cancelCreate,
      createFile,
      deleteFile,
    ],
  );

  return <WorkspaceContext.Provider value={api}>{children}</WorkspaceContext.Provider>;
}

export function useWorkspace(): WorkspaceApi {
  const api = useContext(WorkspaceContext);
  if (!api) throw new Error("useWorkspace must be used inside WorkspaceProvider");
  return api;
}

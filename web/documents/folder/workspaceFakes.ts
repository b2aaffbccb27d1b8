// Shared fakes for the store and pane tests: the desktop shell's injected globals, and a map from
// folder path to its listing standing for the disk behind a mocked folder access.
import { vi } from "vitest";
import {
  createFolderFile,
  deleteFolderFile,
  listFolder,
  pickFolder,
  readFolderFile,
  tokensOfFolderFile,
  type WorkspaceRoot,
} from "./folderAccess";

export const disk = new Map<string, string[]>();
export const GONE = "No such file or directory (os error 2)";

/** Answers the mocked listFolder and readFolderFile from `disk`. */
export function fakeDisk(): void {
  vi.mocked(listFolder).mockImplementation(async (root: WorkspaceRoot) => {
    const paths = disk.get(root.rootPath ?? root.label);
    if (!paths) throw GONE;
    return [...paths];
  });
  vi.mocked(readFolderFile).mockImplementation(async (root, relative) => {
    const paths = disk.get(root.rootPath!);
    if (!paths?.includes(relative)) throw GONE;
    return { path: `${root.rootPath}/${relative}`, token: null, markdown: `# ${relative}` };
  });
}

/** Before each test: fresh folder-access fakes, the desktop shell present, the disk answering. */
export function setUpFakes(): void {
  for (const fake of [pickFolder, listFolder, readFolderFile, createFolderFile, deleteFolderFile, tokensOfFolderFile]) {
    vi.mocked(fake).mockReset();
  }
  setDesktop(true);
  fakeDisk();
}

/** After each test: an empty disk and local storage, no desktop shell. */
export function tearDownFakes(): void {
  disk.clear();
  window.localStorage.clear();
  setDesktop(false);
}

export function desktopRoot(path: string): WorkspaceRoot {
  return { label: path.split("/").pop()!, rootPath: path, token: null };
}

export function setDesktop(desktop: boolean): void {
  if (desktop) {
    window.__LUMORA_DESKTOP__ = true;
    window.__LUMORA_BRIDGE__ = {
      invoke: vi.fn(async () => null),
      listen: vi.fn(async () => () => {}),
      metadata: { currentWindow: { label: "main" }, currentWebview: { label: "main" } },
    };
  } else {
    delete window.__LUMORA_DESKTOP__;
    delete window.__LUMORA_BRIDGE__;
  }
}

// Shared fakes for the store and pane tests: the desktop shell's injected globals, and a map from
// folder path to its listing standing for the disk behind a mocked folder access.
import { vi } from "vitest";
import { listFolder, readFolderFile, type WorkspaceRoot } from "./folderAccess";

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

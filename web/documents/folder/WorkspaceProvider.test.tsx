import { act, cleanup, render, waitFor } from "@testing-library/react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { EditorProvider, useEditor, type EditorApi } from "../../app/store/EditorProvider";
import { createTab } from "../../app/store/editorReducer";
import {
  createFolderFile,
  deleteFolderFile,
  listFolder,
  pickFolder,
  readFolderFile,
  tokensOfFolderFile,
} from "./folderAccess";
import { WORKSPACE_KEY } from "./workspaceState";
import { GONE, desktopRoot, disk, setDesktop, setUpFakes, tearDownFakes } from "./workspaceFakes";
import { WorkspaceProvider, hasDirtyTabAt, useWorkspace, type WorkspaceApi } from "./WorkspaceProvider";

// Folder access is faked at the store's boundary (see workspaceFakes).
vi.mock("./folderAccess", () => ({
  pickFolder: vi.fn(),
  listFolder: vi.fn(),
  readFolderFile: vi.fn(),
  createFolderFile: vi.fn(),
  deleteFolderFile: vi.fn(),
  tokensOfFolderFile: vi.fn(),
}));

function stored() {
  return JSON.parse(window.localStorage.getItem(WORKSPACE_KEY) ?? "null");
}

let ws: WorkspaceApi;
let editor: EditorApi;
function Probe() {
  ws = useWorkspace();
  editor = useEditor();
  return null;
}

async function start() {
  render(
    <EditorProvider>
      <WorkspaceProvider>
        <Probe />
      </WorkspaceProvider>
    </EditorProvider>,
  );
  await act(async () => {});
}

/** Opens a desktop folder through the fake dialog and waits for its listing. */
async function openDesktopFolder(path: string) {
  vi.mocked(pickFolder).mockResolvedValueOnce(desktopRoot(path));
  await act(() => ws.openFolder());
  await waitFor(() => expect(ws.root?.rootPath).toBe(path));
  await act(async () => {});
}

/** A plain browser: the picked folder "notes" holding a.md, and an a.md picked elsewhere open in a tab. */
async function openPickedFolderBesideAPickedFile() {
  setDesktop(false);
  await start();
  disk.set("notes", ["a.md"]);
  vi.mocked(pickFolder).mockResolvedValueOnce({ label: "notes", rootPath: null, token: "folder" });
  await act(() => ws.openFolder());
  await waitFor(() => expect(topNames()).toEqual(["a.md"]));
  act(() => editor.openDocument({ path: "a.md", token: "picked", markdown: "picked elsewhere" }));
}

function topNames() {
  return ws.files.map((node) => node.name);
}

beforeEach(setUpFakes);

afterEach(() => {
  cleanup();
  tearDownFakes();
});

describe("start", () => {
  it("first start: pane hidden, no folder, empty tree, and the empty record stored", async () => {
    await start();
    expect(ws).toMatchObject({ paneOpen: false, root: null, files: [], selectedDirectory: "", creating: false });
    expect(stored()).toEqual({ rootPath: null, paneOpen: false, expanded: [] });
    expect(listFolder).not.toHaveBeenCalled();
  });

  it("desktop restart: the stored folder is listed and its expanded folders stay as stored", async () => {
    disk.set("/home/u/notes", ["a/b/c.md", "a/d.md", "e/f.md", "top.md"]);
    window.localStorage.setItem(
      WORKSPACE_KEY,
      JSON.stringify({ rootPath: "/home/u/notes", paneOpen: false, expanded: ["a/b", "old"] }),
    );
    await start();
    await waitFor(() => expect(topNames()).toEqual(["a", "e", "top.md"]));
    expect(ws.root).toEqual({ label: "notes", rootPath: "/home/u/notes", token: null });
    expect([...ws.expanded]).toEqual(["a/b", "old"]);
    expect(ws.paneOpen).toBe(false);
    expect(stored()).toEqual({ rootPath: "/home/u/notes", paneOpen: false, expanded: ["a/b", "old"] });
  });

  it("desktop restart with a vanished folder: one toast, no folder, stored rootPath null", async () => {
    window.localStorage.setItem(WORKSPACE_KEY, JSON.stringify({ rootPath: "/gone", paneOpen: true, expanded: ["x"] }));
    const toasts: (string | null)[] = [];
    function Toasts() {
      const { state } = useEditor();
      if (toasts[toasts.length - 1] !== state.toast) toasts.push(state.toast);
      return null;
    }
    render(
      <EditorProvider>
        <WorkspaceProvider>
          <Probe />
          <Toasts />
        </WorkspaceProvider>
      </EditorProvider>,
    );
    await waitFor(() => expect(ws.root).toBeNull());
    await act(async () => {});
    expect(toasts.filter((t) => t !== null)).toEqual([GONE]);
    expect(ws.files).toEqual([]);
    expect(stored()).toMatchObject({ rootPath: null, paneOpen: true });
  });

  it("plain browser: no folder is restored and the stored folder stays as stored", async () => {
    setDesktop(false);
    window.localStorage.setItem(
      WORKSPACE_KEY,
      JSON.stringify({ rootPath: "C:\\Notes", paneOpen: false, expanded: ["a"] }),
    );
    await start();
    expect(ws.root).toBeNull();
    expect(listFolder).not.toHaveBeenCalled();
    act(() => ws.togglePane());
    await act(async () => {});
    expect(stored()).toEqual({ rootPath: "C:\\Notes", paneOpen: true, expanded: ["a"] });
  });

  // A session without files to read is on screen from the first commit, and the start's passive
  // effects follow in a later task: a click can land in between.
  it("desktop restart: a Save as clicked on the first screen already opens in the stored folder", async () => {
    disk.set("/home/u/notes", []);
    window.localStorage.setItem(WORKSPACE_KEY, JSON.stringify({ rootPath: "/home/u/notes", paneOpen: true, expanded: [] }));
    function SaveAs() {
      const { saveAs } = useEditor();
      return <button onClick={() => void saveAs()}>Save as</button>;
    }
    const actEnvironment = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const wasAct = actEnvironment.IS_REACT_ACT_ENVIRONMENT;
    actEnvironment.IS_REACT_ACT_ENVIRONMENT = false;
    const host = document.body.appendChild(document.createElement("div"));
    const root = createRoot(host);
    try {
      const clicked = new Promise<void>((resolve) => {
        // Runs right after the commit's task that put the button in, before any later task.
        new MutationObserver((_, observer) => {
          observer.disconnect();
          host.querySelector("button")!.click();
          resolve();
        }).observe(host, { childList: true, subtree: true });
      });
      root.render(
        <EditorProvider>
          <WorkspaceProvider>
            <SaveAs />
          </WorkspaceProvider>
        </EditorProvider>,
      );
      await clicked;
      const invoke = vi.mocked(window.__LUMORA_BRIDGE__!.invoke);
      const dialog = await vi.waitFor(() => {
        const call = invoke.mock.calls.find(([name]) => name === "plugin:dialog|save");
        if (!call) throw new Error("no save dialog yet");
        return call[1] as { options: { defaultPath: string } };
      });
      expect(dialog.options.defaultPath).toBe("/home/u/notes/untitled.md");
    } finally {
      root.unmount();
      host.remove();
      actEnvironment.IS_REACT_ACT_ENVIRONMENT = wasAct;
    }
  });
});

describe("opening a folder", () => {
  it("expands top-level folders only, and opening it again lists again and resets the expansion", async () => {
    disk.set("/n", ["a/b/c.md", "a/x.md", "z/y.md"]);
    await start();
    await openDesktopFolder("/n");
    expect(ws.paneOpen).toBe(true);
    expect([...ws.expanded].sort()).toEqual(["a", "z"]);
    act(() => ws.activateFolder("a/b"));
    act(() => ws.activateFolder("z"));
    expect([...ws.expanded].sort()).toEqual(["a", "a/b"]);

    disk.set("/n", ["a/b/c.md", "a/x.md", "z/y.md", "new/q.md"]);
    await openDesktopFolder("/n");
    await waitFor(() => expect(topNames()).toEqual(["a", "new", "z"]));
    expect([...ws.expanded].sort()).toEqual(["a", "new", "z"]);
    expect(ws.selectedDirectory).toBe("");
    expect(stored()).toEqual({ rootPath: "/n", paneOpen: true, expanded: [...ws.expanded] });
  });

  it.each([
    { name: "a cancelled dialog", outcome: () => Promise.resolve(null), toast: null },
    {
      name: "a cancelled browser picker",
      outcome: () => Promise.reject(new DOMException("aborted", "AbortError")),
      toast: null,
    },
    {
      name: "a browser without a picker",
      outcome: () => Promise.reject(new Error("This browser cannot open a folder. Use the desktop app.")),
      toast: "This browser cannot open a folder. Use the desktop app.",
    },
  ])("$name changes nothing", async ({ outcome, toast }) => {
    await start();
    vi.mocked(pickFolder).mockImplementationOnce(outcome);
    await act(() => ws.openFolder());
    expect(ws).toMatchObject({ root: null, paneOpen: false });
    expect(editor.state.toast).toBe(toast);
  });

  it("drops a listing that answers after another folder was opened", async () => {
    disk.set("/new", ["fresh.md"]);
    let answerOld: (paths: string[]) => void = () => {};
    vi.mocked(listFolder).mockImplementationOnce(() => new Promise((resolve) => (answerOld = resolve)));
    await start();
    vi.mocked(pickFolder).mockResolvedValueOnce(desktopRoot("/old"));
    await act(() => ws.openFolder());
    await openDesktopFolder("/new");
    await act(async () => answerOld(["stale/s.md"]));
    expect(topNames()).toEqual(["fresh.md"]);
    expect(ws.root?.rootPath).toBe("/new");
  });

  it("drops a refresh of the old folder that answers late, yet shows a late failure", async () => {
    disk.set("/old", ["o.md"]);
    disk.set("/new", ["fresh.md"]);
    await start();
    await openDesktopFolder("/old");
    let answerOld: (paths: string[]) => void = () => {};
    vi.mocked(listFolder).mockImplementationOnce(() => new Promise((resolve) => (answerOld = resolve)));
    let refreshing!: Promise<void>;
    act(() => {
      refreshing = ws.refresh();
    });
    await openDesktopFolder("/new");
    await act(async () => {
      answerOld(["o.md", "stale.md"]);
      await refreshing;
    });
    expect(topNames()).toEqual(["fresh.md"]);

    vi.mocked(listFolder).mockRejectedValueOnce("Permission denied (os error 13)");
    await act(() => ws.refresh());
    expect(editor.state.toast).toBe("Permission denied (os error 13)");
    expect(ws.root?.rootPath).toBe("/new");
    expect(topNames()).toEqual(["fresh.md"]);
  });
});

describe("folders and files", () => {
  beforeEach(async () => {
    disk.set("/n", ["a/b/c.md", "a/d.md", "top.md"]);
    await start();
    await openDesktopFolder("/n");
    // An empty session starts with one blank tab; begin these cases without it.
    for (const tab of editor.state.tabs) act(() => editor.closeTab(tab.id));
    expect(editor.state.tabs).toEqual([]);
  });

  it("activating a folder twice selects it and leaves its expansion as it was", () => {
    act(() => ws.activateFolder("a"));
    expect(ws.selectedDirectory).toBe("a");
    expect(ws.expanded.has("a")).toBe(false);
    act(() => ws.activateFolder("a"));
    expect(ws.selectedDirectory).toBe("a");
    expect(ws.expanded.has("a")).toBe(true);
  });

  it("opens a file in a tab, and activates that tab next time without reading", async () => {
    await act(() => ws.openFile("a/b/c.md"));
    const first = editor.active!;
    expect(first).toMatchObject({ path: "/n/a/b/c.md", markdown: "# a/b/c.md" });
    expect(ws.selectedDirectory).toBe("a/b");
    expect(ws.activeRelative).toBe("a/b/c.md");

    act(() => editor.updateMarkdown(first.id, "edited"));
    await act(() => ws.openFile("top.md"));
    expect(ws.activeRelative).toBe("top.md");
    vi.mocked(readFolderFile).mockClear();
    await act(() => ws.openFile("a/b/c.md"));
    expect(readFolderFile).not.toHaveBeenCalled();
    expect(editor.active).toMatchObject({ id: first.id, markdown: "edited" });
    expect(editor.state.tabs).toHaveLength(2);
    expect(ws.selectedDirectory).toBe("a/b");
  });

  it("an open of a file that is gone shows the failure and changes no tab", async () => {
    await act(() => ws.openFile("top.md"));
    const before = editor.state;
    disk.set("/n", ["a/b/c.md", "top.md"]);
    await act(() => ws.openFile("a/d.md"));
    expect(editor.state.toast).toBe(GONE);
    expect(editor.state.tabs).toBe(before.tabs);
    expect(editor.state.activeId).toBe(before.activeId);
  });

  it("startCreate expands a collapsed selected folder; a refused name keeps the input open", async () => {
    act(() => ws.activateFolder("a/b"));
    act(() => ws.activateFolder("a/b"));
    expect(ws.expanded.has("a/b")).toBe(false);
    act(() => ws.startCreate());
    expect(ws.creating).toBe(true);
    expect(ws.expanded.has("a/b")).toBe(true);

    vi.mocked(createFolderFile).mockRejectedValueOnce(new Error("Name the file, or end it with .md."));
    await act(() => ws.createFile("plan.txt"));
    expect(ws.creating).toBe(true);
    expect(editor.state.toast).toBe("Name the file, or end it with .md.");
    expect(editor.state.tabs).toHaveLength(0);
  });

  it("an accepted name creates the file in the selected folder, opens it and lists again", async () => {
    act(() => ws.activateFolder("a"));
    act(() => ws.activateFolder("a"));
    const expandedBefore = [...ws.expanded];
    act(() => ws.startCreate());
    vi.mocked(createFolderFile).mockImplementationOnce(async (root, directory, name) => {
      disk.set("/n", [...disk.get("/n")!, `${directory}/${name}.md`]);
      return { path: `${root.rootPath}/${directory}/${name}.md`, token: null, markdown: "" };
    });
    await act(() => ws.createFile("plan"));
    expect(createFolderFile).toHaveBeenCalledWith(ws.root, "a", "plan");
    expect(ws.creating).toBe(false);
    expect(editor.active).toMatchObject({ path: "/n/a/plan.md", markdown: "", savedMarkdown: "" });
    await waitFor(() => expect(ws.files[0].children.map((n) => n.name)).toEqual(["b", "d.md", "plan.md"]));
    expect([...ws.expanded].sort()).toEqual(expandedBefore.sort());
  });

  it.each([{ unsaved: true }, { unsaved: false }])(
    "deleting a file closes its tab without a question and lists again (unsaved: $unsaved)",
    async ({ unsaved }) => {
      await act(() => ws.openFile("a/d.md"));
      await act(() => ws.openFile("top.md"));
      const doomed = editor.state.tabs[0];
      if (unsaved) act(() => editor.updateMarkdown(doomed.id, "unsaved"));
      vi.mocked(deleteFolderFile).mockImplementationOnce(async (_root, relative) => {
        disk.set("/n", disk.get("/n")!.filter((p) => p !== relative));
      });
      await act(() => ws.deleteFile("a/d.md"));
      expect(deleteFolderFile).toHaveBeenCalledWith(ws.root, "a/d.md");
      expect(editor.state.tabs.map((t) => t.path)).toEqual(["/n/top.md"]);
      expect(editor.state.confirm).toBeNull();
      await waitFor(() => expect(ws.files[0].children.map((n) => n.name)).toEqual(["b"]));
    },
  );

  it("a failed delete leaves the tab open, shows the host's text and shows the folder as it now is", async () => {
    await act(() => ws.openFile("a/d.md"));
    act(() => editor.updateMarkdown(editor.active!.id, "unsaved"));
    disk.set("/n", ["a/b/c.md", "a/d.md", "elsewhere.md"]);
    vi.mocked(deleteFolderFile).mockRejectedValueOnce("That file is not in the open folder.");
    await act(() => ws.deleteFile("a/d.md"));
    expect(editor.state.toast).toBe("That file is not in the open folder.");
    expect(editor.state.tabs).toHaveLength(1);
    expect(editor.active?.markdown).toBe("unsaved");
    await waitFor(() => expect(topNames()).toEqual(["a", "elsewhere.md"]));
  });
});

describe("in a plain browser", () => {
  it("a delete closes the tabs of that very file, not a picked file of the same name", async () => {
    await openPickedFolderBesideAPickedFile();
    act(() => editor.openDocument({ path: "a.md", token: "from-folder", markdown: "folder file" }));
    for (const tab of editor.state.tabs) act(() => editor.updateMarkdown(tab.id, `${tab.markdown}, edited`));
    vi.mocked(tokensOfFolderFile).mockResolvedValueOnce(["from-folder"]);
    vi.mocked(deleteFolderFile).mockImplementationOnce(async () => {
      disk.set("notes", []);
    });
    await act(() => ws.deleteFile("a.md"));
    expect(tokensOfFolderFile).toHaveBeenCalledWith(ws.root, "a.md", ["picked", "from-folder"]);
    expect(editor.state.tabs.map((t) => [t.token, t.markdown])).toContainEqual(["picked", "picked elsewhere, edited"]);
    expect(editor.state.tabs.some((t) => t.token === "from-folder")).toBe(false);
  });
});

describe("in a plain browser, opening", () => {
  it("a folder file does not activate a same-named file picked elsewhere, but does activate its own tab", async () => {
    await openPickedFolderBesideAPickedFile();
    const picked = editor.active!;

    vi.mocked(tokensOfFolderFile).mockResolvedValue([]);
    vi.mocked(readFolderFile).mockResolvedValueOnce({ path: "a.md", token: "from-folder", markdown: "folder file" });
    await act(() => ws.openFile("a.md"));
    expect(editor.active).toMatchObject({ token: "from-folder", markdown: "folder file" });

    act(() => editor.activate(picked.id));
    vi.mocked(tokensOfFolderFile).mockResolvedValue(["from-folder"]);
    await act(() => ws.openFile("a.md"));
    expect(tokensOfFolderFile).toHaveBeenLastCalledWith(ws.root, "a.md", ["picked", "from-folder"]);
    expect(editor.active?.token).toBe("from-folder");
    expect(readFolderFile).toHaveBeenCalledTimes(1);
  });
});

describe("hasDirtyTabAt", () => {
  const clean = createTab({ path: "/home/u/Notes/a.md", markdown: "x" });
  const dirty = createTab({ path: "/home/u/Notes/sub/b.md", markdown: "new", savedMarkdown: "old" });
  const browserDirty = createTab({ path: "sub/b.md", markdown: "new", savedMarkdown: "old" });
  it.each([
    { tabs: [clean, dirty], relative: "sub/b.md", rootPath: "/home/u/Notes", result: true },
    { tabs: [clean, dirty], relative: "a.md", rootPath: "/home/u/Notes", result: false },
    { tabs: [clean, dirty], relative: "c.md", rootPath: "/home/u/Notes", result: false },
    { tabs: [clean, dirty], relative: "SUB/b.md", rootPath: "/home/u/Notes", result: false },
    { tabs: [browserDirty], relative: "sub/b.md", rootPath: null, result: true },
    { tabs: [browserDirty], relative: "sub/b.md", rootPath: "/home/u/Notes", result: false },
  ])("$relative under $rootPath is $result", ({ tabs, relative, rootPath, result }) => {
    expect(hasDirtyTabAt(tabs, relative, rootPath)).toBe(result);
  });
});

it("useWorkspace outside its provider throws", () => {
  function Lonely() {
    useWorkspace();
    return null;
  }
  vi.spyOn(console, "error").mockImplementation(() => {});
  expect(() => render(<Lonely />)).toThrow("useWorkspace must be used inside WorkspaceProvider");
});

import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { EditorProvider, useEditor, type EditorApi } from "../../app/store/EditorProvider";
import { createFolderFile, deleteFolderFile, pickFolder, readFolderFile } from "./folderAccess";
import { FilePane } from "./FilePane";
import { desktopRoot, disk, setUpFakes, tearDownFakes } from "./workspaceFakes";
import { WorkspaceProvider, useWorkspace, type WorkspaceApi } from "./WorkspaceProvider";

vi.mock("./folderAccess", () => ({
  pickFolder: vi.fn(),
  listFolder: vi.fn(),
  readFolderFile: vi.fn(),
  createFolderFile: vi.fn(),
  deleteFolderFile: vi.fn(),
  tokensOfFolderFile: vi.fn(),
}));

let ws: WorkspaceApi;
let editor: EditorApi;
function Probe() {
  ws = useWorkspace();
  editor = useEditor();
  return null;
}

async function showPane(listing: string[] | null) {
  render(
    <EditorProvider>
      <WorkspaceProvider>
        <Probe />
        <FilePane />
      </WorkspaceProvider>
    </EditorProvider>,
  );
  await act(async () => {});
  for (const tab of editor.state.tabs) act(() => editor.closeTab(tab.id));
  if (listing === null) return;
  disk.set("/n", listing);
  vi.mocked(pickFolder).mockResolvedValueOnce(desktopRoot("/n"));
  await act(() => ws.openFolder());
  await act(async () => {});
}

function row(path: string): HTMLElement {
  const found = screen.queryAllByTestId("file-row").find((el) => el.dataset.path === path);
  if (!found) throw new Error(`no row ${path}`);
  return found;
}
const rowPaths = () => screen.queryAllByTestId("file-row").map((el) => el.dataset.path);
const input = () => screen.queryByTestId("new-file-name") as HTMLInputElement | null;

beforeEach(setUpFakes);

afterEach(() => {
  cleanup();
  tearDownFakes();
});

describe("FilePane", () => {
  it("without a folder: the heading Files, no actions, and the open-folder block", async () => {
    await showPane(null);
    const pane = screen.getByTestId("file-pane");
    expect(pane.tagName).toBe("ASIDE");
    expect(within(pane).getByRole("heading", { level: 2 }).textContent).toBe("Files");
    expect(within(pane).queryAllByRole("button").map((b) => b.dataset.testid)).toEqual(["open-folder-button"]);
    expect(screen.getByTestId("open-folder").textContent).toContain("Open a folder to see the markdown files inside it.");
    expect(screen.getByTestId("open-folder-button").textContent).toBe("Open folder");
    expect(screen.getByTestId("open-folder-button").className).toBe("button primary");
  });

  it("with a folder: the label as heading, the three actions in order, the rows in tree order", async () => {
    await showPane(["a/b/c.md", "a/d.md", "top.md"]);
    const heading = screen.getByRole("heading", { level: 2 });
    expect(heading.textContent).toBe("n");
    expect(heading.title).toBe("n");
    const actions = [screen.getByTestId("new-file"), screen.getByTestId("refresh-files"), screen.getByTestId("change-folder")];
    expect(actions.map((b) => [b.getAttribute("aria-label"), b.title])).toEqual([
      ["New file", "New file"],
      ["Refresh", "Refresh"],
      ["Open folder", "Open folder"],
    ]);
    expect(screen.getByTestId("file-tree").getAttribute("role")).toBe("tree");
    // Top-level folders start expanded, deeper ones collapsed.
    expect(rowPaths()).toEqual(["a", "a/b", "a/d.md", "top.md"]);
    expect(row("a").getAttribute("aria-expanded")).toBe("true");
    expect(row("a/b").getAttribute("aria-expanded")).toBe("false");
    expect(row("a/d.md").dataset.kind).toBe("file");
    expect(row("a/d.md").getAttribute("role")).toBe("treeitem");
    expect(within(row("a/d.md")).getByTestId("delete-file").getAttribute("aria-label")).toBe("Delete d.md");
  });

  it("indents rows by 8 + 14 per level and the name input by 10 + 14 per level", async () => {
    await showPane(["a/b/c.md", "a/b/d/e.md"]);
    fireEvent.click(row("a/b"));
    fireEvent.click(row("a/b/d"));
    expect(["a", "a/b", "a/b/d", "a/b/d/e.md", "a/b/c.md"].map((p) => row(p).style.paddingLeft)).toEqual([
      "8px",
      "22px",
      "36px",
      "50px",
      "36px",
    ]);
    fireEvent.click(row("a/b/d"));
    fireEvent.click(row("a/b/d"));
    fireEvent.click(screen.getByTestId("new-file"));
    const form = input()!.closest("form")!;
    expect(form.style.paddingLeft).toBe(`${10 + 14 * 3}px`);
    // The input is the first item inside the selected folder's group.
    expect(row("a/b/d").nextElementSibling!.firstElementChild).toBe(form);
    expect(document.activeElement).toBe(input());
    expect(input()!.placeholder).toBe("name.md");
    expect(input()!.getAttribute("aria-label")).toBe("New file name");
    expect(input()!.getAttribute("spellcheck")).toBe("false");
  });

  it("an empty folder shows the note until New file shows the input at the top", async () => {
    await showPane([]);
    expect(screen.getByText("This folder has no markdown files.")).toBeTruthy();
    fireEvent.click(screen.getByTestId("new-file"));
    expect(screen.queryByText("This folder has no markdown files.")).toBeNull();
    expect(screen.getByTestId("file-tree").firstElementChild).toBe(input()!.closest("form"));
    expect(input()!.closest("form")!.style.paddingLeft).toBe("10px");
  });

  it("collapsing the selected folder hides the input; expanding it shows an empty, focused one", async () => {
    await showPane(["a/x.md"]);
    fireEvent.click(row("a"));
    fireEvent.click(screen.getByTestId("new-file"));
    fireEvent.change(input()!, { target: { value: "draft" } });
    fireEvent.click(row("a"));
    expect(input()).toBeNull();
    fireEvent.click(row("a"));
    expect(input()!.value).toBe("");
    expect(document.activeElement).toBe(input());
  });

  it("Escape closes the input; Enter with nothing typed keeps it open with the refusal", async () => {
    await showPane(["a.md"]);
    fireEvent.click(screen.getByTestId("new-file"));
    fireEvent.keyDown(input()!, { key: "Escape" });
    expect(input()).toBeNull();
    expect(ws.creating).toBe(false);

    fireEvent.click(screen.getByTestId("new-file"));
    vi.mocked(createFolderFile).mockRejectedValueOnce(new Error("Name the file, or end it with .md."));
    await act(async () => {
      fireEvent.submit(input()!.closest("form")!);
    });
    expect(createFolderFile).toHaveBeenCalledWith(ws.root, "", "");
    expect(input()).not.toBeNull();
    expect(editor.state.toast).toBe("Name the file, or end it with .md.");
  });

  it("hands the typed name over exactly as typed", async () => {
    await showPane(["a.md"]);
    fireEvent.click(screen.getByTestId("new-file"));
    fireEvent.change(input()!, { target: { value: "  My plan " } });
    vi.mocked(createFolderFile).mockResolvedValueOnce({ path: "/n/My plan.md", token: null, markdown: "" });
    await act(async () => {
      fireEvent.submit(input()!.closest("form")!);
    });
    expect(createFolderFile).toHaveBeenCalledWith(ws.root, "", "  My plan ");
    expect(input()).toBeNull();
  });

  it("highlights the active tab's file while its folder is expanded; delete never opens the file", async () => {
    await showPane(["a/x.md", "y.md"]);
    await act(async () => fireEvent.click(within(row("a/x.md")).getByText("x.md")));
    expect(row("a/x.md").className).toBe("file-row is-active");
    expect(row("a").className).toBe("file-row is-selected");
    fireEvent.click(row("a"));
    expect(screen.queryAllByTestId("file-row").some((el) => el.classList.contains("is-active"))).toBe(false);

    fireEvent.click(within(row("y.md")).getByTestId("delete-file"));
    expect(readFolderFile).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("confirm-dialog")).toBeTruthy();
  });

  it.each([
    { edited: true, message: "x.md has unsaved edits in an open tab. Deleting the file will lose those edits." },
    { edited: false, message: "Delete x.md? This removes the file from the folder." },
  ])("words the delete question by whether the file is edited ($edited)", async ({ edited, message }) => {
    await showPane(["a/x.md"]);
    await act(async () => fireEvent.click(within(row("a/x.md")).getByText("x.md")));
    if (edited) act(() => editor.updateMarkdown(editor.active!.id, "changed"));
    fireEvent.click(within(row("a/x.md")).getByTestId("delete-file"));
    const dialog = screen.getByTestId("confirm-dialog");
    expect(within(dialog).getByRole("heading").textContent).toBe("Delete file?");
    expect(dialog.getAttribute("aria-labelledby")).toBe("confirm-delete-title");
    expect(within(dialog).getByText(message)).toBeTruthy();
    expect(within(dialog).getByTestId("confirm-delete").textContent).toBe("Delete");
    expect(document.activeElement?.textContent).toBe("Cancel");
  });

  it("Cancel, a press on the backdrop and Escape; then Delete deletes", async () => {
    await showPane(["x.md"]);
    const ask = () => fireEvent.click(within(row("x.md")).getByTestId("delete-file"));
    ask();
    fireEvent.click(screen.getByText("Cancel"));
    expect(screen.queryByTestId("confirm-dialog")).toBeNull();
    ask();
    fireEvent.mouseDown(document.querySelector(".modal-backdrop")!);
    expect(screen.queryByTestId("confirm-dialog")).toBeNull();
    ask();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.getByTestId("confirm-dialog")).toBeTruthy();
    expect(deleteFolderFile).not.toHaveBeenCalled();

    vi.mocked(deleteFolderFile).mockImplementationOnce(async () => {
      disk.set("/n", []);
    });
    await act(async () => fireEvent.click(screen.getByTestId("confirm-delete")));
    expect(screen.queryByTestId("confirm-dialog")).toBeNull();
    expect(deleteFolderFile).toHaveBeenCalledWith(ws.root, "x.md");
    await waitFor(() => expect(screen.getByText("This folder has no markdown files.")).toBeTruthy());
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { invoke, isDesktop, loadDialog } from "../../shell";
import { fileHandles, registerFileHandle } from "../documentIO";
import {
  createFolderFile,
  deleteFolderFile,
  folderDialogPath,
  folderHandles,
  listFolder,
  pickFolder,
  readFolderFile,
  tokensOfFolderFile,
  type WorkspaceRoot,
} from "./folderAccess";
import { MemoryFile, MemoryFolder } from "./memoryFolder";

vi.mock("../../shell", () => ({ isDesktop: vi.fn(), invoke: vi.fn(), loadDialog: vi.fn() }));

const invokeMock = vi.mocked(invoke);
const dialogOpen = vi.fn();

function useDesktop(desktop: boolean) {
  vi.mocked(isDesktop).mockReturnValue(desktop);
}

afterEach(() => {
  invokeMock.mockReset();
  dialogOpen.mockReset();
  delete (window as { showDirectoryPicker?: unknown }).showDirectoryPicker;
});

describe("folderDialogPath", () => {
  it.each([
    ["/home/u/notes", "/home/u/notes"],
    [{ path: "/home/u/Notes" }, "/home/u/Notes"],
    ["", null],
    [{ path: "" }, null],
    [{ path: 3 }, null],
    [null, null],
    [["/a"], null],
  ])("%j gives %j", (result, path) => {
    expect(folderDialogPath(result)).toBe(path);
  });
});

describe("on the desktop", () => {
  const root: WorkspaceRoot = { label: "Notes", rootPath: "/home/u/Notes", token: null };
  beforeEach(() => {
    useDesktop(true);
    vi.mocked(loadDialog).mockResolvedValue({ open: dialogOpen } as never);
  });

  it.each([
    { answer: null, root: null },
    { answer: "/home/u/Notes", root: { label: "Notes", rootPath: "/home/u/Notes", token: null } },
    { answer: "/home/u/we\\ird", root: { label: "we\\ird", rootPath: "/home/u/we\\ird", token: null } },
    { answer: "/home/u/notes/", root: { label: "/home/u/notes/", rootPath: "/home/u/notes/", token: null } },
  ])("pickFolder with the dialog answering $answer", async ({ answer, root: expected }) => {
    dialogOpen.mockResolvedValue(answer);
    expect(await pickFolder()).toEqual(expected);
    expect(dialogOpen).toHaveBeenCalledWith({ directory: true, multiple: false, recursive: true, title: "Open folder" });
  });

  it("hands every operation to the host command with the normalised path", async () => {
    invokeMock.mockImplementation(async (name) => {
      if (name === "list_markdown_files") return ["B.md", "a.md"];
      if (name === "read_text_file") return "# hi";
      if (name === "create_markdown_file") return "/srv/real/Notes/Sub/plan.md"; // the folder is a link
      return null;
    });
    expect(await listFolder(root)).toEqual(["B.md", "a.md"]);
    expect(await readFolderFile(root, "Sub/a\\b.md")).toEqual({ path: "/home/u/Notes/Sub/a\\b.md", token: null, markdown: "# hi" });
    expect(await createFolderFile(root, "Sub", " x:y ")).toEqual({ path: "/home/u/Notes/Sub/x:y.md", token: null, markdown: "" });
    await deleteFolderFile(root, "Sub/old\\.md");
    expect(invokeMock.mock.calls).toEqual([
      ["list_markdown_files", { root: "/home/u/Notes" }],
      ["read_text_file", { path: "/home/u/Notes/Sub/a\\b.md" }],
      ["create_markdown_file", { root: "/home/u/Notes", relative: "Sub/x:y.md" }],
      ["delete_markdown_file", { root: "/home/u/Notes", relative: "Sub/old\\.md" }],
    ]);
  });

  it("passes the host's refusal through unchanged", async () => {
    invokeMock.mockRejectedValue("That file is not in the open folder.");
    await expect(deleteFolderFile(root, "gone.md")).rejects.toBe("That file is not in the open folder.");
  });

  it("checks a read text like any other document", async () => {
    invokeMock.mockResolvedValue("a\u0000b");
    await expect(readFolderFile(root, "a.md")).rejects.toThrow("That file does not look like text.");
  });

  it.each([
    { op: "read", run: () => readFolderFile(root, "../x.md"), message: "That file is not markdown." },
    { op: "read", run: () => readFolderFile(root, "notes.txt"), message: "That file is not markdown." },
    { op: "delete", run: () => deleteFolderFile(root, "/etc/x.md"), message: "That file is not markdown." },
    { op: "create", run: () => createFolderFile(root, "", "plan.txt"), message: "Name the file, or end it with .md." },
    { op: "create", run: () => createFolderFile(root, "", "a/b"), message: "Name the file, or end it with .md." },
    { op: "create", run: () => createFolderFile(root, "", "   "), message: "Name the file, or end it with .md." },
    { op: "create", run: () => createFolderFile(root, "", "two\nlines"), message: "A file name cannot contain a line break or a tab." },
    { op: "create", run: () => createFolderFile(root, "../up", "x"), message: "That file is outside the open folder." },
  ])("$op refuses before asking the host: $message", async ({ run, message }) => {
    await expect(run()).rejects.toThrow(message);
    expect(invokeMock).not.toHaveBeenCalled();
  });
});

describe("in a plain browser", () => {
  let folder: MemoryFolder;
  let root: WorkspaceRoot;

  beforeEach(async () => {
    useDesktop(false);
    folder = new MemoryFolder("notes");
    (window as { showDirectoryPicker?: unknown }).showDirectoryPicker = vi.fn(async () => folder);
    root = (await pickFolder())!;
  });

  it("registers the picked folder under a fresh token", async () => {
    expect(root).toMatchObject({ label: "notes", rootPath: null });
    expect(folderHandles.get(root.token!)).toBe(folder);
    const again = (await pickFolder())!;
    expect(again.token).not.toBe(root.token);
    folder = new MemoryFolder("");
    expect((await pickFolder())!.label).toBe("Folder");
  });

  it("refuses without a directory picker and passes a cancelled picker on", async () => {
    delete (window as { showDirectoryPicker?: unknown }).showDirectoryPicker;
    await expect(pickFolder()).rejects.toThrow("This browser cannot open a folder. Use the desktop app.");
    const abort = new DOMException("The user aborted a request.", "AbortError");
    (window as { showDirectoryPicker?: unknown }).showDirectoryPicker = vi.fn().mockRejectedValue(abort);
    await expect(pickFolder()).rejects.toBe(abort);
  });

  it("lists markdown files in locale order, skipping build folders and other files", async () => {
    folder.add("B.md", "a.md", "c.txt", "sub/x.mdx", "sub/y.markdown", "sub/deep/z.MD", "dist/d.md");
    folder.add(".git/g.md", "node_modules/m.md", "Node_Modules/n.md", "empty/");
    expect(await listFolder(root)).toEqual(
      ["a.md", "B.md", "Node_Modules/n.md", "sub/deep/z.MD", "sub/x.mdx", "sub/y.markdown"].sort((x, y) =>
        x.localeCompare(y),
      ),
    );
    expect((await listFolder(root)).indexOf("a.md")).toBeLessThan((await listFolder(root)).indexOf("B.md"));
  });

  it("reads 16 folders down but not 17", async () => {
    const sixteen = Array.from({ length: 16 }, (_, i) => `d${i}`).join("/");
    folder.add(`${sixteen}/in.md`, `${sixteen}/d16/out.md`);
    expect(await listFolder(root)).toEqual([`${sixteen}/in.md`]);
  });

  it("stops at 4,000 paths", async () => {
    for (let i = 0; i < 2100; i++) folder.add(`a/${i}.md`, `b/${i}.md`);
    const listed = await listFolder(root);
    expect(listed).toHaveLength(4000);
    expect(listed.filter((p) => p.startsWith("a/"))).toHaveLength(2100);
  });

  it("reads a file with a new handle token each time", async () => {
    folder.add("sub/a.md");
    const first = await readFolderFile(root, "sub/a.md");
    const second = await readFolderFile(root, "sub/a.md");
    expect(first).toMatchObject({ path: "sub/a.md", markdown: "# sub/a.md" });
    expect(first.token).not.toBe(second.token);
    expect(fileHandles.get(first.token!)).toBe(folder.file("sub/a.md"));
  });

  it("tells the tabs of a folder file from a file of the same name picked elsewhere", async () => {
    folder.add("a.md", "b.md");
    const first = (await readFolderFile(root, "a.md")).token!;
    const second = (await readFolderFile(root, "a.md")).token!;
    const other = (await readFolderFile(root, "b.md")).token!;
    const picked = registerFileHandle(new MemoryFile("a.md", "elsewhere") as never);
    expect(await tokensOfFolderFile(root, "a.md", [picked, first, other, "unregistered", second])).toEqual([
      first,
      second,
    ]);
  });

  it("creates an empty file without overwriting an existing one", async () => {
    folder.add("sub/exists.md");
    const created = await createFolderFile(root, "sub", "plan");
    expect(created).toMatchObject({ path: "sub/plan.md", markdown: "" });
    expect(fileHandles.get(created.token!)).toBe(folder.file("sub/plan.md"));
    expect(folder.file("sub/plan.md")!.content).toBe("");
    expect((await createFolderFile(root, "", "Plan.MD")).path).toBe("Plan.MD");

    await expect(createFolderFile(root, "sub", "exists")).rejects.toThrow("That file already exists.");
    expect(folder.file("sub/exists.md")!.content).toBe("# sub/exists.md");
    await expect(createFolderFile(root, "missing", "x")).rejects.toMatchObject({ name: "NotFoundError" });
    expect(folder.children.has("missing")).toBe(false);
  });

  it("deletes a file but never a folder that took its name", async () => {
    folder.add("sub/a.md", "sub/b.md", "old.md/");
    await deleteFolderFile(root, "sub/a.md");
    expect(folder.file("sub/a.md")).toBeUndefined();
    expect(folder.file("sub/b.md")).toBeDefined();
    await expect(deleteFolderFile(root, "old.md")).rejects.toMatchObject({ name: "TypeMismatchError" });
    expect(folder.children.has("old.md")).toBe(true);
    await expect(deleteFolderFile(root, "gone.md")).rejects.toMatchObject({ name: "NotFoundError" });
  });

  it.each([
    { name: "an unregistered token", token: "not-registered" },
    { name: "no token", token: null },
  ])("refuses every operation on a root with $name", async ({ token }) => {
    const stale: WorkspaceRoot = { label: "notes", rootPath: null, token };
    for (const run of [
      () => listFolder(stale),
      () => readFolderFile(stale, "a.md"),
      () => createFolderFile(stale, "", "a"),
      () => deleteFolderFile(stale, "a.md"),
    ]) {
      await expect(run()).rejects.toThrow("That folder is no longer open.");
    }
  });

  it("uses the handles even in the desktop shell when the root has no path", async () => {
    useDesktop(true);
    folder.add("a.md");
    expect(await listFolder(root)).toEqual(["a.md"]);
    expect(invokeMock).not.toHaveBeenCalled();
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const shell = vi.hoisted(() => ({
  desktop: true,
  invoke: vi.fn<(name: string, args?: Record<string, unknown>) => Promise<unknown>>(),
  open: vi.fn<(options: unknown) => Promise<unknown>>(),
  save: vi.fn<(options: unknown) => Promise<unknown>>(),
}));

vi.mock("../shell", () => ({
  isDesktop: () => shell.desktop,
  invoke: (name: string, args?: Record<string, unknown>) => shell.invoke(name, args),
  loadDialog: async () => ({ open: shell.open, save: shell.save }),
}));

import {
  MAX_TEXT_LENGTH,
  checkText,
  chooseSaveStrategy,
  dialogResultPath,
  fileHandles,
  pickDocuments,
  pickFilesWithInput,
  readDroppedItems,
  readDroppedPaths,
  registerFileHandle,
  saveDocument,
  skippedFilesWarning,
  type FileHandleLike,
} from "./documentIO";
import { errorMessage, isAbortError } from "./errors";
import { cachedImageDataUrl, imageUrlCache } from "./imageCache";

/** The host's text files: a path maps to its text, or to the message the host rejects with. */
function hostFiles(files: Record<string, string | { reject: string }>) {
  const written: [string, string][] = [];
  shell.invoke.mockImplementation(async (name, args = {}) => {
    if (name === "read_text_file") {
      const entry = files[args.path as string];
      if (entry === undefined) throw "The system cannot find the file specified. (os error 2)";
      if (typeof entry !== "string") throw entry.reject;
      return entry;
    }
    if (name === "write_text_file") {
      written.push([args.path as string, args.contents as string]);
      return null;
    }
    throw `Command ${name} not found`;
  });
  return written;
}

function memoryHandle(name: string, text = "", writable = true) {
  const writes: string[] = [];
  const handle: FileHandleLike = {
    kind: "file",
    name,
    getFile: async () => new File([text], name),
  };
  if (writable) {
    handle.createWritable = async () => {
      let pending = "";
      return {
        write: async (data: string) => void (pending += data),
        close: async () => void writes.push(pending),
      };
    };
  }
  return { handle, writes };
}

beforeEach(() => {
  shell.desktop = true;
  for (const fn of [shell.invoke, shell.open, shell.save]) fn.mockReset();
  fileHandles.clear();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("failure texts", () => {
  it.each<[unknown, string]>([
    ["That file is larger than 8 MB.", "That file is larger than 8 MB."],
    ["   ", "Something went wrong."],
    ["", "Something went wrong."],
    [new Error("boom"), "boom"],
    [new Error(""), "Something went wrong."],
    [{ message: "plain object" }, "plain object"],
    [null, "Something went wrong."],
    [42, "Something went wrong."],
  ])("errorMessage(%j) = %j", (error, expected) => {
    expect(errorMessage(error)).toBe(expected);
  });

  it.each<[unknown, boolean]>([
    [new DOMException("cancelled", "AbortError"), true],
    [{ name: "AbortError" }, true],
    [new DOMException("x", "NotAllowedError"), false],
    ["AbortError", false],
    [null, false],
  ])("isAbortError(%j) = %s", (error, expected) => {
    expect(isAbortError(error)).toBe(expected);
  });

  it("checkText refuses U+0000 first, then length", () => {
    expect(() => checkText("a".repeat(MAX_TEXT_LENGTH))).not.toThrow();
    expect(() => checkText("a".repeat(MAX_TEXT_LENGTH + 1))).toThrow("That file is larger than 8 MB.");
    expect(() => checkText("\0" + "a".repeat(MAX_TEXT_LENGTH))).toThrow("That file does not look like text.");
  });

  it("words the skipped-files note", () => {
    expect(skippedFilesWarning([])).toBeNull();
    expect(skippedFilesWarning(["a.png"])).toBe("Skipped 1 file that is not markdown.");
    expect(skippedFilesWarning(["a.png", "b"])).toBe("Skipped 2 files that are not markdown.");
  });

  it.each<[unknown, string | null]>([
    ["/a.md", "/a.md"],
    ["", null],
    [{ path: "/b.md" }, "/b.md"],
    [{ path: "" }, null],
    [null, null],
    [3, null],
  ])("dialogResultPath(%j) = %j", (result, expected) => {
    expect(dialogResultPath(result)).toBe(expected);
  });
});

describe("opening on the desktop", () => {
  it("skips names that are not markdown and reads the rest in order", async () => {
    hostFiles({ "/n/notes.md": "# Notes", "/n/b.TXT": "b" });
    shell.open.mockResolvedValue(["/n/notes.md", "/n/photo.png", "/n/b.TXT"]);
    expect(await pickDocuments()).toEqual({
      docs: [
        { path: "/n/notes.md", token: null, markdown: "# Notes" },
        { path: "/n/b.TXT", token: null, markdown: "b" },
      ],
      warning: "Skipped 1 file that is not markdown.",
    });
    expect(shell.open).toHaveBeenCalledWith({
      title: "Open",
      multiple: true,
      filters: [{ name: "Markdown", extensions: ["md", "markdown", "txt", "mdx"] }],
    });
  });

  it("shows the first failure line instead of the skipped note", async () => {
    hostFiles({ "/n/a.md": { reject: "That file is larger than 8 MB." }, "/n/b.md": "b", "/n/c.md": "\0bin" });
    const result = await readDroppedPaths(["/n/a.md", "/n/x.png", "/n/c.md", "/n/b.md"]);
    expect(result.docs.map((d) => d.path)).toEqual(["/n/b.md"]);
    expect(result.warning).toBe("a.md: That file is larger than 8 MB.");
  });

  it("fails with the first failure line when nothing could be read", async () => {
    hostFiles({ "/n/a.md": { reject: "That file is larger than 8 MB." } });
    await expect(readDroppedPaths(["/n/a.md", "/n/gone.md"])).rejects.toThrow("a.md: That file is larger than 8 MB.");
  });

  it("opens nothing and says nothing when the dialog is cancelled; takes a single answer as a list", async () => {
    hostFiles({ "/n/a.md": "a" });
    shell.open.mockResolvedValueOnce(null).mockResolvedValueOnce("/n/a.md");
    expect(await pickDocuments()).toEqual({ docs: [], warning: null });
    expect((await pickDocuments()).docs).toHaveLength(1);
  });
});

describe("opening in a browser", () => {
  beforeEach(() => {
    shell.desktop = false;
  });

  it("reads picked handles and registers each one", async () => {
    const a = memoryHandle("a.md", "alpha");
    const b = memoryHandle("b.txt", "beta");
    const showOpenFilePicker = vi.fn(async () => [a.handle, b.handle]);
    vi.stubGlobal("showOpenFilePicker", showOpenFilePicker);
    vi.stubGlobal("showSaveFilePicker", vi.fn());
    const result = await pickDocuments();
    expect(result.docs.map((d) => [d.path, d.markdown])).toEqual([["a.md", "alpha"], ["b.txt", "beta"]]);
    expect(fileHandles.get(result.docs[0].token!)).toBe(a.handle);
    expect(result.docs[0].token).not.toBe(result.docs[1].token);
    expect(showOpenFilePicker).toHaveBeenCalledWith({
      multiple: true,
      types: [{ description: "Markdown", accept: { "text/markdown": [".md", ".markdown", ".mdx"], "text/plain": [".txt"] } }],
    });
  });

  it("fails the whole pick on a file that is not text", async () => {
    vi.stubGlobal("showOpenFilePicker", async () => [memoryHandle("a.md", "ok").handle, memoryHandle("b.md", "bad\0").handle]);
    vi.stubGlobal("showSaveFilePicker", vi.fn());
    await expect(pickDocuments()).rejects.toThrow("That file does not look like text.");
  });

  it("reads dropped items: handles, plain files, text items and folders", async () => {
    const writable = memoryHandle("w.md", "with handle");
    const readOnly = memoryHandle("r.md", "read only", false);
    const items = [
      { kind: "string", getAsFile: () => null },
      { kind: "file", getAsFile: () => null, getAsFileSystemHandle: async () => writable.handle },
      { kind: "file", getAsFile: () => null, getAsFileSystemHandle: async () => readOnly.handle },
      { kind: "file", getAsFile: () => new File(["plain"], "p.markdown") },
      { kind: "file", getAsFile: () => new File([""], "Folder"), getAsFileSystemHandle: async () => ({ kind: "directory" as const, name: "Folder" }) },
      { kind: "file", getAsFile: () => null, getAsFileSystemHandle: async () => memoryHandle("pic.png").handle },
    ];
    const result = await readDroppedItems({ items });
    expect(result.docs.map((d) => [d.path, d.markdown, d.token === null])).toEqual([
      ["w.md", "with handle", false],
      ["r.md", "read only", true],
      ["p.markdown", "plain", true],
    ]);
    expect(result.warning).toBe("Skipped 2 files that are not markdown.");
  });

  it("falls back on a file input that resolves with nothing 400 ms after focus returns", async () => {
    vi.useFakeTimers();
    const click = vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(function (this: HTMLInputElement) {
      expect(this.type).toBe("file");
      expect(this.multiple).toBe(true);
      expect(this.accept).toBe(".md,.markdown,.txt,.mdx,text/markdown,text/plain");
      expect(this.isConnected).toBe(false);
    });
    let files: File[] | undefined;
    void pickFilesWithInput().then((f) => (files = f));
    expect(click).toHaveBeenCalledOnce();
    window.dispatchEvent(new Event("focus"));
    await vi.advanceTimersByTimeAsync(399);
    expect(files).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(files).toEqual([]);
  });

  it("refuses a browser text one unit over the limit", async () => {
    vi.stubGlobal("showOpenFilePicker", async () => [memoryHandle("big.md", "a".repeat(MAX_TEXT_LENGTH + 1)).handle]);
    vi.stubGlobal("showSaveFilePicker", vi.fn());
    await expect(pickDocuments()).rejects.toThrow("That file is larger than 8 MB.");
  });
});

describe("saving", () => {
  it.each<[boolean, string | null, string | null, boolean, boolean, string]>([
    [false, "t", null, true, false, "handle"],
    [false, "t", "/a.md", false, true, "path"],
    [false, null, "/home/u/a.md", false, true, "path"],
    [true, null, "/home/u/a.md", false, true, "save-as"],
    [true, "t", null, true, false, "save-as"],
    [false, null, null, false, true, "save-as"],
    [false, null, "ondel:guide", false, true, "save-as"],
    [false, null, "a.md", false, true, "save-as"],
    [false, null, "/a.md", false, false, "save-as"],
    // A name, not a path, on this platform.
    [false, null, "C:\\a.md", false, true, "save-as"],
    [false, "", null, true, false, "save-as"],
  ])("forceNew %s token %j path %j handle %s desktop %s -> %s", (forceNew, token, path, hasHandle, desktop, kind) => {
    expect(chooseSaveStrategy(forceNew, token, path, hasHandle, desktop).kind).toBe(kind);
  });

  const request = { forceNew: false, token: null, path: null, markdown: "text", suggestedName: "note.md" };

  it("writes a desktop file in place, or asks where with the suggested name", async () => {
    const written = hostFiles({});
    expect(await saveDocument({ ...request, path: "/home/u/a.md" })).toEqual({ path: "/home/u/a.md", token: null });
    shell.save.mockResolvedValueOnce("/n/chosen.md").mockResolvedValueOnce(null);
    expect(await saveDocument({ ...request, path: "/home/u/a.md", forceNew: true })).toEqual({ path: "/n/chosen.md", token: null });
    expect(await saveDocument(request)).toBeNull();
    expect(written).toEqual([
      ["/home/u/a.md", "text"],
      ["/n/chosen.md", "text"],
    ]);
    expect(shell.save).toHaveBeenCalledWith({
      title: "Save as",
      defaultPath: "note.md",
      filters: [{ name: "Markdown", extensions: ["md", "markdown", "txt", "mdx"] }],
    });
  });

  it("proposes the suggested name inside the folder it is given", async () => {
    hostFiles({});
    shell.save.mockResolvedValue(null);
    await saveDocument({ ...request, folder: "/home/u/notes/" });
    await saveDocument({ ...request, folder: null });
    expect(shell.save.mock.calls.map(([options]) => (options as { defaultPath: string }).defaultPath)).toEqual(["/home/u/notes/note.md", "note.md"]);
  });

  it("passes a host refusal on unchanged", async () => {
    shell.invoke.mockRejectedValue("Access is denied. (os error 5)");
    await expect(saveDocument({ ...request, path: "/n/a.md" })).rejects.toBe("Access is denied. (os error 5)");
  });

  it("writes through a live handle, and refuses one that cannot write", async () => {
    shell.desktop = false;
    const live = memoryHandle("a.md");
    const token = registerFileHandle(live.handle);
    expect(await saveDocument({ ...request, token, path: "a.md" })).toEqual({ path: "a.md", token });
    expect(live.writes).toEqual(["text"]);
    const stale = registerFileHandle(memoryHandle("r.md", "", false).handle);
    await expect(saveDocument({ ...request, token: stale, path: "r.md" })).rejects.toThrow(
      "That file is no longer open for writing. Use Save as.",
    );
  });

  it("saves as through the browser's save picker, with a fresh token", async () => {
    shell.desktop = false;
    const target = memoryHandle("picked.md");
    const showSaveFilePicker = vi.fn(async () => target.handle);
    vi.stubGlobal("showOpenFilePicker", vi.fn());
    vi.stubGlobal("showSaveFilePicker", showSaveFilePicker);
    const result = await saveDocument({ ...request, token: "gone", path: "a.md" });
    expect(result?.path).toBe("picked.md");
    expect(fileHandles.get(result!.token!)).toBe(target.handle);
    expect(target.writes).toEqual(["text"]);
    expect(showSaveFilePicker).toHaveBeenCalledWith({
      suggestedName: "note.md",
      types: [{ description: "Markdown", accept: { "text/markdown": [".md", ".markdown"], "text/plain": [".txt"] } }],
    });
  });

  it("downloads when the browser has no pickers", async () => {
    shell.desktop = false;
    const created: Blob[] = [];
    vi.stubGlobal("URL", Object.assign(Object.create(URL), {
      createObjectURL: (blob: Blob) => (created.push(blob), "blob:test"),
      revokeObjectURL: vi.fn(),
    }));
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      expect(this.download).toBe("note.md");
      expect(this.getAttribute("href")).toBe("blob:test");
    });
    expect(await saveDocument(request)).toEqual({ path: "note.md", token: null });
    expect(click).toHaveBeenCalledOnce();
    expect(created[0].type).toBe("text/markdown;charset=utf-8");
    expect(await created[0].text()).toBe("text");
  });
});

describe("image cache", () => {
  beforeEach(() => imageUrlCache.clear());

  it("shares one host read per path and forgets a failed one", async () => {
    let fail = true;
    shell.invoke.mockImplementation(async (name) => {
      expect(name).toBe("read_image_data_url");
      if (fail) throw "That image is larger than 12 MB.";
      return "data:image/png;base64,AA==";
    });
    const first = cachedImageDataUrl("/n/x.png");
    expect(cachedImageDataUrl("/n/x.png")).toBe(first);
    await expect(first).rejects.toBe("That image is larger than 12 MB.");
    expect(imageUrlCache.has("/n/x.png")).toBe(false);
    fail = false;
    await expect(cachedImageDataUrl("/n/x.png")).resolves.toBe("data:image/png;base64,AA==");
    await cachedImageDataUrl("/n/x.png");
    await cachedImageDataUrl("/N/X.png");
    expect(shell.invoke).toHaveBeenCalledTimes(3);
  });
});

import { beforeEach, describe, expect, it, vi } from "vitest";

const shell = vi.hoisted(() => ({
  desktop: true,
  invoke: vi.fn<(name: string, args: Record<string, unknown>) => Promise<unknown>>(),
}));
vi.mock("../shell", () => ({
  isDesktop: () => shell.desktop,
  invoke: (name: string, args: Record<string, unknown>) => shell.invoke(name, args),
  loadDialog: () => Promise.reject(new Error("no dialogs here")),
}));

import { proxyImageUrl, readImageFile } from "./images";
import { imageUrlCache } from "../documents/imageCache";

beforeEach(() => {
  shell.desktop = true;
  shell.invoke.mockReset();
  shell.invoke.mockImplementation(async (_name, args) => `data:image/png;base64,${String(args.path)}`);
  imageUrlCache.clear();
});

describe("proxyImageUrl", () => {
  it.each([
    // source, document path, what the host is asked for (null: nothing, source shown as written)
    ["img/a.png", "/home/u/notes/doc.md", "/home/u/notes/img/a.png"],
    ["../a.png", "/home/u/notes/Day/doc.md", "/home/u/notes/a.png"],
    // On Linux a "\\" is part of a name.
    ["img\\a.png", "/home/u/we\\ird/doc.md", "/home/u/we\\ird/img\\a.png"],
    ["/srv/pic.png", "/home/u/doc.md", "/srv/pic.png"],
    ["/srv/pic.png", null, "/srv/pic.png"],
    ["img/a.png", null, null],
    ["img/a.png", "ondel:guide", null],
    ["img/a.png", "notes/doc.md", null],
    ["HTTPS://x.org/a.png", "/home/u/doc.md", null],
    ["http://x.org/a.png", "/home/u/doc.md", null],
    ["Data:image/png;base64,AA", "/home/u/doc.md", null],
    ["blob:http://x/1", "/home/u/doc.md", null],
  ])("%s in %s", async (source, documentPath, asked) => {
    const shown = await proxyImageUrl(source, documentPath);
    if (asked === null) {
      expect(shell.invoke).not.toHaveBeenCalled();
      expect(shown).toBe(source);
    } else {
      expect(shell.invoke).toHaveBeenCalledWith("read_image_data_url", { path: asked });
      expect(shown).toBe(`data:image/png;base64,${asked}`);
    }
  });

  it("touches no source in a plain browser", async () => {
    shell.desktop = false;
    expect(await proxyImageUrl("/srv/pic.png", "/home/u/doc.md")).toBe("/srv/pic.png");
    expect(shell.invoke).not.toHaveBeenCalled();
  });

  it("shows the source as written when the host refuses, and asks again next time", async () => {
    shell.invoke.mockRejectedValueOnce("That image is larger than 12 MB.");
    expect(await proxyImageUrl("big.png", "/home/u/doc.md")).toBe("big.png");
    expect(await proxyImageUrl("big.png", "/home/u/doc.md")).toBe("data:image/png;base64,/home/u/big.png");
    expect(shell.invoke).toHaveBeenCalledTimes(2);
  });

  it("shares one host read between two views of one image", async () => {
    const [a, b] = await Promise.all([proxyImageUrl("a.png", "/d/x.md"), proxyImageUrl("/d/a.png", null)]);
    expect(a).toBe(b);
    expect(shell.invoke).toHaveBeenCalledTimes(1);
  });
});

describe("readImageFile", () => {
  it("reads a file into a data URL", async () => {
    const file = new File([new Uint8Array([137, 80, 78, 71])], "p.png", { type: "image/png" });
    expect(await readImageFile(file)).toBe("data:image/png;base64,iVBORw==");
  });

  it("rejects with the reader's error, or with its own sentence when there is none", async () => {
    const original = FileReader.prototype.readAsDataURL;
    try {
      FileReader.prototype.readAsDataURL = function (this: FileReader) {
        queueMicrotask(() => this.onerror?.(new ProgressEvent("error") as ProgressEvent<FileReader>));
      };
      await expect(readImageFile(new File(["x"], "x.png"))).rejects.toThrow("Could not read that image.");
    } finally {
      FileReader.prototype.readAsDataURL = original;
    }
  });
});

// The host's document, image and folder commands through the real channel: the page calls
// them in the real executable on real files, and must see the exact answer or refusal text.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchDesktop, type DesktopApp } from "../support/desktop";

const scratch = mkdtempSync(join(tmpdir(), "lumora-files-e2e-"));
const notes = join(scratch, "Notes");
const listed = join(scratch, "Listed");
// A tiny PNG header is enough: the command never looks inside the file.
const pngBytes = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00]);
let app: DesktopApp;

beforeAll(async () => {
  mkdirSync(join(notes, "sub"), { recursive: true });
  writeFileSync(join(notes, "read.md"), "\ufeff# Caf\u00e9 \u{1F600}\r\nline two\r\n");
  for (const name of ["B.md", "a.md", "a/b.md", "a0.md", "notes.txt", "node_modules/x.md"]) {
    mkdirSync(join(listed, name, ".."), { recursive: true });
    writeFileSync(join(listed, name), "");
  }
  writeFileSync(join(notes, "doomed.md"), "bye");
  writeFileSync(join(scratch, "pixel.png"), pngBytes);
  app = await launchDesktop();
  await app.waitForShown();
});

afterAll(async () => {
  await app?.dispose();
  rmSync(scratch, { recursive: true, force: true });
});

describe("document commands", () => {
  it("read_text_file answers the text as stored, byte-order mark and CR LF included", async () => {
    expect(await app.invoke("read_text_file", { path: join(notes, "read.md") })).toEqual({
      ok: true,
      value: "\ufeff# Caf\u00e9 \u{1F600}\r\nline two\r\n",
    });
    expect(await app.invoke("read_text_file", { path: join(notes, "missing.md") })).toEqual({
      ok: false,
      error: "No such file or directory (os error 2)",
    });
  });

  it("write_text_file stores the text and counts the limit in UTF-8 bytes", async () => {
    const path = join(notes, "written.md");
    const text = "# \u00c9t\u00e9\n\n\u4e2d\u6587 \u{1F331}\r\n";
    expect(await app.invoke("write_text_file", { path, contents: text })).toEqual({ ok: true, value: null });
    expect(readFileSync(path, "utf8")).toBe(text);
    // 4,194,305 characters in the page, but 8,388,610 bytes on disk: refused, file kept.
    expect(await app.invoke("write_text_file", { path, contents: "\u00e9".repeat(4_194_305) })).toEqual({
      ok: false,
      error: "That document is larger than 8 MB.",
    });
    expect(readFileSync(path, "utf8")).toBe(text);
  });

  it("read_image_data_url answers a data URL, or refuses an unsupported name", async () => {
    expect(await app.invoke("read_image_data_url", { path: join(scratch, "pixel.png") })).toEqual({
      ok: true,
      value: `data:image/png;base64,${pngBytes.toString("base64")}`,
    });
    expect(await app.invoke("read_image_data_url", { path: join(scratch, "pixel.tif") })).toEqual({
      ok: false,
      error: "That file is not a supported image.",
    });
  });
});

describe("folder commands", () => {
  it("list_markdown_files answers the sorted relative paths, or refuses a file as root", async () => {
    expect(await app.invoke("list_markdown_files", { root: listed })).toEqual({
      ok: true,
      value: ["B.md", "a.md", "a/b.md", "a0.md"],
    });
    expect(await app.invoke("list_markdown_files", { root: join(listed, "a.md") })).toEqual({
      ok: false,
      error: "Choose a folder.",
    });
  });

  it("create_markdown_file makes an empty file and answers its absolute path", async () => {
    expect(await app.invoke("create_markdown_file", { root: notes, relative: "sub/new.md" })).toEqual({
      ok: true,
      value: join(notes, "sub/new.md"),
    });
    expect(statSync(join(notes, "sub/new.md")).size).toBe(0);
    expect(await app.invoke("create_markdown_file", { root: notes, relative: "sub/new.md" })).toEqual({
      ok: false,
      error: "That file already exists.",
    });
  });

  it("delete_markdown_file removes the file, and refuses one that is not there", async () => {
    expect(await app.invoke("delete_markdown_file", { root: notes, relative: "doomed.md" })).toEqual({
      ok: true,
      value: null,
    });
    expect(existsSync(join(notes, "doomed.md"))).toBe(false);
    expect(await app.invoke("delete_markdown_file", { root: notes, relative: "doomed.md" })).toEqual({
      ok: false,
      error: "That file is not in the open folder.",
    });
  });
});

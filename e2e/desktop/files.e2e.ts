// The host's document, image and folder commands through the real channel: the page calls
// them in the real executable on real files, and must see the exact answer or refusal text.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { spawnSync } from "node:child_process";
import { existsSync, lstatSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from "node:fs";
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

/** Settles with the call's answer, or with "no answer" when the host has not answered in time. */
function within<T>(ms: number, call: Promise<T>): Promise<T | "no answer"> {
  return Promise.race([call, new Promise<"no answer">((r) => setTimeout(() => r("no answer"), ms))]);
}

/** Types `path` into the program's open save dialog and accepts it, then accepts the question
 *  whether to replace what is there. */
async function answerSaveDialog(a: DesktopApp, path: string): Promise<void> {
  const env = { ...process.env, DISPLAY: a.display };
  const xdo = (...args: string[]) => spawnSync("xdotool", args, { env, encoding: "utf8" }).stdout.trim();
  const main = String((await a.state()).xid);
  const dialogs = () => xdo("search", "--onlyvisible", "--pid", String(a.process.pid)).split("\n").filter((id) => id && id !== main);
  const waitForDialogs = async (count: number) => {
    for (let i = 0; i < 100; i++) {
      const found = dialogs();
      if (found.length >= count) return found;
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error(`the program showed ${dialogs().length} dialogs, not ${count}`);
  };
  const [chooser] = await waitForDialogs(1);
  xdo("windowfocus", "--sync", chooser);
  xdo("key", "ctrl+a");
  xdo("type", "--delay", "15", path);
  xdo("key", "Return");
  const question = (await waitForDialogs(2)).find((id) => id !== chooser)!;
  xdo("windowfocus", "--sync", question);
  xdo("key", "alt+r");
}

describe("saving onto what is not a file", () => {
  const special = join(scratch, "Special");

  it("write_text_file refuses a pipe and a device at once; the window keeps answering", async () => {
    mkdirSync(special, { recursive: true });
    spawnSync("mkfifo", [join(special, "pipe.md")]);
    symlinkSync("/dev/zero", join(special, "zero.md"));
    const own = await launchDesktop();
    try {
      await own.waitForShown();
      // Under load the window may be shown before its page has loaded.
      await own.waitFor("return !!window.__LUMORA_BRIDGE__", 60_000);
      for (const name of ["pipe.md", "zero.md"]) {
        expect(await within(30_000, own.invoke("write_text_file", { path: join(special, name), contents: "text" })), name).toEqual({
          ok: false,
          error: "That path is not a file.",
        });
      }
      expect(lstatSync(join(special, "pipe.md")).isFIFO()).toBe(true);
      expect(await within(30_000, own.invoke("read_text_file", { path: join(notes, "read.md") }))).toMatchObject({ ok: true });
    } finally {
      await own.dispose();
    }
  });

  it("Save As onto a pipe shows the refusal, keeps the tab unsaved, and the window keeps answering", async () => {
    mkdirSync(special, { recursive: true });
    const pipe = join(special, "chosen.md");
    spawnSync("mkfifo", [pipe]);
    const own = await launchDesktop();
    try {
      await own.waitForShown();
      await own.waitFor(`return !!document.querySelector(".ProseMirror")`, 60_000);
      await own.evaluate(`document.querySelector(".ProseMirror").focus(); return true;`);
      await own.type("kept in the tab");
      await own.waitFor(`return document.title.includes("\u2022")`, 30_000);
      await own.key("ctrl+shift+s");
      await answerSaveDialog(own, pipe);
      expect(await within(30_000, own.waitFor<string>(`return document.querySelector(".toast")?.textContent`, 30_000))).toBe(
        "That path is not a file.",
      );
      expect(await within(30_000, own.evaluate<boolean>(`return document.title.includes("\u2022")`))).toBe(true);
      expect(await own.evaluate<string>(`return document.querySelector(".ProseMirror").textContent`)).toBe("kept in the tab");
      expect(lstatSync(pipe).isFIFO()).toBe(true);
    } finally {
      await own.dispose();
    }
  }, 150_000);
});

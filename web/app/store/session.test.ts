import { describe, expect, it, vi } from "vitest";
import { createTab, type DocumentTab } from "./editorReducer";
import {
  CLEAN_FILE_TEXT_ROOM,
  SESSION_KEY,
  loadSession,
  SESSION_UNREADABLE,
  missingFilesToast,
  NOT_READ,
  parseSession,
  restoreSession,
  saveSession,
  STORAGE_ROOM_CHARS,
  serializeSession,
  unreadFilesToast,
  type SessionRecord,
} from "./session";

const good = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  path: null,
  markdown: `m${id}`,
  savedMarkdown: `m${id}`,
  mode: "rich",
  ...extra,
});

const record = (fields: Record<string, unknown>) => JSON.stringify({ version: 1, theme: "dark", activeIndex: 0, tabs: [], ...fields });

describe("parseSession", () => {
  it.each<[string, string | null | undefined]>([
    ["absent", null],
    ["empty", ""],
    ["not JSON", "{nope"],
    ["JSON null", "null"],
    ["an array", "[]"],
    ["a number", "1"],
    ["version as a string", record({ version: "1" })],
    ["version 2", record({ version: 2 })],
    ["tabs as an object", record({ tabs: { 0: good("a") } })],
    ["no tabs key", JSON.stringify({ version: 1, theme: "dark" })],
  ])("%s is no record", (_name, text) => {
    expect(parseSession(text)).toBeNull();
  });

  it.each<[unknown, string]>([
    ["light", "light"],
    ["dark", "dark"],
    ["system", "system"],
    ["sepia", "system"],
    [undefined, "system"],
    [1, "system"],
  ])("theme %j reads as %s", (theme, expected) => {
    expect(parseSession(record({ theme, tabs: [good("a")] }))?.theme).toBe(expected);
  });

  it("keeps the valid entries in order, with only the known keys", () => {
    const tabs = [
      good("a", { extra: 1 }),
      good("b", { mode: "wysiwyg" }),
      good("c", { path: "/x.md" }),
      good("d", { path: 5 }),
      good("e", { markdown: null }),
      { ...good("f"), savedMarkdown: undefined },
      good("g", { id: 7 }),
      "text",
      null,
      [good("h")],
    ];
    const parsed = parseSession(record({ tabs }))!;
    expect(parsed.tabs.map((t) => t.id)).toEqual(["a", "c"]);
    expect(Object.keys(parsed.tabs[0])).toEqual(["id", "path", "markdown", "savedMarkdown", "mode"]);
  });

  it("gives an empty record with the stored theme when no entry survives", () => {
    const parsed = parseSession(record({ theme: "light", activeIndex: 3, tabs: [{ id: "a", path: null, markdown: "", savedMarkdown: "" }] }));
    expect(parsed).toEqual({ version: 1, theme: "light", activeIndex: 0, tabs: [] });
  });

  it.each<[unknown, number]>([
    [7, 2],
    [-2, 0],
    ["1", 0],
    [1.5, 1.5],
    [null, 0],
    [1, 1],
  ])("activeIndex %j over three tabs is %d", (activeIndex, expected) => {
    expect(parseSession(record({ activeIndex, tabs: [good("a"), good("b"), good("c")] }))?.activeIndex).toBe(expected);
  });

  it("counts activeIndex among the kept entries", () => {
    const parsed = parseSession(record({ activeIndex: 1, tabs: [good("a"), { bad: true }, good("c")] }))!;
    expect(parsed.tabs.map((t) => t.id)).toEqual(["a", "c"]);
    expect(parsed.tabs[parsed.activeIndex].id).toBe("c");
  });
});

describe("serializeSession and storage", () => {
  const tabs: DocumentTab[] = [
    createTab({ id: "a", path: "C:\\a.md", token: "tok", markdown: "x\0y", savedMarkdown: "x", mode: "source" }),
    createTab({ id: "b" }),
  ];

  it("writes compact JSON in key order, without tokens, and reads it back", () => {
    const rec = serializeSession({ tabs, activeId: "b", theme: "light" });
    const store = new Map<string, string>();
    const storage = { getItem: (k: string) => store.get(k) ?? null, setItem: (k: string, v: string) => void store.set(k, v) };
    expect(saveSession(rec, storage)).toBe(true);
    const text = store.get(SESSION_KEY)!;
    expect(text).toBe(
      '{"version":1,"theme":"light","activeIndex":1,"tabs":[' +
        '{"id":"a","path":"C:\\\\a.md","markdown":"x\\u0000y","savedMarkdown":"x","mode":"source"},' +
        '{"id":"b","path":null,"markdown":"","savedMarkdown":"","mode":"rich"}]}',
    );
    expect(loadSession(storage)).toEqual(rec);
  });

  it("stores clean files' texts up to the room, and the text of a file not read only once typed into", () => {
    const quarter = "h".repeat(CLEAN_FILE_TEXT_ROOM / 4);
    const state = {
      tabs: [
        createTab({ id: "first", path: "/n/first.md", markdown: quarter }),
        createTab({ id: "edited", path: "/n/b.md", markdown: "typed", savedMarkdown: "old" }),
        createTab({ id: "second", path: "/n/second.md", markdown: quarter }),
        createTab({ id: "over", path: "/n/over.md", markdown: "o" }),
        createTab({ id: "empty", path: "/n/empty.md", markdown: "" }),
        createTab({ id: "unread", path: "/n/unread.md", markdown: "", savedMarkdown: NOT_READ }),
        createTab({ id: "unread-typed", path: "/n/typed.md", markdown: "t", savedMarkdown: NOT_READ }),
        createTab({ id: "guide", path: "ondel:guide", markdown: "g" }),
        createTab({ id: "new", markdown: "" }),
      ],
      activeId: "edited",
      theme: "dark" as const,
    };
    const rec = serializeSession(state, (path) => path.startsWith("/"));
    expect(rec.tabs.map((t) => [t.id, t.markdown.length, t.savedMarkdown.length, t.kept])).toEqual([
      ["first", quarter.length, quarter.length, undefined],
      ["edited", 5, 3, undefined],
      ["second", quarter.length, quarter.length, undefined],
      ["over", 0, 0, "file"],
      ["empty", 0, 0, "file"],
      ["unread", 0, 0, "file"],
      ["unread-typed", 1, 1, undefined],
      ["guide", 1, 1, undefined],
      ["new", 0, 0, undefined],
    ]);
    // Where no file is read again (a browser), every text is stored.
    expect(serializeSession(state).tabs[3]).toMatchObject({ markdown: "o", savedMarkdown: "o" });
  });

  it("keeps reading the forms of earlier records", () => {
    const parsed = parseSession(
      record({
        tabs: [
          good("once", { savedMarkdown: "", kept: "once" }),
          good("file", { path: "/n/f.md", markdown: "", savedMarkdown: "", kept: "file" }),
          good("saved-file", { path: "/n/s.md", markdown: "typed", savedMarkdown: "", kept: "saved-file" }),
          // "file" counts only with a path; an unknown mark is ignored.
          good("no-path", { kept: "file" }),
          good("odd", { kept: "twice", savedMarkdown: "s" }),
        ],
      }),
    )!;
    expect(parsed.tabs.map((t) => [t.id, t.markdown, t.savedMarkdown, t.kept])).toEqual([
      ["once", "monce", "monce", undefined],
      ["file", "", "", "file"],
      ["saved-file", "typed", "", "saved-file"],
      ["no-path", "mno-path", "mno-path", undefined],
      ["odd", "modd", "s", undefined],
    ]);
  });

  it("stores an edited long file's text without its saved text, which the restore reads from disk", async () => {
    const long = "s".repeat(CLEAN_FILE_TEXT_ROOM + 1);
    const tabsOf = (...edits: [string, string][]) => ({
      tabs: edits.map(([id, markdown]) => createTab({ id, path: `/n/${id}.md`, markdown, savedMarkdown: long })),
      activeId: null,
      theme: "system" as const,
    });
    const state = tabsOf(["same", long + "typed"], ["now-saved", long + "saved elsewhere"], ["gone", long + "kept"], ["emptied", ""]);
    const rec = serializeSession(state, (path) => path.startsWith("/"));
    expect(rec.tabs.map((t) => [t.markdown.length - long.length, t.savedMarkdown, t.kept])).toEqual([
      [5, NOT_READ, "saved-file"],
      [15, NOT_READ, "saved-file"],
      [4, NOT_READ, "saved-file"],
      [-long.length, NOT_READ, "saved-file"],
    ]);
    // Where no file is read again, and for a saved text within the room, both texts are stored.
    const short = { ...state, tabs: [createTab({ path: "/n/a.md", markdown: "typed", savedMarkdown: "old" })] };
    for (const [stored, saved] of [[serializeSession(state).tabs[0], long], [serializeSession(short, () => true).tabs[0], "old"]] as const) {
      expect([stored.savedMarkdown === saved, stored.kept]).toEqual([true, undefined]);
    }

    const files = { "/n/same.md": long, "/n/now-saved.md": long + "saved elsewhere", "/n/emptied.md": long };
    const r = await restoreSession({
      record: parseSession(JSON.stringify(rec)),
      desktop: true,
      readFile: async (path) => {
        if (path in files) return files[path as keyof typeof files];
        throw "No such file or directory (os error 2)";
      },
      isAbsolute: (p) => p.startsWith("/"),
      newTab: () => createTab(),
    });
    expect(r.tabs.map((t) => [t.id, t.markdown.slice(long.length), t.savedMarkdown.slice(long.length), t.markdown === t.savedMarkdown])).toEqual([
      ["same", "typed", "", false],
      ["now-saved", "saved elsewhere", "saved elsewhere", true],
      ["gone", "kept", "kept\0", false],
      ["emptied", "", "", false],
    ]);
    expect(r.tabs[3].markdown).toBe("");
    expect(r.missing).toEqual(["/n/gone.md"]);
  });

  it("stores activeIndex 0 when no tab is active", () => {
    expect(serializeSession({ tabs, activeId: null, theme: "system" }).activeIndex).toBe(0);
  });

  it("refuses a record longer than any page's storage without writing it out", () => {
    const storage = { getItem: () => null, setItem: vi.fn() };
    const long = (chars: number) => [createTab({ id: "a", path: "/n/a.md", markdown: "x".repeat(chars), savedMarkdown: "" })];
    expect(saveSession(serializeSession({ tabs: long(STORAGE_ROOM_CHARS + 1), activeId: "a", theme: "system" }), storage)).toBe(false);
    expect(storage.setItem).not.toHaveBeenCalled();
    expect(saveSession(serializeSession({ tabs: long(STORAGE_ROOM_CHARS - 100), activeId: "a", theme: "system" }), storage)).toBe(true);
    expect(storage.setItem).toHaveBeenCalledOnce();
  });

  it("reports a refused write, and a refused read apart from an empty storage", () => {
    const full = { getItem: () => null, setItem: () => { throw new DOMException("full", "QuotaExceededError"); } };
    expect(saveSession(serializeSession({ tabs, activeId: "a", theme: "system" }), full)).toBe(false);
    expect(saveSession(serializeSession({ tabs, activeId: "a", theme: "system" }), null)).toBe(false);
    // An empty record would be written over what the storage would not give out.
    const refusing = { getItem: () => { throw new DOMException("The operation is insecure.", "SecurityError"); }, setItem: () => {} };
    expect(loadSession(refusing)).toBe(SESSION_UNREADABLE);
    expect(loadSession(null)).toBeNull();
  });
});

describe("restoreSession", () => {
  const stored = (tabs: SessionRecord["tabs"], activeIndex = 0): SessionRecord => ({ version: 1, theme: "dark", activeIndex, tabs });
  const options = (rec: SessionRecord | null, desktop: boolean, files: Record<string, string>) => {
    const readFile = vi.fn(async (path: string) => {
      if (path in files) return files[path];
      throw "The system cannot find the file specified. (os error 2)";
    });
    return { record: rec, desktop, readFile, isAbsolute: (p: string) => p.startsWith("/"), newTab: () => createTab() };
  };

  it("opens one clean empty tab without a record, or without tabs, keeping the stored theme", () => {
    const first = restoreSession(options(null, true, {}));
    expect(first).not.toBeInstanceOf(Promise);
    const r = first as Awaited<typeof first>;
    expect(r.tabs).toHaveLength(1);
    expect(r.tabs[0]).toMatchObject({ path: null, markdown: "", savedMarkdown: "", mode: "rich" });
    expect(r.activeId).toBe(r.tabs[0].id);
    expect(r.theme).toBe("system");
    expect((restoreSession(options(stored([]), true, {})) as Awaited<typeof first>).theme).toBe("dark");
  });

  it("re-reads clean desktop files one at a time and marks failed reads unsaved", async () => {
    const rec = stored(
      [
        { id: "changed", path: "/n/a.md", markdown: "old", savedMarkdown: "old", mode: "rich" },
        { id: "gone", path: "/n/gone.md", markdown: "kept", savedMarkdown: "kept", mode: "source" },
        { id: "edited", path: "/n/b.md", markdown: "typed", savedMarkdown: "old b", mode: "rich" },
        { id: "guide", path: "ondel:guide", markdown: "g", savedMarkdown: "g", mode: "rich" },
        { id: "new", path: null, markdown: "n", savedMarkdown: "n", mode: "rich" },
      ],
      7,
    );
    const opts = options(rec, true, { "/n/a.md": "fresh from disk", "/n/b.md": "never read" });
    let running = 0;
    const read = opts.readFile;
    opts.readFile = vi.fn(async (path: string) => {
      expect(++running).toBe(1);
      try {
        return await read(path);
      } finally {
        running--;
      }
    });
    const r = await restoreSession(opts);
    expect(opts.readFile.mock.calls.map((c) => c[0])).toEqual(["/n/a.md", "/n/gone.md"]);
    expect(r.tabs.map((t) => [t.id, t.markdown, t.savedMarkdown, t.mode, t.token])).toEqual([
      ["changed", "fresh from disk", "fresh from disk", "rich", null],
      ["gone", "kept", "kept\0", "source", null],
      ["edited", "typed", "old b", "rich", null],
      ["guide", "g", "g", "rich", null],
      ["new", "n", "n", "rich", null],
    ]);
    expect(r.missing).toEqual(["/n/gone.md"]);
    expect(r.activeId).toBe("new");
  });

  it("reads tabs stored without their text; one that cannot be read comes back empty and unsaved, with its path", async () => {
    const rec = stored([
      { id: "read", path: "/n/a.md", markdown: "", savedMarkdown: "", mode: "source", kept: "file" },
      { id: "gone", path: "/n/gone.md", markdown: "", savedMarkdown: "", mode: "rich", kept: "file" },
      { id: "old-gone", path: "/n/old.md", markdown: "kept", savedMarkdown: "kept", mode: "rich" },
      { id: "edited", path: "/n/b.md", markdown: "typed", savedMarkdown: "old b", mode: "rich" },
    ]);
    const opts = options(rec, true, { "/n/a.md": "from disk" });
    const r = await restoreSession(opts);
    expect(opts.readFile.mock.calls.map((c) => c[0])).toEqual(["/n/a.md", "/n/gone.md", "/n/old.md"]);
    expect(r.tabs.map((t) => [t.id, t.path, t.markdown, t.savedMarkdown, t.mode])).toEqual([
      ["read", "/n/a.md", "from disk", "from disk", "source"],
      ["gone", "/n/gone.md", "", NOT_READ, "rich"],
      ["old-gone", "/n/old.md", "kept", "kept\0", "rich"],
      ["edited", "/n/b.md", "typed", "old b", "rich"],
    ]);
    expect([r.missing, r.unread]).toEqual([["/n/old.md"], ["/n/gone.md"]]);
  });

  it("reads nothing outside the desktop and picks the first tab for a fractional index", () => {
    const rec = stored(
      [
        { id: "a", path: "/n/a.md", markdown: "x", savedMarkdown: "x", mode: "rich" },
        { id: "b", path: "/n/b.md", markdown: "y", savedMarkdown: "y", mode: "rich" },
      ],
      0.5,
    );
    const opts = options(rec, false, {});
    const r = restoreSession(opts) as Awaited<ReturnType<typeof restoreSession>>;
    expect(opts.readFile).not.toHaveBeenCalled();
    expect(r.activeId).toBe("a");
    expect(r.tabs.map((t) => t.markdown)).toEqual(["x", "y"]);
  });

  it("words the missing-file toast by count", () => {
    const base = (p: string) => p.split("/").pop()!;
    expect(missingFilesToast([], base)).toBeNull();
    expect(missingFilesToast(["/n/a.md"], base)).toBe("a.md is missing on disk. Save to write it again.");
    expect(missingFilesToast(["/a.md", "/b.md"], base)).toBe("2 files are missing on disk. Save to write them again.");
    expect(unreadFilesToast([], base)).toBeNull();
    expect(unreadFilesToast(["/n/a.md"], base)).toBe("a.md could not be read from disk; its tab is empty.");
    expect(unreadFilesToast(["/a.md", "/b.md"], base)).toBe("2 files could not be read from disk; their tabs are empty.");
  });
});

describe("a record read by its own rules alone", () => {
  // A reader that knows nothing of `kept`: a tab is clean when its two texts are equal, and a clean
  // file is read again. It must come to what this program's reader comes to, losing nothing.
  const withoutMarks = (rec: SessionRecord) => parseSession(JSON.stringify(rec, (key, value) => (key === "kept" ? undefined : value)));
  const long = "L".repeat(CLEAN_FILE_TEXT_ROOM + 1);
  const tab = (markdown: string, savedMarkdown = markdown, path = "/n/doc.md") => createTab({ id: "t", path, markdown, savedMarkdown });

  it.each<[string, DocumentTab, string | null, [string, boolean]]>([
    ["a clean file changed on disk", tab("old"), "new", ["new", false]],
    ["a clean file gone", tab("text"), null, ["text", true]],
    ["a clean file beyond the room", tab(long), long, [long, false]],
    ["a clean file beyond the room, gone", tab(long), null, ["", true]],
    ["an empty clean file, unreadable", tab(""), null, ["", true]],
    ["the guide", tab("guide text", "guide text", "ondel:guide"), null, ["guide text", false]],
    ["a clean tab without a file", tab("adopted", "adopted", ""), null, ["adopted", false]],
    ["an edited file", tab("typed", "old"), "old", ["typed", true]],
    ["an edited long file", tab(long + "typed", long), long, [long + "typed", true]],
    ["an edited long file, all deleted", tab("", long), long, ["", true]],
    ["a file not read at the start, nothing typed", tab("", NOT_READ), "back", ["back", false]],
    ["a file not read at the start, typed into", tab("typed", NOT_READ), "back", ["typed", true]],
  ])("%s", async (_name, state, disk, expected) => {
    const rec = serializeSession({ tabs: [state], activeId: "t", theme: "light" }, (path) => path.startsWith("/"));
    for (const parsed of [parseSession(JSON.stringify(rec)), withoutMarks(rec)]) {
      const restored = await restoreSession({
        record: parsed,
        desktop: true,
        readFile: async () => {
          if (disk === null) throw "No such file or directory (os error 2)";
          return disk;
        },
        isAbsolute: (p) => p.startsWith("/"),
        newTab: () => createTab(),
      });
      const [back] = restored.tabs;
      expect([back.markdown, back.markdown !== back.savedMarkdown]).toEqual(expected);
    }
  });
});

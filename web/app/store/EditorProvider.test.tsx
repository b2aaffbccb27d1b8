import { act, cleanup, render, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const shell = vi.hoisted(() => ({
  desktop: false,
  invoke: vi.fn<(name: string, args?: Record<string, unknown>) => Promise<unknown>>(),
  setTitle: vi.fn<(title: string) => Promise<void>>(),
  destroy: vi.fn<() => Promise<void>>(),
  windowLoad: null as Promise<unknown> | null,
  open: vi.fn<(options: unknown) => Promise<unknown>>(),
  save: vi.fn<(options: unknown) => Promise<unknown>>(),
}));

vi.mock("../../shell", () => ({
  isDesktop: () => shell.desktop,
  invoke: (name: string, args?: Record<string, unknown>) => shell.invoke(name, args),
  loadWindow: () => shell.windowLoad ?? Promise.resolve({ setTitle: shell.setTitle, destroy: shell.destroy }),
  setWindowTitle: (title: string) => shell.setTitle(title),
  loadDialog: async () => ({ open: shell.open, save: shell.save }),
}));

import { GUIDE_TEXT } from "../guide";
import { DIRTY_CHECK_DELAY_MS, EditorProvider, useEditor, type EditorApi } from "./EditorProvider";
import { createTab, isDirty } from "./editorReducer";
import { CLEAN_FILE_TEXT_ROOM, SESSION_KEY, serializeSession } from "./session";

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function storeSession(tabs: ReturnType<typeof createTab>[], activeId: string | null = tabs[0]?.id ?? null, theme = "system" as const) {
  localStorage.setItem(SESSION_KEY, JSON.stringify(serializeSession({ tabs, activeId, theme })));
}

function mountStore() {
  const hook = renderHook(() => useEditor(), { wrapper: EditorProvider });
  const api = (): EditorApi => hook.result.current;
  return { ...hook, api };
}

const storedRecord = () => JSON.parse(localStorage.getItem(SESSION_KEY) ?? "null");

beforeEach(() => {
  localStorage.clear();
  shell.desktop = false;
  shell.windowLoad = null;
  for (const fn of [shell.invoke, shell.setTitle, shell.destroy, shell.open, shell.save]) fn.mockReset();
  shell.setTitle.mockResolvedValue(undefined);
  shell.destroy.mockResolvedValue(undefined);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("start", () => {
  it("gives one clean Untitled tab on the first start and names the window", () => {
    const { api } = mountStore();
    expect(api().hydrated).toBe(true);
    expect(api().state.tabs).toHaveLength(1);
    expect(api().active).toMatchObject({ path: null, markdown: "", mode: "rich" });
    expect(api().state.theme).toBe("system");
    expect(document.title).toBe("Untitled \u2014 Lumora");
  });

  it("throws outside the provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useEditor())).toThrow("useEditor must be used inside EditorProvider");
  });

  it("re-reads clean desktop files and names the missing one", async () => {
    shell.desktop = true;
    const fresh = createTab({ path: "/n/changed.md", markdown: "old" });
    const gone = createTab({ path: "/n/gone.md", markdown: "kept" });
    storeSession([fresh, gone], gone.id);
    shell.invoke.mockImplementation(async (name, args) => {
      if (name === "read_text_file" && args?.path === "/n/changed.md") return "new text";
      throw "The system cannot find the file specified. (os error 2)";
    });
    const { api } = mountStore();
    expect(api().hydrated).toBe(false);
    await act(async () => {});
    expect(api().state.tabs.map((t) => [t.markdown, isDirty(t)])).toEqual([
      ["new text", false],
      ["kept", true],
    ]);
    expect(api().active?.id).toBe(gone.id);
    expect(api().state.toast).toBe("gone.md is missing on disk. Save to write it again.");
  });

  it("never writes the record before the restore has finished", async () => {
    vi.useFakeTimers();
    shell.desktop = true;
    const tab = createTab({ path: "/n/a.md", markdown: "stored" });
    storeSession([tab]);
    const before = localStorage.getItem(SESSION_KEY);
    const read = deferred<string>();
    shell.invoke.mockReturnValue(read.promise);
    const { api, unmount } = mountStore();
    act(() => api().newTab());
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1000);
      window.dispatchEvent(new Event("pagehide"));
    });
    api().saveSessionNow();
    expect(localStorage.getItem(SESSION_KEY)).toBe(before);
    unmount();
    read.resolve("late");
    await act(async () => {});
    expect(localStorage.getItem(SESSION_KEY)).toBe(before);
  });
});

describe("commands given while the stored tabs are read", () => {
  it("act once they are back: a new tab and an opened file join them, a save waits", async () => {
    shell.desktop = true;
    const stored = createTab({ path: "/n/notes.md", markdown: "old" });
    storeSession([stored]);
    const read = deferred<string>();
    shell.invoke.mockImplementation((name) => (name === "read_text_file" ? read.promise : Promise.resolve(null)));
    const { api } = mountStore();
    let saved = false;
    act(() => {
      api().newTab();
      api().openDocument({ path: "/n/other.md", token: null, markdown: "other" });
      void api().save().then(() => (saved = true));
    });
    expect(api().state.tabs).toEqual([]);
    expect(saved).toBe(false);
    await act(async () => read.resolve("# Notes"));
    const tabs = api().state.tabs;
    expect(tabs.map((t) => [t.path, t.markdown])).toEqual([
      ["/n/notes.md", "# Notes"],
      [null, ""],
      ["/n/other.md", "other"],
    ]);
    expect(isDirty(tabs[0])).toBe(false);
    expect(api().active?.path).toBe("/n/other.md");
    await act(async () => {});
    // The save acted on the tab shown once they were back, the opened file.
    expect(shell.invoke).toHaveBeenCalledWith("write_text_file", expect.objectContaining({ path: "/n/other.md" }));
  });
});

describe("opening documents", () => {
  it("activates the last of a batch and never makes two tabs for one absolute path", () => {
    const { api } = mountStore();
    act(() =>
      api().openIncoming({
        docs: [
          { path: "/home/u/a.md", token: null, markdown: "a" },
          { path: "/home/u/A.md", token: null, markdown: "A" },
          { path: "/home/u/a.md", token: null, markdown: "again" },
          { path: "b.md", token: null, markdown: "browser b" },
          { path: "b.md", token: null, markdown: "browser b twice" },
        ],
        warning: "Skipped 1 file that is not markdown.",
      }),
    );
    expect(api().state.tabs.slice(1).map((t) => t.markdown)).toEqual(["a", "A", "browser b", "browser b twice"]);
    expect(api().active?.markdown).toBe("browser b twice");
    expect(api().state.toast).toBe("Skipped 1 file that is not markdown.");
  });

  it("activates an open file without replacing its text; finds browser files by token", () => {
    const { api } = mountStore();
    act(() => api().openDocument({ path: "/n/a.md", token: null, markdown: "disk" }));
    const opened = api().active!;
    act(() => api().updateMarkdown(opened.id, "edited"));
    act(() => api().openDocument({ path: "x.md", token: "tok", markdown: "x" }));
    act(() => api().openIncoming({ docs: [{ path: "/n/a.md", token: null, markdown: "changed on disk" }], warning: null }));
    expect(api().active).toMatchObject({ id: opened.id, markdown: "edited" });
    act(() => api().openDocument({ path: "renamed.md", token: "tok", markdown: "y" }));
    expect(api().active?.path).toBe("x.md");
    expect(api().state.tabs).toHaveLength(3);
  });

  it("shows a warning alone when nothing could be opened, and a failed pick as a toast", async () => {
    shell.desktop = true;
    const { api } = mountStore();
    act(() => api().openIncoming({ docs: [], warning: "Skipped 2 files that are not markdown." }));
    expect(api().state.tabs).toHaveLength(1);
    expect(api().state.toast).toBe("Skipped 2 files that are not markdown.");
    shell.open.mockResolvedValue(["/n/big.md"]);
    shell.invoke.mockRejectedValue("That file is larger than 8 MB.");
    await act(() => api().open());
    expect(api().state.toast).toBe("big.md: That file is larger than 8 MB.");
  });

  it("opens one guide, with the guide text as saved text", () => {
    const { api } = mountStore();
    act(() => api().openGuide());
    act(() => api().newTab());
    act(() => api().openGuide());
    const guides = api().state.tabs.filter((t) => t.path === "ondel:guide");
    expect(guides).toHaveLength(1);
    expect(api().active?.id).toBe(guides[0].id);
    expect(guides[0].markdown).toBe(GUIDE_TEXT);
    expect(isDirty(guides[0])).toBe(false);
    expect(document.title).toBe("Guide \u2014 Lumora");
  });
});

describe("saving a tab", () => {
  it("keeps text typed during the save unsaved", async () => {
    shell.desktop = true;
    const { api } = mountStore();
    act(() => api().openDocument({ path: "/n/a.md", token: null, markdown: "one" }));
    const id = api().active!.id;
    act(() => api().updateMarkdown(id, "two"));
    const write = deferred<unknown>();
    shell.invoke.mockReturnValue(write.promise);
    let saving!: Promise<void>;
    act(() => {
      saving = api().save();
    });
    act(() => api().updateMarkdown(id, "two and three"));
    await act(async () => {
      write.resolve(null);
      await saving;
    });
    expect(shell.invoke).toHaveBeenCalledWith("write_text_file", { path: "/n/a.md", contents: "two" });
    expect(api().active).toMatchObject({ markdown: "two and three", savedMarkdown: "two" });
    expect(api().state.toast).toBe("Saved");
    expect(document.title).toBe("a \u2022 \u2014 Lumora");
  });

  it("asks where to save a new tab, proposing a name from its heading; a cancel changes nothing", async () => {
    shell.desktop = true;
    const { api } = mountStore();
    const id = api().active!.id;
    act(() => api().updateMarkdown(id, "# Weekly plan\n"));
    shell.save.mockResolvedValueOnce(null).mockResolvedValueOnce("/n/plan.md");
    shell.invoke.mockResolvedValue(null);
    await act(() => api().save());
    expect(api().active).toMatchObject({ path: null, savedMarkdown: "" });
    expect(api().state.toast).toBeNull();
    await act(() => api().save());
    expect(shell.save.mock.calls[0][0]).toMatchObject({ defaultPath: "weekly-plan.md" });
    expect(api().active).toMatchObject({ path: "/n/plan.md", savedMarkdown: "# Weekly plan\n" });
  });

  it("shows a host refusal and keeps the tab as it was", async () => {
    shell.desktop = true;
    const { api } = mountStore();
    act(() => api().openDocument({ path: "/n/a.md", token: null, markdown: "one" }));
    act(() => api().updateMarkdown(api().active!.id, "two"));
    shell.invoke.mockRejectedValue("Access is denied. (os error 5)");
    await act(() => api().save());
    expect(api().state.toast).toBe("Access is denied. (os error 5)");
    expect(api().active).toMatchObject({ path: "/n/a.md", savedMarkdown: "one" });
  });
});

describe("questions", () => {
  it("closes a clean tab at once and asks before discarding an unsaved one", () => {
    const { api } = mountStore();
    const first = api().active!.id;
    act(() => api().openDocument({ path: "/n/Plans.md", token: null, markdown: "p" }));
    const plans = api().active!.id;
    act(() => api().updateMarkdown(plans, "changed"));
    act(() => api().closeTab(plans));
    expect(api().state.confirm).toEqual({
      title: "Discard unsaved changes?",
      message: "Plans has changes that are not saved.",
      confirmLabel: "Discard",
      cancelLabel: "Keep editing",
    });
    act(() => api().acceptConfirm());
    expect(api().state.confirm).toBeNull();
    expect(api().state.tabs.map((t) => t.id)).toEqual([first]);
    act(() => api().closeTab(first));
    expect(api().state.tabs).toEqual([]);
    expect(document.title).toBe("Lumora");
  });

  it("asks before quitting with unsaved tabs, replacing a pending close question", () => {
    shell.desktop = true;
    const { api } = mountStore();
    expect(api().requestQuit()).toBe(false);
    const a = api().active!.id;
    act(() => api().updateMarkdown(a, "# Alpha"));
    act(() => api().closeTab(a));
    let raised = false;
    act(() => {
      raised = api().requestQuit();
    });
    expect(raised).toBe(true);
    expect(api().state.confirm?.message).toBe("Alpha has changes that are not saved.");
    act(() => api().newTab());
    act(() => api().updateMarkdown(api().active!.id, "more"));
    act(() => void api().requestQuit());
    expect(api().state.confirm).toMatchObject({
      title: "Quit without saving?",
      message: "2 documents have changes that are not saved.",
      confirmLabel: "Quit without saving",
      cancelLabel: "Keep editing",
    });
    expect(api().quitAllowed()).toBe(false);
    act(() => api().dismissConfirm());
    expect(api().quitAllowed()).toBe(false);
    act(() => void api().requestQuit());
    act(() => api().acceptConfirm());
    expect(api().quitAllowed()).toBe(true);
    expect(api().state.tabs).toHaveLength(2);
    return vi.waitFor(() => expect(shell.destroy).toHaveBeenCalledOnce());
  });

  it("discards every tab of a deleted file", () => {
    const { api } = mountStore();
    act(() => api().openDocument({ path: "/n/a.md", token: null, markdown: "a" }));
    act(() => api().openDocument({ path: "b.md", token: "tb", markdown: "b" }));
    act(() => api().discardDocument("/n/a.md", "tb"));
    expect(api().state.tabs.map((t) => t.path)).toEqual([null]);
  });
});

describe("adoptNormalized", () => {
  it.each([
    // text, saved, normalized -> markdown, saved
    ["a  b", "a  b", "a b", "a b", "a b"],
    ["typed", "saved", "saved", "saved", "saved"],
    ["typed", "saved", "typed!", "typed!", "saved"],
    ["same", "same", "same", "same", "same"],
  ])("%j (saved %j) normalized to %j", (markdown, savedMarkdown, normalized, after, afterSaved) => {
    storeSession([createTab({ markdown, savedMarkdown })]);
    const { api } = mountStore();
    const before = api().state;
    act(() => api().adoptNormalized(api().active!.id, normalized));
    expect(api().active).toMatchObject({ markdown: after, savedMarkdown: afterSaved });
    if (markdown === normalized) expect(api().state).toBe(before);
  });
});

describe("timers", () => {
  it("hides a toast 2,400 ms after it first showed, even when repeated", () => {
    vi.useFakeTimers();
    const { api } = mountStore();
    act(() => api().notify("Saved"));
    act(() => vi.advanceTimersByTime(1000));
    act(() => api().notify("Saved"));
    act(() => vi.advanceTimersByTime(1399));
    expect(api().state.toast).toBe("Saved");
    act(() => vi.advanceTimersByTime(1));
    expect(api().state.toast).toBeNull();
    act(() => api().notify("One"));
    act(() => vi.advanceTimersByTime(2000));
    act(() => api().notify("Two"));
    act(() => vi.advanceTimersByTime(2000));
    expect(api().state.toast).toBe("Two");
  });

  it("saves once, 200 ms after the last of a burst of changes, and not for a toast", () => {
    vi.useFakeTimers();
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    const { api } = mountStore();
    act(() => vi.advanceTimersByTime(500));
    setItem.mockClear();
    const id = api().active!.id;
    for (let i = 1; i <= 10; i++) {
      act(() => api().updateMarkdown(id, "x".repeat(i)));
      act(() => vi.advanceTimersByTime(50));
    }
    expect(setItem).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(150));
    expect(setItem).toHaveBeenCalledOnce();
    expect(storedRecord().tabs[0].markdown).toBe("xxxxxxxxxx");
    act(() => api().notify("hello"));
    act(() => vi.advanceTimersByTime(1000));
    expect(setItem).toHaveBeenCalledOnce();
    act(() => api().newTab());
    act(() => api().activate(id));
    act(() => vi.advanceTimersByTime(200));
    expect(setItem).toHaveBeenCalledTimes(2);
    expect(storedRecord().activeIndex).toBe(0);
    window.dispatchEvent(new Event("pagehide"));
    expect(setItem).toHaveBeenCalledTimes(3);
  });

  it("sends the desktop window its titles within the render that sets them, in order, and only changes", async () => {
    shell.desktop = true;
    // The window's chunk never arrives: the title must not wait for it.
    shell.windowLoad = new Promise(() => undefined);
    const { api } = mountStore();
    expect(shell.setTitle.mock.calls).toEqual([["Untitled \u2014 Lumora"]]);
    act(() => api().updateMarkdown(api().active!.id, "# First"));
    act(() => api().updateMarkdown(api().active!.id, "# Second"));
    expect(shell.setTitle.mock.calls.slice(1)).toEqual([["First \u2022 \u2014 Lumora"], ["Second \u2022 \u2014 Lumora"]]);
    // Keys that leave the title as it is send nothing to the window.
    for (const text of ["# Second\n\na", "# Second\n\nab"]) await act(async () => api().updateMarkdown(api().active!.id, text));
    expect(shell.setTitle).toHaveBeenCalledTimes(3);
  });
});

describe("a long text typed back to its saved text", () => {
  it("keeps the unsaved mark until typing pauses, while quitting and closing ask only about real changes", () => {
    vi.useFakeTimers();
    const { api } = mountStore();
    const saved = "word ".repeat(40_000);
    act(() => api().openDocument({ path: "/n/long.md", token: null, markdown: saved }));
    const id = api().active!.id;
    // Opened, it is not unsaved, not even for a moment.
    expect(document.title).toBe("long \u2014 Lumora");
    // Another text of the same length: unsaved at once.
    act(() => api().updateMarkdown(id, "Word " + saved.slice(5)));
    expect(document.title).toBe("long \u2022 \u2014 Lumora");
    // The saved text again (as a text of its own, as the editor writes it back): not compared on
    // the key itself, so still shown unsaved, but nothing asks about it.
    act(() => api().updateMarkdown(id, "word ".repeat(20_000) + "word ".repeat(20_000)));
    expect(document.title).toBe("long \u2022 \u2014 Lumora");
    expect(api().requestQuit()).toBe(false);
    act(() => vi.advanceTimersByTime(DIRTY_CHECK_DELAY_MS));
    expect(document.title).toBe("long \u2014 Lumora");
    act(() => api().closeTab(id));
    expect(api().state.confirm).toBeNull();
    expect(api().state.tabs.some((tab) => tab.id === id)).toBe(false);
  });

  it("is not unsaved, not even for a moment, when the editor writes an opened long text its own way", () => {
    vi.useFakeTimers();
    const { api } = mountStore();
    const opened = "word  ".repeat(40_000);
    act(() => api().openDocument({ path: "/n/long.md", token: null, markdown: opened }));
    const id = api().active!.id;
    act(() => api().adoptNormalized(id, "word ".repeat(40_000)));
    expect(api().active).toMatchObject({ markdown: "word ".repeat(40_000), savedMarkdown: "word ".repeat(40_000) });
    expect(document.title).toBe("long \u2014 Lumora");
    expect(api().requestQuit()).toBe(false);
  });
});

describe("a session that local storage refuses", () => {
  function refuseOver(limit: number) {
    const real = Storage.prototype.setItem;
    return vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (this: Storage, key: string, value: string) {
      if (value.length > limit) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      real.call(this, key, value);
    });
  }

  it("shows a lasting notice while unsaved text is not stored, until it is stored again or saved", async () => {
    vi.useFakeTimers();
    shell.desktop = true;
    refuseOver(2000);
    shell.invoke.mockResolvedValue(undefined);
    const { api } = mountStore();
    const settle = () => act(() => vi.advanceTimersByTime(200));
    act(() => api().openDocument({ path: "/n/doc.md", token: null, markdown: "on disk" }));
    const id = api().active!.id;
    settle();
    expect(api().unsavedNotKept).toBe(false);

    act(() => api().updateMarkdown(id, "big ".repeat(1000)));
    settle();
    expect(api().unsavedNotKept).toBe(true);
    act(() => vi.advanceTimersByTime(10_000));
    expect([api().unsavedNotKept, api().state.toast]).toEqual([true, null]);

    act(() => api().updateMarkdown(id, "small"));
    settle();
    expect(api().unsavedNotKept).toBe(false);
    expect(storedRecord().tabs[1]).toMatchObject({ markdown: "small", savedMarkdown: "on disk" });

    act(() => api().updateMarkdown(id, "big again ".repeat(1000)));
    settle();
    expect(api().unsavedNotKept).toBe(true);
    // Saved, the text is the file's: nothing unsaved is left to lose, though the record is still refused.
    await act(() => api().save());
    settle();
    expect(api().unsavedNotKept).toBe(false);
    expect(storedRecord().tabs[1].markdown).toBe("small");
  });

  it("says a long text's latest keys are not stored yet, from the render that shows them until the record has them", () => {
    vi.useFakeTimers();
    const { api } = mountStore();
    const id = api().active!.id;
    act(() => vi.advanceTimersByTime(200));
    expect(api().unsavedStoring).toBe(false);
    const long = "x".repeat(1_000_001);
    for (const key of ["a", "b"]) {
      act(() => api().updateMarkdown(id, long + key));
      expect(api().unsavedStoring).toBe(true);
      act(() => vi.advanceTimersByTime(900));
      expect([api().unsavedStoring, storedRecord().tabs[0].markdown.endsWith(key)]).toEqual([true, false]);
    }
    act(() => vi.advanceTimersByTime(100));
    expect([api().unsavedStoring, storedRecord().tabs[0].markdown.endsWith("b")]).toEqual([false, true]);
    // A short text is stored too soon to speak of.
    act(() => api().updateMarkdown(id, "short"));
    expect(api().unsavedStoring).toBe(false);
  });

  it("keeps a small edit beside a long clean desktop file; shows nothing when every tab is saved", () => {
    vi.useFakeTimers();
    refuseOver(CLEAN_FILE_TEXT_ROOM);
    for (const desktop of [false, true]) {
      shell.desktop = desktop;
      localStorage.clear();
      const { api, unmount } = mountStore();
      const edited = api().active!.id;
      act(() => api().openDocument({ path: "/n/big.md", token: null, markdown: "x".repeat(CLEAN_FILE_TEXT_ROOM + 1) }));
      act(() => vi.advanceTimersByTime(200));
      expect(api().unsavedNotKept).toBe(false);
      act(() => api().updateMarkdown(edited, "typed"));
      act(() => vi.advanceTimersByTime(200));
      // In a browser the clean text cannot be read again, so it is stored and leaves no room.
      expect([desktop, api().unsavedNotKept]).toEqual([desktop, !desktop]);
      expect(storedRecord()?.tabs[0].markdown ?? null).toBe(desktop ? "typed" : null);
      unmount();
    }
  });
});

describe("themes in the store", () => {
  it("follows the system scheme only under system, and cycles", () => {
    let dark = false;
    const listeners = new Set<() => void>();
    vi.stubGlobal("matchMedia", () => ({
      get matches() {
        return dark;
      },
      addEventListener: (_: string, l: () => void) => listeners.add(l),
      removeEventListener: (_: string, l: () => void) => listeners.delete(l),
    }));
    try {
      const { api } = mountStore();
      const root = document.documentElement;
      expect(api().resolvedTheme).toBe("light");
      dark = true;
      act(() => listeners.forEach((l) => l()));
      expect(root.dataset.theme).toBe("dark");
      expect(root.dataset.themePreference).toBe("system");
      expect(api().resolvedTheme).toBe("dark");
      const tabs = api().state.tabs;
      act(() => api().cycleTheme());
      expect(api().state.theme).toBe("light");
      expect(api().state.tabs).toBe(tabs);
      dark = false;
      act(() => listeners.forEach((l) => l()));
      dark = true;
      act(() => listeners.forEach((l) => l()));
      expect(root.dataset.theme).toBe("light");
      act(() => api().cycleTheme());
      act(() => api().cycleTheme());
      expect(api().state.theme).toBe("system");
      expect(root.dataset.theme).toBe("dark");
    } finally {
      vi.unstubAllGlobals();
    }
  });

  // The formatted editor is built anew on every theme change: a first screen in another theme
  // would build it twice at start.
  it.each([
    ["dark", false],
    ["system", true],
  ] as const)("draws a stored session (theme %s, dark scheme %s) from the first render as restored", (theme, dark) => {
    vi.stubGlobal("matchMedia", () => ({ matches: dark, addEventListener() {}, removeEventListener() {} }));
    try {
      const tab = createTab({ markdown: "# Kept" });
      localStorage.setItem(SESSION_KEY, JSON.stringify(serializeSession({ tabs: [tab], activeId: tab.id, theme })));
      const seen: [string | undefined, string][] = [];
      function Probe() {
        const api = useEditor();
        seen.push([api.active?.markdown, api.resolvedTheme]);
        return null;
      }
      render(
        <EditorProvider>
          <Probe />
        </EditorProvider>,
      );
      expect(seen.length).toBeGreaterThan(0);
      expect(new Set(seen.map((s) => s.join("|")))).toEqual(new Set(["# Kept|dark"]));
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("draws a stored dark session whose files are read first in dark from its first render with them", async () => {
    vi.stubGlobal("matchMedia", () => ({ matches: false, addEventListener() {}, removeEventListener() {} }));
    try {
      shell.desktop = true;
      shell.invoke.mockResolvedValue("# On disk");
      const tab = createTab({ path: "/n/a.md", markdown: "# On disk" });
      localStorage.setItem(SESSION_KEY, JSON.stringify(serializeSession({ tabs: [tab], activeId: tab.id, theme: "dark" })));
      const seen: string[] = [];
      function Probe() {
        const api = useEditor();
        if (api.active) seen.push(`${api.active.markdown}|${api.resolvedTheme}`);
        return null;
      }
      render(
        <EditorProvider>
          <Probe />
        </EditorProvider>,
      );
      await act(async () => {});
      expect(seen.length).toBeGreaterThan(0);
      expect(new Set(seen)).toEqual(new Set(["# On disk|dark"]));
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("keeps command identities for the provider's life", () => {
    const seen: EditorApi[] = [];
    function Probe() {
      seen.push(useEditor());
      return null;
    }
    render(
      <EditorProvider>
        <Probe />
      </EditorProvider>,
    );
    act(() => seen[seen.length - 1].newTab());
    const [first, last] = [seen[0], seen[seen.length - 1]];
    expect(last).not.toBe(first);
    for (const key of ["newTab", "open", "save", "closeTab", "updateMarkdown", "notify", "openIncoming"] as const) {
      expect(last[key]).toBe(first[key]);
    }
  });
});

import { describe, expect, it } from "vitest";
import { INITIAL_EDITOR_STATE, activeTab, createTab, editorReducer, isDirty, type EditorAction, type EditorState } from "./editorReducer";

const tab = (id: string, markdown = "", savedMarkdown = markdown) => createTab({ id, markdown, savedMarkdown });

function stateWith(ids: string[], activeId: string | null = ids[0] ?? null): EditorState {
  return { ...INITIAL_EDITOR_STATE, tabs: ids.map((id) => tab(id, `text ${id}`)), activeId };
}

describe("createTab", () => {
  it("fills defaults: a clean empty rich tab with a fresh id", () => {
    const a = createTab();
    const b = createTab();
    expect(a).toMatchObject({ path: null, token: null, markdown: "", savedMarkdown: "", mode: "rich" });
    expect(a.id).not.toBe(b.id);
    expect(isDirty(createTab({ markdown: "x" }))).toBe(false);
    expect(isDirty(createTab({ markdown: "x", savedMarkdown: "y" }))).toBe(true);
  });
});

describe("actions that change nothing return the same state", () => {
  const base: EditorState = { ...stateWith(["a", "b"]), toast: "Saved" };
  const cases: [string, EditorAction][] = [
    ["open-tabs with no tabs", { type: "open-tabs", tabs: [], focusId: "a" }],
    ["activate the active tab", { type: "activate", id: "a" }],
    ["activate an unknown tab", { type: "activate", id: "zz" }],
    ["update-markdown with equal text", { type: "update-markdown", id: "a", markdown: "text a" }],
    ["update-markdown of an unknown tab", { type: "update-markdown", id: "zz", markdown: "x" }],
    ["set-mode to the same mode", { type: "set-mode", id: "a", mode: "rich" }],
    ["set-mode of an unknown tab", { type: "set-mode", id: "zz", mode: "source" }],
    ["mark-saved of an unknown tab", { type: "mark-saved", id: "zz", path: null, token: null, markdown: "" }],
    ["close-tab of an unknown tab", { type: "close-tab", id: "zz" }],
    ["set-theme to the current theme", { type: "set-theme", theme: "system" }],
    ["dismiss-confirm with nothing pending", { type: "dismiss-confirm" }],
    ["toast with the current message", { type: "toast", message: "Saved" }],
    ["an unknown action", { type: "bogus" } as unknown as EditorAction],
  ];
  it.each(cases)("%s", (_name, action) => {
    expect(editorReducer(base, action)).toBe(base);
  });

  it("cycle-tab with no tab or a single tab", () => {
    const none = INITIAL_EDITOR_STATE;
    const one = stateWith(["a"]);
    expect(editorReducer(none, { type: "cycle-tab", direction: 1 })).toBe(none);
    expect(editorReducer(one, { type: "cycle-tab", direction: -1 })).toBe(one);
  });
});

describe("tab changes", () => {
  it("changes only the touched tab's record", () => {
    const s = stateWith(["a", "b"]);
    const next = editorReducer(s, { type: "update-markdown", id: "b", markdown: "new" });
    expect(next.tabs[0]).toBe(s.tabs[0]);
    expect(next.tabs[1]).toMatchObject({ markdown: "new", savedMarkdown: "text b" });
  });

  it("mark-saved always gives a new state and leaves the text alone", () => {
    const s = stateWith(["a"]);
    const next = editorReducer(s, { type: "mark-saved", id: "a", path: "/x.md", token: null, markdown: "older" });
    expect(next).not.toBe(s);
    expect(next.tabs[0]).toMatchObject({ path: "/x.md", markdown: "text a", savedMarkdown: "older" });
    const again = editorReducer(next, { type: "mark-saved", id: "a", path: "/x.md", token: null, markdown: "older" });
    expect(again).not.toBe(next);
  });

  it("new-tab and open-tabs append; open-tabs may focus an older tab", () => {
    const s = stateWith(["a"]);
    const withNew = editorReducer(s, { type: "new-tab", tab: tab("n") });
    expect(withNew.tabs.map((t) => t.id)).toEqual(["a", "n"]);
    expect(withNew.activeId).toBe("n");
    const opened = editorReducer(s, { type: "open-tabs", tabs: [tab("x"), tab("y")], focusId: "a" });
    expect(opened.tabs.map((t) => t.id)).toEqual(["a", "x", "y"]);
    expect(opened.activeId).toBe("a");
  });

  it.each<[string, string | null, string, string | null]>([
    // closed, active before, remaining ids, active after
    ["b", "b", "a,c", "c"],
    ["c", "c", "a,b", "b"],
    ["a", "a", "b,c", "b"],
    ["a", "c", "b,c", "c"],
  ])("close-tab %s with %s active", (closed, active, remaining, after) => {
    const next = editorReducer(stateWith(["a", "b", "c"], active), { type: "close-tab", id: closed });
    expect(next.tabs.map((t) => t.id).join(",")).toBe(remaining);
    expect(next.activeId).toBe(after);
  });

  it("closing the only tab leaves no active tab", () => {
    const next = editorReducer(stateWith(["a"]), { type: "close-tab", id: "a" });
    expect(next.tabs).toEqual([]);
    expect(next.activeId).toBeNull();
    expect(activeTab(next)).toBeNull();
  });

  it.each<[string | null, 1 | -1, string]>([
    ["a", -1, "c"],
    ["c", 1, "a"],
    ["b", 1, "c"],
    [null, 1, "b"],
    [null, -1, "c"],
  ])("cycle-tab from %s by %d activates %s", (active, direction, expected) => {
    expect(editorReducer(stateWith(["a", "b", "c"], active), { type: "cycle-tab", direction }).activeId).toBe(expected);
  });
});

describe("hydrate and confirmations", () => {
  it("hydrate replaces tabs, active and theme, clears the confirmation and keeps the toast", () => {
    const pending: EditorState = {
      ...stateWith(["a"]),
      toast: "x is missing",
      confirm: { title: "t", message: "m", confirmLabel: "c", cancelLabel: "k" },
      confirmAction: { type: "quit" },
    };
    const next = editorReducer(pending, { type: "hydrate", tabs: [tab("z")], activeId: "z", theme: "dark" });
    expect(next).toMatchObject({ activeId: "z", theme: "dark", confirm: null, confirmAction: null, toast: "x is missing" });
  });

  it("a new request replaces the pending one", () => {
    const confirm = { title: "t", message: "m", confirmLabel: "c", cancelLabel: "k" };
    let s = editorReducer(stateWith(["a"]), { type: "request-confirm", confirm, action: { type: "close-tab", id: "a" } });
    s = editorReducer(s, { type: "request-confirm", confirm: { ...confirm, title: "q" }, action: { type: "quit" } });
    expect(s.confirm?.title).toBe("q");
    expect(s.confirmAction).toEqual({ type: "quit" });
  });
});

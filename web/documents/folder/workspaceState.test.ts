import { afterEach, describe, expect, it, vi } from "vitest";
import { WORKSPACE_KEY, loadWorkspaceState, saveWorkspaceState } from "./workspaceState";

const EMPTY = { rootPath: null, paneOpen: false, expanded: [] };

afterEach(() => window.localStorage.clear());

describe("loadWorkspaceState", () => {
  it.each([
    { name: "nothing stored", stored: null, state: EMPTY },
    { name: "text that is not JSON", stored: "{rootPath:", state: EMPTY },
    { name: "a value that is not an object", stored: "42", state: EMPTY },
    { name: "JSON null", stored: "null", state: EMPTY },
    {
      name: "a whole valid record",
      stored: JSON.stringify({ rootPath: "/home/u/notes", paneOpen: true, expanded: ["a", "a/b"] }),
      state: { rootPath: "/home/u/notes", paneOpen: true, expanded: ["a", "a/b"] },
    },
    {
      name: "each field checked on its own",
      stored: JSON.stringify({ rootPath: 7, paneOpen: "true", expanded: ["a", 3, null, "b", { c: 1 }] }),
      state: { rootPath: null, paneOpen: false, expanded: ["a", "b"] },
    },
    {
      name: "an expanded value that is not a list",
      stored: JSON.stringify({ rootPath: "C:\\Notes", paneOpen: 1, expanded: "a" }),
      state: { rootPath: "C:\\Notes", paneOpen: false, expanded: [] },
    },
  ])("$name", ({ stored, state }) => {
    if (stored !== null) window.localStorage.setItem(WORKSPACE_KEY, stored);
    expect(loadWorkspaceState()).toEqual(state);
  });

  it("gives the empty state when storage cannot be read", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(loadWorkspaceState()).toEqual(EMPTY);
  });
});

describe("saveWorkspaceState", () => {
  it("writes the keys in their fixed order", () => {
    saveWorkspaceState({ expanded: ["x"], paneOpen: true, rootPath: "/r" } as never);
    expect(window.localStorage.getItem(WORKSPACE_KEY)).toBe('{"rootPath":"/r","paneOpen":true,"expanded":["x"]}');
  });

  it("ignores a refused write", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(() => saveWorkspaceState(EMPTY)).not.toThrow();
  });
});

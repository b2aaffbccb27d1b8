import { describe, expect, it } from "vitest";
import { SourceHistory, changedStretch } from "./sourceHistory";

/** An edit as a text area makes it: replace the selection [start, end) with `text`. */
type Keystroke = [start: number, end: number, text: string, inputType?: string];

/** Plays keystrokes into a history; answers the texts seen after each undo, then each redo. */
function play(initial: string, keys: Keystroke[], undos: number, redos = 0) {
  const history = new SourceHistory();
  let text = initial;
  for (const [start, end, insert, inputType] of keys) {
    const next = text.slice(0, start) + insert + text.slice(end);
    const caret = start + insert.length;
    const type = inputType ?? (insert === "" ? "deleteContentBackward" : "insertText");
    history.record(text, next, { start: type === "deleteContentBackward" ? end : start, end }, { start: caret, end: caret }, type);
    text = next;
  }
  const seen: string[] = [text];
  for (let i = 0; i < undos; i++) text = history.undo(text)?.text ?? text, seen.push(text);
  for (let i = 0; i < redos; i++) text = history.redo(text)?.text ?? text, seen.push(text);
  return seen;
}

const typed = (at: number, word: string): Keystroke[] => [...word].map((c, i) => [at + i, at + i, c]);

describe("source history", () => {
  it.each<[string, string, Keystroke[], number, number, string[]]>([
    ["a word at a time", "", typed(0, "Plan undoable"), 2, 2, ["Plan undoable", "Plan", "", "Plan", "Plan undoable"]],
    ["select-all and type, taken back in one step", "Plan undoable", [[0, 13, "o"], ...typed(1, "ops")], 1, 1, ["oops", "Plan undoable", "oops"]],
    ["backspaces grow one step", "abcdef", [[5, 6, ""], [4, 5, ""], [3, 4, ""]], 1, 0, ["abc", "abcdef"]],
    ["forward deletes grow one step", "abcdef", [[1, 2, "", "deleteContentForward"], [1, 2, "", "deleteContentForward"]], 1, 0, ["adef", "abcdef"]],
    ["a paste is a step of its own", "ab", [[2, 2, "c"], [3, 3, "XYZ", "insertFromPaste"], [6, 6, "d"]], 3, 0, ["abcXYZd", "abcXYZ", "abc", "ab"]],
    // The caret, not the first difference, places a letter typed before an equal one.
    ["typing before an equal letter", "helo", [[2, 2, "l"], [3, 3, "x"]], 1, 1, ["helxlo", "helo", "helxlo"]],
    ["nothing to undo leaves the text", "same", [], 1, 1, ["same", "same", "same"]],
  ])("%s", (_name, initial, keys, undos, redos, expected) => {
    expect(play(initial, keys, undos, redos)).toEqual(expected);
  });

  it("forgets what was undone once something new is typed, and starts afresh on reset", () => {
    const history = new SourceHistory();
    const sel = (n: number) => ({ start: n, end: n });
    history.record("", "a", sel(0), sel(1), "insertText");
    expect(history.undo("a")?.text).toBe("");
    history.record("", "b", sel(0), sel(1), "insertText");
    expect(history.redo("b")).toBeNull();
    history.reset();
    expect(history.undo("b")).toBeNull();
  });

  it("gives the selection back with the text", () => {
    const history = new SourceHistory();
    history.record("one two", "one 2", { start: 4, end: 7 }, { start: 5, end: 5 }, "insertText");
    expect(history.undo("one 2")).toEqual({ text: "one two", selection: { start: 4, end: 7 } });
    expect(history.redo("one two")).toEqual({ text: "one 2", selection: { start: 5, end: 5 } });
  });
});

describe("changedStretch", () => {
  it.each([
    ["", "", 0, 0, 0],
    ["abc", "abXc", 2, 2, 3],
    ["abc", "ac", 1, 2, 1],
    ["x".repeat(5000) + "a" + "y".repeat(3000), "x".repeat(5000) + "bb" + "y".repeat(3000), 5000, 5001, 5002],
  ])("%#", (before, after, at, removedEnd, insertedEnd) => {
    expect(changedStretch(before, after)).toEqual({ at, removedEnd, insertedEnd });
  });
});

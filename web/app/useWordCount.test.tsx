import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { countWords } from "./text";
import { COUNT_AT_ONCE_CHARS, WORD_COUNT_PAUSE_MS, useWordCount, type WordCounting } from "./useWordCount";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const long = "word ".repeat(COUNT_AT_ONCE_CHARS / 5 + 1);
const words = COUNT_AT_ONCE_CHARS / 5 + 1;

it("counts a short text at once, and a long one elsewhere once keys pause, not on every key", async () => {
  const counting: WordCounting = { now: vi.fn(countWords), later: vi.fn((text: string) => Promise.resolve(countWords(text))) };
  const view = renderHook(({ text }) => useWordCount(text, counting), { initialProps: { text: "two words" as string | null } });
  expect(view.result.current).toBe(2);

  for (const typed of ["a", "a b", "a b c"]) {
    view.rerender({ text: long + typed });
    act(() => vi.advanceTimersByTime(WORD_COUNT_PAUSE_MS / 2));
  }
  expect(counting.later).not.toHaveBeenCalled();
  await act(async () => vi.advanceTimersByTime(WORD_COUNT_PAUSE_MS));
  expect(counting.later).toHaveBeenCalledTimes(1);
  expect(counting.now).toHaveBeenCalledTimes(1);
  expect(view.result.current).toBe(words + 3);

  view.rerender({ text: null });
  expect(view.result.current).toBe(0);
});

it("shows no count that arrives for a text already typed over", async () => {
  const answers: Array<(words: number | null) => void> = [];
  const counting: WordCounting = { now: countWords, later: () => new Promise((answer) => answers.push(answer)) };
  const view = renderHook(({ text }) => useWordCount(text, counting), { initialProps: { text: long + "a" } });
  await act(async () => vi.advanceTimersByTime(WORD_COUNT_PAUSE_MS));
  view.rerender({ text: long + "a b" });
  await act(async () => answers[0]!(words + 1));
  expect(view.result.current).toBe(0);
  await act(async () => vi.advanceTimersByTime(WORD_COUNT_PAUSE_MS));
  await act(async () => answers[1]!(words + 2));
  expect(view.result.current).toBe(words + 2);
});

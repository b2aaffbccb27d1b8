import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { countWords } from "./text";
import { COUNT_AT_ONCE_CHARS, WORD_COUNT_PAUSE_MS, useWordCount } from "./useWordCount";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

it("counts a short text at once, and a long one once keys pause, not on every key", () => {
  const count = vi.fn(countWords);
  const view = renderHook(({ text }) => useWordCount(text, count), { initialProps: { text: "two words" as string | null } });
  expect(view.result.current).toBe(2);

  const long = "word ".repeat(COUNT_AT_ONCE_CHARS / 5 + 1);
  const words = COUNT_AT_ONCE_CHARS / 5 + 1;
  count.mockClear();
  for (const typed of ["a", "a b", "a b c"]) {
    view.rerender({ text: long + typed });
    act(() => vi.advanceTimersByTime(WORD_COUNT_PAUSE_MS / 2));
  }
  expect(count).not.toHaveBeenCalled();
  act(() => vi.advanceTimersByTime(WORD_COUNT_PAUSE_MS));
  expect(count).toHaveBeenCalledTimes(1);
  expect(view.result.current).toBe(words + 3);

  view.rerender({ text: null });
  expect(view.result.current).toBe(0);
});

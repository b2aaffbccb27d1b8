import { useEffect, useMemo, useState } from "react";
import { countWords } from "./text";

/** Texts up to this length are counted at once; counting one takes well under a frame. */
export const COUNT_AT_ONCE_CHARS = 100_000;
/** A longer text is counted once typing pauses this long: a count passes over the whole text. */
export const WORD_COUNT_PAUSE_MS = 400;

/**
 * The word count shown for `text`. A long text keeps its last count while keys arrive: counting
 * megabytes on every key would hold each key's frame back by the time one count takes.
 */
export function useWordCount(text: string | null, count: (text: string) => number = countWords): number {
  const atOnce = useMemo(() => (text !== null && text.length <= COUNT_AT_ONCE_CHARS ? count(text) : null), [text, count]);
  const [late, setLate] = useState(0);
  useEffect(() => {
    if (text === null || text.length <= COUNT_AT_ONCE_CHARS) return;
    const timer = setTimeout(() => setLate(count(text)), WORD_COUNT_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [text, count]);
  if (text === null) return 0;
  return atOnce ?? late;
}

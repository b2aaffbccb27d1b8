import { useEffect, useMemo, useState } from "react";
import { countWords } from "./text";
import { countWordsLater } from "./wordCounter";

/** Texts up to this length are counted at once; counting one takes well under a frame. */
export const COUNT_AT_ONCE_CHARS = 100_000;
/** A longer text is counted once typing pauses this long: a count passes over the whole text. */
export const WORD_COUNT_PAUSE_MS = 400;

export interface WordCounting {
  /** Counts a short text on the spot. */
  now: (text: string) => number;
  /** Counts a long text away from the page's main thread; null when a later text replaced it. */
  later: (text: string) => Promise<number | null>;
}

const COUNTING: WordCounting = { now: countWords, later: countWordsLater };

/**
 * The word count shown for `text`. A long text keeps its last count while keys arrive, and is
 * counted elsewhere once they pause: counting megabytes takes most of a second, which the next
 * key would otherwise wait for.
 */
export function useWordCount(text: string | null, counting: WordCounting = COUNTING): number {
  const { now, later } = counting;
  const atOnce = useMemo(() => (text !== null && text.length <= COUNT_AT_ONCE_CHARS ? now(text) : null), [text, now]);
  const [late, setLate] = useState(0);
  useEffect(() => {
    if (text === null || text.length <= COUNT_AT_ONCE_CHARS) return;
    let current = true;
    const timer = setTimeout(() => {
      later(text).then(
        (words) => {
          if (current && words !== null) setLate(words);
        },
        () => undefined,
      );
    }, WORD_COUNT_PAUSE_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [text, later]);
  if (text === null) return 0;
  return atOnce ?? late;
}

// Half of a UTF-16 surrogate pair, left by a paste from another program or an input method, has no
// UTF-8 form: the host refuses a text holding one. Such a character is written as U+FFFD, as
// UTF-8 editors do, and the save names the first one and where it was.

// With the `u` flag a whole pair is one code point: only a half on its own matches.
const LONE = /[\uD800-\uDFFF]/gu;

export interface Repaired {
  text: string;
  /** How many characters were replaced, the first one's code and its line (from 1). */
  count: number;
  code: number;
  line: number;
}

/** The text with each lone surrogate replaced by U+FFFD; null when it has none. */
export function repairLoneSurrogates(text: string): Repaired | null {
  LONE.lastIndex = 0;
  const first = LONE.exec(text);
  if (first === null) return null;
  let count = 0;
  const repaired = text.replace(LONE, () => {
    count++;
    return "\uFFFD";
  });
  let line = 1;
  for (let at = text.indexOf("\n"); at !== -1 && at < first.index; at = text.indexOf("\n", at + 1)) line++;
  return { text: repaired, count, code: first[0].charCodeAt(0), line };
}

export function repairedMessage({ count, code, line }: Repaired): string {
  const hex = `U+${code.toString(16).toUpperCase().padStart(4, "0")}`;
  if (count === 1) return `A broken character (${hex}, line ${line}) was written as U+FFFD.`;
  return `${count} broken characters (the first ${hex}, line ${line}) were written as U+FFFD.`;
}

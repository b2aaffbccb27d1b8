import { describe, expect, it } from "vitest";
import { repairLoneSurrogates, repairedMessage } from "./loneSurrogates";

describe("repairLoneSurrogates", () => {
  it.each<[string, string, string | null]>([
    ["a\uD83D\uDE00b", "a\uD83D\uDE00b", null],
    ["plain\ntext", "plain\ntext", null],
    ["# A\n\nx\uD83Dy", "# A\n\nx\uFFFDy", "A broken character (U+D83D, line 3) was written as U+FFFD."],
    // a low half first, a high half last, and a reversed pair: three on their own
    ["\uDE00\n\uDE00\uD83D\n\uD83D", "\uFFFD\n\uFFFD\uFFFD\n\uFFFD", "4 broken characters (the first U+DE00, line 1) were written as U+FFFD."],
  ])("%j", (text, written, message) => {
    const repaired = repairLoneSurrogates(text);
    expect(repaired?.text ?? text).toBe(written);
    expect(repaired && repairedMessage(repaired)).toBe(message);
    if (repaired) expect(new TextDecoder().decode(new TextEncoder().encode(text))).toBe(repaired.text);
  });
});

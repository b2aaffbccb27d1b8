// The document text converted segment by segment equals the conversion of the whole text, after
// any replacement of blocks, with blocks of every kind of blank and "<br />" line around them.
import { describe, expect, it } from "vitest";
import { documentText } from "../writeBack";
import { SegmentCache, type BlockText } from "./segments";
import { seeded } from "./testing/edits";

// Block texts as the kit may write them, and some it would not, around runs of blank lines.
const TEXTS = [
  "Text",
  "A longer paragraph, so that a long document is long enough for its text to be rebuilt now and then. ".repeat(8).trim(),
  "A longer paragraph, so that a long document is long enough for its text to be rebuilt now and then. ".repeat(8).trim(),
  "<br />",
  "<br />",
  "",
  "  ",
  "\t",
  "\u00a0",
  "<BR/>",
  " <br> ",
  "<br />\n\n<br />",
  "a\n\n<br />",
  "<br />\n\nb",
  "- a\n\n  b",
  "a  \nb",
  "x\n",
  "\ny",
  "```\n\n<br />\n\n```",
  "~~~js\n<br />\n~~~",
  "````\n```\n<br />\n````",
  "# Heading",
];
// Blocks that only a conversion of the whole text can handle.
const WHOLE_ONLY = ["```\nopen", "````\n```", "a\rb", "a\r"];

// The conversion of the whole serialisation: the blocks joined by an empty line, with a final line end.
function whole(blocks: readonly BlockText[]): string {
  let text = blocks.map((b) => b.text).join("\n\n");
  const end = text.charCodeAt(text.length - 1);
  if (text && end !== 10 && end !== 13) text += "\n";
  return documentText(text, "\n");
}

describe("segment by segment conversion", () => {
  it.each([
    ["a few blocks", 1, 4],
    ["a long document, typed into here and there", 2, 2000],
    ["a long document, another seed", 3, 2000],
  ])("%s (seed %i) gives the whole text's conversion after every replacement", (_name, seed, size) => {
    const random = seeded(seed);
    const block = (): BlockText => {
      const pool = random() < 0.03 ? WHOLE_ONLY : TEXTS;
      return { text: pool[Math.floor(random() * pool.length)]! };
    };
    const cache = new SegmentCache();
    let blocks: BlockText[] = [];
    const initial = Array.from({ length: size }, () => ({ text: TEXTS[Math.floor(random() * TEXTS.length)]! }));
    expect(cache.replace(0, 0, initial)).toBe(whole(initial));
    blocks = initial;
    let caret = Math.floor(random() * size);
    for (let step = 0; step < 300; step++) {
      // Mostly near the last change, as typing goes; sometimes anywhere.
      if (random() < 0.15) caret = Math.floor(random() * (blocks.length + 1));
      caret = Math.min(blocks.length, Math.max(0, caret + Math.floor(random() * 5) - 2));
      const from = caret;
      const to = Math.min(blocks.length, from + Math.floor(random() * 3));
      const added = Array.from({ length: Math.floor(random() * 3) }, block);
      if (from === 0 && to === blocks.length && added.length === 0) continue;
      const next = [...blocks.slice(0, from), ...added, ...blocks.slice(to)];
      const text = cache.replace(from, to, added);
      if (added.some((b) => WHOLE_ONLY.includes(b.text))) {
        expect(text, `step ${step}`).toBeNull();
        continue;
      }
      expect(text, `step ${step}`).toBe(whole(next));
      blocks = next;
    }
    expect(cache.blocks).toEqual(blocks);
  });
});

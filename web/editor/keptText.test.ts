import { describe, expect, it } from "vitest";
import { KeptText, commonPrefix, commonSuffix } from "./keptText";
import { meaningOf } from "./__corpus__/meaning";

// Each case: the file's text, the writer's text for it as read, the writer's text after an edit,
// and the text to save. The writer's texts are written here as the writer writes them (other list
// markers and table rules than the file's).
const FILE = "- one\n- two\n\nFirst _para_.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nLast.\n";
const READ = "* one\n* two\n\nFirst *para*.\n\n| a | b |\n| - | - |\n| 1 | 2 |\n\nLast.\n";

describe("the file's text of unedited blocks", () => {
  it.each([
    ["no edit", FILE, READ, READ, FILE],
    [
      "a word in the middle paragraph",
      FILE,
      READ,
      "* one\n* two\n\nFirst *para* now.\n\n| a | b |\n| - | - |\n| 1 | 2 |\n\nLast.\n",
      "- one\n- two\n\nFirst *para* now.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nLast.\n",
    ],
    [
      "the first block",
      FILE,
      READ,
      "* one\n* two\n* three\n\nFirst *para*.\n\n| a | b |\n| - | - |\n| 1 | 2 |\n\nLast.\n",
      "* one\n* two\n* three\n\nFirst _para_.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nLast.\n",
    ],
    [
      "the last block, in a file that ends without a line end and stays so",
      "# T\n\nLast",
      "# T\n\nLast\n",
      "# T\n\nLast word\n",
      "# T\n\nLast word",
    ],
    [
      "a table cell",
      FILE,
      READ,
      "* one\n* two\n\nFirst *para*.\n\n| a | b |\n| - | - |\n| 1 | 20 |\n\nLast.\n",
      "- one\n- two\n\nFirst _para_.\n\n| a | b |\n| - | - |\n| 1 | 20 |\n\nLast.\n",
    ],
    [
      "a new block between two kept ones keeps their spacing",
      "A\n\n\nB\n",
      "A\n\n\nB\n",
      "A\n\n\nNew\n\nB\n",
      "A\n\n\nNew\n\nB\n",
    ],
    [
      "two blocks joined into one",
      "First  \nline\n\n- x\n\nSecond\n",
      "First\\\nline\n\n* x\n\nSecond\n",
      "First\\\nline\n\n* xSecond\n",
      "First  \nline\n\n* xSecond\n",
    ],
    [
      "CR LF line ends",
      "- a\r\n\r\nText\r\n\r\n- b\r\n",
      "* a\r\n\r\nText\r\n\r\n* b\r\n",
      "* a\r\n\r\nText more\r\n\r\n* b\r\n",
      "- a\r\n\r\nText more\r\n\r\n- b\r\n",
    ],
    ["the first block, after empty lines the file starts with", "\n \n# T\n\nText\n", "# T\n\nText\n", "# T2\n\nText\n", "\n \n# T2\n\nText\n"],
  ])("%s", (_name, file, read, now, expected) => {
    const kept = new KeptText(file);
    kept.setRead(read);
    expect(kept.text(now)).toBe(expected);
  });

  it.each([
    [
      // Kept as they were, the two lists would become one: the kept list is written anew too.
      "a list next to a written list of the same marker",
      "- a\n\nText\n\n- b\n",
      "* a\n\nText\n\n* b\n",
      "* a\n\n- b\n",
      "* a\n\n- b\n",
    ],
    [
      // Kept as it was, the indented paragraph would go on with the list item before it.
      "an indented block after a deleted one, next to a list",
      "- a\n\nText\n\n  indented para\n",
      "* a\n\nText\n\nindented para\n",
      "* a\n\nindented para\n",
      "- a\n\nindented para\n",
    ],
    [
      "a block written anew after a kept indented code block",
      "    code\n\nText\n",
      "```\ncode\n```\n\nText\n",
      "```\ncode\n```\n\n    more\n",
      "```\ncode\n```\n\n    more\n",
    ],
    [
      "a link reference definition among the blocks written anew",
      "[x][r] one\n\n[r]: /url\n\nTwo\n\nThree [x][r]\n",
      "[x](/url) one\n\nTwo\n\nThree [x](/url)\n",
      "[x](/url) oneTwo\n\nThree [x](/url)\n",
      "[x](/url) oneTwo\n\n[r]: /url\n\nThree [x][r]\n",
    ],
  ])("keeps the meaning: %s", (_name, file, read, now, expected) => {
    const kept = new KeptText(file);
    kept.setRead(read);
    const saved = kept.text(now);
    expect(saved).toBe(expected);
    expect(meaningOf(saved)).toEqual(meaningOf(now));
  });

  it("writes the writer's text until the text as read is known", () => {
    expect(new KeptText("- a\n").text("* a\n")).toBe("* a\n");
  });

  it("keeps the file's text of a long document once its outline has arrived", async () => {
    const file = Array.from({ length: 1500 }, (_, i) => `Paragraph ${i} with _emphasis_.`).join("\n\n") + "\n";
    const read = file.replaceAll("_emphasis_", "*emphasis*");
    const now = read.replace("Paragraph 700 with", "Paragraph 700 now with");
    let arrived = () => {};
    const outlined = new Promise<void>((resolve) => (arrived = resolve));
    const kept = new KeptText(file, () => arrived());
    kept.setRead(read);
    expect(kept.text(read)).toBe(file);
    expect(kept.text(now)).toBe(now);
    await outlined;
    expect(kept.text(now)).toBe(file.replace("Paragraph 700 with _emphasis_", "Paragraph 700 now with *emphasis*"));
  });
});

describe("common ends of two texts", () => {
  const long = "x".repeat(10_000);
  it.each([
    ["abc", "abd", 2, 0],
    [long + "a" + long, long + "b" + long, 10_000, 10_000],
    ["same", "same", 4, 4],
    ["", "a", 0, 0],
  ])("%#", (a, b, prefix, suffix) => {
    expect(commonPrefix(a, b)).toBe(prefix);
    expect(commonSuffix(a, b, Infinity)).toBe(suffix);
  });
});

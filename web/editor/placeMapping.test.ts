import { describe, expect, it } from "vitest";
import { findCaret, shownCaretContext, sourceCaretContext } from "./placeMapping";

// "|" marks the caret in the view it comes from and where it should land in the other.
const caretAt = (marked: string) => ({ text: marked.replace("|", ""), offset: marked.indexOf("|") });

describe("carrying a caret from the source view into the formatted view's text", () => {
  it.each([
    ["a heading's marks", "# Intro\n\n## Plans for the sp|ring\n", "Intro\nPlans for the sp|ring"],
    ["inline marks", "Some **bold** te|xt here\n", "Some bold te|xt here"],
    ["a list item", "- first\n- sec|ond\n", "first\nsec|ond"],
    ["the start of a line", "One\n\n|Two words\n", "One\n|Two words"],
  ])("%s", (_, source, shown) => {
    const from = caretAt(source);
    const to = caretAt(shown);
    expect(findCaret(to.text, sourceCaretContext(from.text, from.offset))).toBe(to.offset);
  });
});

describe("carrying a caret from the formatted view into the source", () => {
  it.each([
    ["plain text", "Lead para|graph", 0.5, "# Title\n\nLead para|graph\n"],
    ["text the source marks up", "Some bold te|xt", 0.5, "Some **bold** te|xt\n"],
    // The same words twice: the occurrence near the caret's share of the document wins.
    ["repeated text, late", "same wor|ds", 0.9, "same words\n\nfiller\n\nsame wor|ds\n"],
    ["repeated text, early", "same wor|ds", 0.1, "same wor|ds\n\nfiller\n\nsame words\n"],
  ])("%s", (_, block, share, source) => {
    const from = caretAt(block);
    const to = caretAt(source);
    expect(findCaret(to.text, shownCaretContext(from.text, from.offset, share))).toBe(to.offset);
  });

  it("finds nothing for text the other view does not hold", () => {
    expect(findCaret("nothing alike", shownCaretContext("zebra crossing", 5, 0))).toBeNull();
  });
});

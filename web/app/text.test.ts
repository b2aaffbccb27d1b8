import { describe, expect, it } from "vitest";
import { GUIDE_PATH } from "../documents/paths";
import { GUIDE_TEXT, SITE_LABEL, SITE_URL } from "./guide";
import { countWords, suggestedFileName, tabTitle } from "./text";

describe("tabTitle and suggestedFileName", () => {
  const sixty = "A".repeat(60);
  it.each<[string | null, string, string, string]>([
    // path, text, title, suggested name
    ["/home/u/Notes.MD", "# Other", "Notes", "Notes.MD"],
    ["/home/u/we\\ird:x.md", "# Other", "we\\ird:x", "we\\ird:x.md"],
    ["/home/u/.md", "# From heading", "From heading", ".md"],
    ["/home/u/notes\n.md", "# Other", "notes\u23ce", "notes\n.md"],
    [null, "intro\n  ## Weekly plan ##  \n# Later", "Weekly plan", "weekly-plan.md"],
    [null, "no heading here", "Untitled", "untitled.md"],
    [null, "", "Untitled", "untitled.md"],
    [GUIDE_PATH, GUIDE_TEXT, "Guide", "welcome-to-lumora.md"],
    [null, "# **\n# Second", "Untitled", "untitled.md"],
    [null, "# *Bold* [link] `code` ~x~ _y_", "Bold link code x y", "bold-link-code-x-y.md"],
    [null, `# ${sixty}`, "A".repeat(48), "a".repeat(48) + ".md"],
    [null, "# Résumé", "Résumé", "re-sume.md"],
    [null, "# Привет мир", "Привет мир", "untitled.md"],
    [null, "    # indented four is code", "Untitled", "untitled.md"],
    [null, "#NoSpace", "Untitled", "untitled.md"],
    ["notes.doc", "# Heading", "notes.doc", "heading.md"],
    ["", "# Empty path", "Empty path", "empty-path.md"],
  ])("%j / %j -> %j, %j", (path, text, title, name) => {
    expect(tabTitle(path, text)).toBe(title);
    expect(suggestedFileName(path, text)).toBe(name);
  });

  // The heading is looked for in growing starts of a long text; wherever it lies, whatever the
  // cut through its line, the title is the same as from the whole text.
  const filler = (chars: number) => ("plain words in a line\n".repeat(Math.ceil(chars / 22))).slice(0, chars);
  it.each<[string, string, string]>([
    ["near the top", filler(100) + "\n## Near the top\n", "Near the top"],
    ["across the first cut", filler(4090) + "\n## Across the first cut ##\n", "Across the first cut"],
    ["across the second cut", filler(65_530) + "\n# Across the second cut\n", "Across the second cut"],
    ["beyond every cut", filler((1 << 20) + 10) + "\n### Beyond every cut\n", "Beyond every cut"],
    ["none at all", filler(70_000), "Untitled"],
    ["a first one cut short by a cut, then another", filler(4094) + "\n# Whole heading\n", "Whole heading"],
  ])("finds a heading %s in a long text", (_name, text, title) => {
    expect(tabTitle(null, text + filler(200_000))).toBe(title);
  });

  it("cuts the slug after stripping dashes, so a name may end in a dash", () => {
    // The accent of "é" becomes a dash of its own, so the slug is longer than the 48-character title.
    const heading = "a".repeat(46) + "\u00e9b";
    expect(suggestedFileName(null, `# ${heading}`)).toBe("a".repeat(46) + "e-.md");
  });
});

describe("countWords", () => {
  it.each<[string, number]>([
    ["", 0],
    ["one two  three\nfour", 4],
    ["- | --- | ***", 0],
    ["Привет мир", 0],
    ["café crème", 2],
    ["![a picture of things](x.png) alone", 1],
    ["see [the docs](http://x.org/a) now", 4],
    ["visit https://example.org/a/b?c=d today", 2],
    ["## Heading text ##", 2],
    ["```\ncode that is long\n```\nafter", 1],
    ["~~~\ntilde fenced\n~~~", 2],
    ["use `inline code` here", 2],
    ["> quoted words\n>> nested", 3],
    ["- [ ] open task\n- [x] done\n1. first\n* star", 5],
    ["word, another; (third)", 3],
    ["[a [nested] link](x) after", 4],
  ])("%j has %d", (text, expected) => {
    expect(countWords(text)).toBe(expected);
  });

  it("counts a tool's fault of tens of thousands of unclosed brackets", () => {
    expect(countWords(`${"[".repeat(50_000)}\n\n${"![".repeat(20_000)} end`)).toBe(1);
  });
});

describe("the guide", () => {
  it("uses CR LF line ends with a final one and no bare LF", () => {
    expect(GUIDE_TEXT.endsWith("\r\n")).toBe(true);
    expect(GUIDE_TEXT.replace(/\r\n/g, "")).not.toMatch(/[\r\n]/);
  });

  it("has every section in order", () => {
    const headings = GUIDE_TEXT.split("\r\n").filter((line) => /^#{1,6} /.test(line));
    expect(headings).toEqual([
      "# Welcome to Lumora",
      "## Headings",
      "### Heading 3",
      "#### Heading 4",
      "##### Heading 5",
      "###### Heading 6",
      "## Formatting",
      "## Lists",
      "## A quote",
      "## A divider",
      "## Code",
      "## A table",
      "## Math",
      "## A link",
      "## An image",
      "## A footnote",
      "## A diagram",
      "## A page break",
    ]);
  });

  it("holds the conventions the editor relies on", () => {
    const lines = GUIDE_TEXT.split("\r\n");
    expect(lines).toContain('![1.00](guide-mark.svg "A green square")');
    expect(lines).toContain("\\pagebreak");
    expect(lines).toContain("| Tabs | Keep several notes open | Ctrl+Tab |");
    expect(GUIDE_TEXT).toContain("Two blank lines keep the extra line.\r\n\r\n\r\nLike this.");
    expect(GUIDE_TEXT).toContain("A line can break\\\r\nwithout a new paragraph.");
    expect(GUIDE_TEXT).toContain("```mermaid\r\nflowchart LR\r\n    A[Start] --> B[Next]\r\n```");
    expect(GUIDE_TEXT).toContain(`[${SITE_LABEL}](${SITE_URL})`);
    expect(SITE_URL.startsWith("https://")).toBe(true);
    expect(new URL(SITE_URL).hostname).toBe(SITE_LABEL);
  });
});

import { describe, expect, it } from "vitest";
import { unified } from "unified";
import remarkParse from "remark-parse";
import { convertPageBreaks, isPageBreakText, type MdNode } from "./pageBreak";
import { convertDiagramFences, diagramErrorText, diagramTheme, isDiagramLanguage } from "./diagram";
import remarkGfm from "remark-gfm";
import { hideInlineBreaks, imageAltText, keepEmptyLinks, mendWrittenText, restoreInlineBreaks, withoutAddressTextPass } from "./fidelity";

const parse = (md: string) => unified().use(remarkParse).parse(md) as unknown as MdNode;
const types = (node: MdNode) => (node.children ?? []).map((c) => c.type);

describe("page-break transform", () => {
  it.each([
    ["\\pagebreak", true],
    ["  \\pagebreak \t", true],
    ["<!--pagebreak-->", true],
    ["<!--  PageBreak  -->", true],
    ["<!-- page break -->", false],
    ["\\pagebreak more", false],
    ["\\\\pagebreak", false],
  ])("isPageBreakText(%j) is %s", (text, expected) => {
    expect(isPageBreakText(text)).toBe(expected);
  });

  it("converts top-level lines only, in both written forms", () => {
    const tree = parse(
      "A\n\n\\pagebreak\n\n<!-- pagebreak -->\n\n<!-- page break -->\n\n- \\pagebreak\n\n> \\pagebreak\n\n\\pagebreak\nmore\n",
    );
    convertPageBreaks(tree);
    expect(types(tree)).toEqual(["paragraph", "pageBreak", "pageBreak", "html", "list", "blockquote", "paragraph"]);
  });

  it("takes a paragraph holding only an HTML comment (as the kit wraps it)", () => {
    const tree: MdNode = { type: "root", children: [{ type: "paragraph", children: [{ type: "html", value: "<!-- pagebreak -->" }] }] };
    convertPageBreaks(tree);
    expect(types(tree)).toEqual(["pageBreak"]);
  });
});

describe("diagram transform", () => {
  it.each([
    ["mermaid", true],
    [" Mermaid ", true],
    ["MERMAID", true],
    ["mermaidjs", false],
    ["", false],
    [null, false],
  ])("isDiagramLanguage(%j) is %s", (lang, expected) => {
    expect(isDiagramLanguage(lang)).toBe(expected);
  });

  it("converts diagram fences at every depth and keeps the language as written", () => {
    const tree = parse(
      "```Mermaid extra words\ngraph TD\n```\n\n- item\n\n  ```mermaid\n  a-->b\n  ```\n\n> ```mermaid\n> ```\n\n```js\nx\n```\n",
    );
    convertDiagramFences(tree);
    const [top, list, quote, js] = tree.children!;
    expect(top).toEqual({ type: "mermaid", lang: "Mermaid", value: "graph TD" });
    expect(list.children![0].children![1]).toEqual({ type: "mermaid", lang: "mermaid", value: "a-->b" });
    expect(quote.children![0]).toEqual({ type: "mermaid", lang: "mermaid", value: "" });
    expect(js.type).toBe("code");
  });
});

describe("diagramErrorText", () => {
  it.each([
    [new Error("Error: Parse error on line 2:\nmore detail"), "Parse error on line 2:"],
    [new Error("\n  \nLexical error"), "Lexical error"],
    [new Error("error: lower case stays"), "error: lower case stays"],
    [new Error("   "), "This diagram could not be drawn."],
    [new Error(""), "This diagram could not be drawn."],
    ["a plain string", "This diagram could not be drawn."],
    [undefined, "This diagram could not be drawn."],
    [new Error("x".repeat(300)), "x".repeat(240)],
  ])("%s", (failure, expected) => {
    expect(diagramErrorText(failure)).toBe(expected);
  });
});

describe("diagramTheme", () => {
  it.each([
    [{ "data-theme": "dark" }, false, "dark"],
    [{ "data-theme": "light" }, false, "default"],
    [{}, false, "default"],
    [{ "data-theme": "dark", "data-diagram-paper": "true" }, false, "default"],
    [{ "data-theme": "dark" }, true, "default"],
  ])("root %j, printing %s: %s", (attrs, printing, expected) => {
    const root = document.documentElement;
    root.removeAttribute("data-theme");
    root.removeAttribute("data-diagram-paper");
    for (const [k, v] of Object.entries(attrs)) root.setAttribute(k, v);
    window.matchMedia = ((query: string) => ({ matches: printing && query === "print" })) as typeof window.matchMedia;
    expect(diagramTheme()).toBe(expected);
  });
});

describe("inline HTML line breaks", () => {
  it("hides breaks inside text from the kit and leaves the empty-paragraph form alone", () => {
    const tree = parse("a<br>b\n\n<br />\n\n| x<br/>y |\n|---|\n\n- <br />\n\nA\n<br />\nB\n");
    hideInlineBreaks(tree);
    const found: string[] = [];
    const walk = (n: MdNode) => {
      if (n.type === "html" || n.type === "lumoraInlineBreak") found.push(`${n.type}:${n.value}`);
      n.children?.forEach(walk);
    };
    walk(tree);
    expect(found).toEqual([
      "lumoraInlineBreak:<br>",
      "html:<br />",
      "lumoraInlineBreak:<br/>",
      "html:<br />",
      "lumoraInlineBreak:<br />",
    ]);
    restoreInlineBreaks(tree);
    found.length = 0;
    walk(tree);
    expect(found.every((f) => f.startsWith("html:"))).toBe(true);
  });
});

describe("imageAltText", () => {
  it.each([
    ["a cat", 1, "a cat"],
    ["a cat", 0.5, "a cat"],
    ["", 1, ""],
    ["", 0.5, "0.50"],
    ["0.5", 0.5, "0.5"],
    ["2019", 2019, "2019"],
    ["0.5", 0.75, "0.75"],
  ])("alt %j at ratio %s is written %j", (alt, ratio, expected) => {
    expect(imageAltText(alt, ratio)).toBe(expected);
  });
});

describe("written text", () => {
  it.each([
    ["one\ntwo", "one\ntwo"],
    ["at ftp\\://foo.bar", "at ftp://foo.bar"],
    ["(FTP\\://x)", "(FTP://x)"],
    ["sftp\\://x and http\\://y", "sftp\\://x and http\\://y"],
  ])("%j is written %j", (kit, expected) => {
    expect(mendWrittenText(kit)).toBe(expected);
  });
});

describe("links without text", () => {
  it("become the inline HTML of their source, at any depth", () => {
    const source = "See [](./t.md) and *[]()* or [x](y)\n";
    const tree = parse(source);
    keepEmptyLinks(tree, source);
    const paragraph = tree.children![0]!;
    expect(paragraph.children!.map((c) => c.type)).toEqual(["text", "html", "text", "emphasis", "text", "link"]);
    expect(paragraph.children![1]!.value).toBe("[](./t.md)");
    expect(paragraph.children![3]!.children![0]).toEqual({ type: "html", value: "[]()" });
  });
});

describe("addresses in text", () => {
  const reader = unified()
    .use(remarkParse)
    .use(remarkGfm)
    .use(function (this: { data(): object }) {
      withoutAddressTextPass((this.data() as { fromMarkdownExtensions: unknown[] }).fromMarkdownExtensions);
    });
  const kinds = (md: string) => ((reader.parse(md) as unknown as MdNode).children![0]!.children ?? []).map((c) => c.type).join(" ");
  it.each([
    ["www.example.com", "link"],
    ["see https://example.com/a.", "text link text"],
    ["a@b.co", "link"],
    ["www\\.example.com", "text"],
    ["https\\://example.com", "text"],
    ["a\\@b.co", "text"],
  ])("%j reads as %j", (md, expected) => {
    expect(kinds(md)).toBe(expected);
  });
});

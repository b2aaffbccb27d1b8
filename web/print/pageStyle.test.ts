import { afterEach, describe, expect, it } from "vitest";
import { applyPrintPageCss, pageSizeCss, printPageCss } from "./pageStyle";

describe("pageSizeCss", () => {
  it.each([
    ["default", "portrait", "auto"],
    ["default", "landscape", "landscape"],
    ["default", "sideways", "auto"],
    ["letter", "portrait", "letter portrait"],
    ["letter", "landscape", "letter landscape"],
    ["a4", "portrait", "A4 portrait"],
    ["a4", "landscape", "A4 landscape"],
    ["legal", "portrait", "legal portrait"],
    ["legal", "landscape", "legal landscape"],
    ["tabloid", "portrait", "letter portrait"],
  ])("%s in %s is %j", (paper, orientation, expected) => {
    expect(pageSizeCss(paper, orientation)).toBe(expected);
  });
});

/** The declarations of the @page rule, in order, with margin boxes flattened to "@box{...}". */
function pageParts(css: string): string[] {
  const open = css.indexOf("@page");
  const body = css.slice(css.indexOf("{", open) + 1, css.lastIndexOf("}", css.lastIndexOf("}") - 1));
  return body
    .replace(/\s+/g, " ")
    .replace(/\{ /g, "{")
    .replace(/ \}/g, "}")
    .split(/;(?![^{]*\})|(?<=\})/)
    .map((part) => part.trim())
    .filter(Boolean);
}

describe("printPageCss", () => {
  it("holds one page rule inside the print media query, its parts in order", () => {
    const css = printPageCss(20, "a4", "landscape");
    expect(css.trim().startsWith("@media print {")).toBe(true);
    expect(css.match(/@page/g)).toHaveLength(1);
    expect(pageParts(css)).toEqual([
      "size: A4 landscape",
      "margin: 20mm",
      "background: #ffffff",
      "@top-left {content: none;}",
      "@top-center {content: none;}",
      "@top-right {content: none;}",
      "@bottom-left {content: none;}",
      "@bottom-center {content: none;}",
      '@bottom-right {content: counter(page) " / " counter(pages); font-family: "Segoe UI", sans-serif; font-size: 9pt; color: #3d4a44;}',
    ]);
  });

  it.each<[[number, string?, string?], string, string]>([
    [[16], "auto", "16mm"],
    [[13.6, "letter"], "letter portrait", "14mm"],
    [[4, "legal", "landscape"], "legal landscape", "8mm"],
    [[99, "default", "landscape"], "landscape", "32mm"],
    [[Number.NaN], "auto", "16mm"],
  ])("%j gives size %s and margin %s", (args, size, margin) => {
    const parts = pageParts(printPageCss(...args));
    expect(parts[0]).toBe(`size: ${size}`);
    expect(parts[1]).toBe(`margin: ${margin}`);
  });
});

describe("applyPrintPageCss", () => {
  afterEach(() => {
    document.head.innerHTML = "";
    document.body.innerHTML = "";
  });

  it("makes one style element and rewrites it in place", () => {
    applyPrintPageCss(16);
    const first = document.getElementById("print-layout");
    applyPrintPageCss(20, "a4", "landscape");
    const all = document.querySelectorAll("#print-layout");
    expect(all).toHaveLength(1);
    expect(all[0]).toBe(first);
    expect(all[0].parentElement).toBe(document.head);
    expect(all[0].textContent).toBe(printPageCss(20, "a4", "landscape"));
  });

  it("takes the place of an element with the id that is not a style element", () => {
    const stray = document.createElement("meta");
    stray.id = "print-layout";
    document.head.appendChild(stray);
    applyPrintPageCss(24, "legal");
    applyPrintPageCss(26, "legal");
    const styles = Array.from(document.getElementsByTagName("style")).filter((s) => s.id === "print-layout");
    expect(styles).toHaveLength(1);
    expect(styles[0].textContent).toBe(printPageCss(26, "legal"));
    expect(stray.textContent).toBe("");
  });

  it("does nothing without a document", () => {
    expect(() => applyPrintPageCss(16, "a4", "portrait", null)).not.toThrow();
  });

  it("applies in the engine: the rule reaches the style sheet list", () => {
    applyPrintPageCss(18, "letter", "landscape");
    const sheet = (document.getElementById("print-layout") as HTMLStyleElement).sheet!;
    expect(sheet.cssRules).toHaveLength(1);
    expect(sheet.cssRules[0].cssText).toContain("print");
  });
});

import { describe, expect, it } from "vitest";
import { meaningOf } from "./meaning";

// The corpus check in the browser is only as strong as this comparison: it must see every
// change that alters the rendered page, and only those.
describe("meaningOf", () => {
  it.each([
    ["- a\n- b\n", "* a\n* b\n"],
    ["Hard  \nbreak\n", "Hard\\\nbreak\n"],
    ["[x][r]\n\n[r]: https://a.b \"T\"\n", "[x](https://a.b \"T\")\n"],
    ["~~~js\nx\n~~~\n", "```js\nx\n```\n"],
    ["Title\n===\n", "# Title\n"],
    ["<!-- PageBreak -->\n", "\\pagebreak\n"],
    ["```mermaid graph\nA\n```\n", "```mermaid\nA\n```\n"],
    ["a &amp; b\n", "a \\& b\n"],
    ["1. a\n\n2. b\n", "1. a\n\n   \n2. b\n"],
  ])("%j means the same as %j", (a, b) => {
    expect(meaningOf(a)).toEqual(meaningOf(b));
  });

  it.each([
    ["a<br>b\n", "ab\n"],
    ["\\# x\n", "# x\n"],
    ["| a |\n|:-:|\n| 1 |\n", "| a |\n|---|\n| 1 |\n"],
    ["- a\n- b\n", "- a\n\n- b\n"],
    ["1. a\n\n3) b\n", "1. a\n2. b\n"],
    ["Text ![x](a.png) more\n", "Text ![y](a.png) more\n"],
    ["![photo](a.png)\n", "![1.00](a.png)\n"],
    ["$x$\n", "$y$\n"],
    ["a[^1]\n\n[^1]: n\n", "a\n"],
    ["A\n\n&nbsp;\n\nB\n", "A\n\nB\n"],
  ])("%j differs from %j", (a, b) => {
    expect(meaningOf(a)).not.toEqual(meaningOf(b));
  });
});

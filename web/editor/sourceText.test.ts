import { describe, expect, it } from "vitest";
import { areaText, editedDocument } from "./sourceText";
import { seeded } from "./large/testing/edits";

const BOM = "\uFEFF";

describe("areaText", () => {
  it.each([
    ["LF text as it is", "a\nb\n", "a\nb\n"],
    ["CR LF and a lone CR as LF", "a\r\nb\rc\r\n", "a\nb\nc\n"],
    ["without the byte-order mark", `${BOM}# T\r\n`, "# T\n"],
    ["a mark later in the text kept", `a${BOM}b`, `a${BOM}b`],
  ])("%s", (_name, document, shown) => {
    expect(areaText(document)).toBe(shown);
  });
});

describe("editedDocument", () => {
  // [name, document, the area's value after the edit, the document after it]
  it.each([
    ["typing in a CR LF text", "# T\r\n\r\nline\r\n", "# T\n\nline more\n", "# T\r\n\r\nline more\r\n"],
    ["a new line in a CR LF text", "a\r\nb\r\n", "a\nnew\nb\n", "a\r\nnew\r\nb\r\n"],
    ["joining two CR LF lines", "a\r\nb", "ab", "ab"],
    ["a blank line between blank lines", "a\r\n\r\nb", "a\n\n\nb", "a\r\n\r\n\r\nb"],
    ["a paste of LF lines into CR LF", "a\r\nz\r\n", "a\nx\ny\nz\n", "a\r\nx\r\ny\r\nz\r\n"],
    ["mixed ends outside the edit kept", "a\r\nb\nc\r\nd\n", "a\nb\nC\nd\n", "a\r\nb\nC\r\nd\n"],
    ["a lone CR outside the edit kept", "a\rb\r\nc", "a\nb\nc!", "a\rb\r\nc!"],
    ["a lone CR kept from meeting an LF", "a\rX\nb", "a\n\nb", "a\n\nb"],
    ["new lines in a CR-only text", "a\rb", "a\nb\nc", "a\rb\rc"],
    ["everything replaced", "a\r\nb\r\n", "x\ny", "x\r\ny"],
    ["everything deleted", "a\r\nb\r\n", "", ""],
    ["LF text as the area has it", "a\nb", "a\nb!\n", "a\nb!\n"],
    ["the mark kept through an edit", `${BOM}a\n`, "ab\n", `${BOM}ab\n`],
    ["the mark kept when all is deleted", `${BOM}a\r\nb\r\n`, "", BOM],
    ["the mark and CR LF together", `${BOM}a\r\nb\r\n`, "a\nb\nc\n", `${BOM}a\r\nb\r\nc\r\n`],
    ["no mark added", "a\r\n", "a\nb\n", "a\r\nb\r\n"],
  ])("%s", (_name, document, value, expected) => {
    expect(editedDocument(document, areaText(document), value)).toBe(expected);
  });

  it("changes only the edited stretch of random mixed texts, and shows what the area holds", () => {
    const random = seeded(17);
    const pick = <T,>(items: readonly T[]) => items[Math.floor(random() * items.length)];
    const pieces = ["a", "b", " ", "\r\n", "\n", "\r", "é", "\r\n\r\n"] as const;
    for (let round = 0; round < 400; round++) {
      let document = random() < 0.3 ? BOM : "";
      const length = Math.floor(random() * 30);
      for (let i = 0; i < length; i++) document += pick(pieces);
      const shown = areaText(document);
      const from = Math.floor(random() * (shown.length + 1));
      const to = from + Math.floor(random() * (shown.length - from + 1));
      const inserted = Array.from({ length: Math.floor(random() * 4) }, () => pick(["x", "\n", "y\n"])).join("");
      const value = shown.slice(0, from) + inserted + shown.slice(to);
      const result = editedDocument(document, shown, value);
      const context = JSON.stringify({ document, value, result });
      expect(areaText(result), context).toBe(value);
      expect(result.startsWith(BOM), context).toBe(document.startsWith(BOM));
      // Where the edit's place is plain (its ends differ from their neighbours), what lay wholly
      // before and after it keeps its bytes; lone CRs just before it may take the text's line end,
      // when an LF would follow it.
      if (!plainEdit(shown, value, from, to)) continue;
      const body = document.replace(/^\uFEFF/, "");
      const resultBody = result.replace(/^\uFEFF/, "");
      const before = prefixFor(body, from).replace(/\r+$/, "");
      const after = suffixFor(body, shown.length - to);
      expect(resultBody.startsWith(before), context).toBe(true);
      expect(resultBody.endsWith(after), context).toBe(true);
    }
  });
});

/** Whether `value` differs from `shown` in exactly the stretch from..to and no shorter one. */
function plainEdit(shown: string, value: string, from: number, to: number): boolean {
  let head = 0;
  while (head < shown.length && head < value.length && shown[head] === value[head]) head++;
  let tail = 0;
  while (tail < shown.length - head && tail < value.length - head && shown[shown.length - 1 - tail] === value[value.length - 1 - tail]) tail++;
  return head === from && tail === shown.length - to;
}

/** The start of `body` that the area shows as its first `count` characters. */
function prefixFor(body: string, count: number): string {
  let at = 0;
  for (let shown = 0; shown < count; shown++) at += body.startsWith("\r\n", at) ? 2 : 1;
  return body.slice(0, at);
}

/** The end of `body` that the area shows as its last `count` characters. */
function suffixFor(body: string, count: number): string {
  let at = body.length;
  for (let shown = 0; shown < count; shown++) at -= at >= 2 && body.slice(at - 2, at) === "\r\n" ? 2 : 1;
  return body.slice(at);
}

import { describe, expect, it } from "vitest";
import { needsBrowserPrint, printErrorText } from "./printErrors";
import { previewGeometry } from "./previewGeometry";

describe("previewGeometry", () => {
  it.each([
    ["a4", "portrait", 93, 132],
    ["a4", "landscape", 132, 93],
    ["letter", "portrait", 102, 132],
    ["default", "portrait", 102, 132],
    ["default", "landscape", 132, 102],
    ["legal", "portrait", 80, 132],
    ["legal", "landscape", 132, 80],
    ["tabloid", "portrait", 102, 132],
  ])("%s %s is %s x %s px", (paper, orientation, width, height) => {
    expect(previewGeometry(paper, orientation, 16)).toMatchObject({ width, height });
  });

  it("puts the margin across and down the sheet as a share of the paper", () => {
    const portrait = previewGeometry("a4", "portrait", 16);
    expect(portrait.insetX).toBeCloseTo((16 / 210) * 100, 10);
    expect(portrait.insetY).toBeCloseTo((16 / 297) * 100, 10);
    expect(portrait.insetX).toBeCloseTo(7.62, 2);
    expect(portrait.insetY).toBeCloseTo(5.39, 2);
    const landscape = previewGeometry("a4", "landscape", 16);
    expect(landscape.insetX).toBeCloseTo(portrait.insetY, 10);
    expect(landscape.insetY).toBeCloseTo(portrait.insetX, 10);
  });

  it("holds each inset at 28 percent", () => {
    expect(previewGeometry("legal", "landscape", 80)).toMatchObject({ insetX: (80 / 356) * 100, insetY: 28 });
  });
});

describe("printErrorText", () => {
  it.each<[unknown, string]>([
    ["That printer is not available.", "That printer is not available."],
    ["  Copies must be 1 to 99.  ", "  Copies must be 1 to 99.  "],
    ["", "The document could not be printed."],
    [" \n\t", "The document could not be printed."],
    [new Error("Print did not start."), "Print did not start."],
    [new Error(""), "The document could not be printed."],
    [{ message: "plain object" }, "plain object"],
    [null, "The document could not be printed."],
    [undefined, "The document could not be printed."],
    [42, "The document could not be printed."],
  ])("%j reads %j", (reason, text) => {
    expect(printErrorText(reason)).toBe(text);
  });
});

describe("needsBrowserPrint", () => {
  it.each([
    ["COMMAND PRINT_DOCUMENT NOT ALLOWED BY ACL", true],
    ["Command print_document not allowed by ACL", true],
    ["command print_document not found", true],
    ["The page dialog could not open.", true],
    ["That printer is not available.", false],
    ["Pages must be 1 to 4294967295.", false],
    ["", false],
  ])("%j gives %s", (text, expected) => {
    expect(needsBrowserPrint(text)).toBe(expected);
  });
});

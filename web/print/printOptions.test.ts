import { describe, expect, it } from "vitest";
import {
  buildPrintJob,
  clampCopies,
  clampScale,
  defaultPrintOptions,
  normalizePageRange,
  normalizePagesPerSide,
  normalizePaper,
  paperSizeMm,
  validatePageRange,
  type PrintOptions,
} from "./printOptions";

const SHAPE = "Enter pages like 1-3, 5.";
const LOW = "Page numbers start at 1.";
const ORDER = "A page range has to start at the lower page.";

describe("defaultPrintOptions", () => {
  it("gives a fresh record each time", () => {
    const a = defaultPrintOptions();
    const b = defaultPrintOptions();
    a.copies = 7;
    a.printer = "Office";
    expect(b).toEqual({
      printer: "",
      copies: 1,
      collate: true,
      orientation: "portrait",
      color: "color",
      sides: "one-sided",
      pages: "",
      paper: "default",
      scale: 100,
      pagesPerSide: 1,
    });
  });
});

describe("clamps", () => {
  it.each([
    [0, 1],
    [150, 99],
    [2.5, 3],
    [2.49, 2],
    [-4, 1],
    [Number.NaN, 1],
    [Number.POSITIVE_INFINITY, 1],
    ["7" as unknown as number, 1],
  ])("clampCopies(%s) is %s", (input, expected) => {
    expect(clampCopies(input)).toBe(expected);
  });

  it.each([
    [5, 10],
    [250, 200],
    [12.5, 13],
    [100, 100],
    [Number.NaN, 100],
    [undefined as unknown as number, 100],
  ])("clampScale(%s) is %s", (input, expected) => {
    expect(clampScale(input)).toBe(expected);
  });

  it.each([
    [3, 1],
    [16, 16],
    [6, 6],
    ["4", 1],
    [4.0000001, 1],
  ])("normalizePagesPerSide(%s) is %s", (input, expected) => {
    expect(normalizePagesPerSide(input)).toBe(expected);
  });

  it.each([
    ["a4", "a4"],
    ["letter", "letter"],
    ["legal", "legal"],
    ["A4", "default"],
    ["tabloid", "default"],
    ["", "default"],
  ])("normalizePaper(%s) is %s", (input, expected) => {
    expect(normalizePaper(input)).toBe(expected);
  });

  it.each([
    ["default", 216, 279],
    ["letter", 216, 279],
    ["a4", 210, 297],
    ["legal", 216, 356],
  ])("paperSizeMm(%s) is %s x %s", (paper, width, height) => {
    expect(paperSizeMm(paper)).toEqual({ width, height });
  });
});

describe("page ranges", () => {
  // text, strict, message, compact form when accepted
  const cases: [string, boolean, string | null, string?][] = [
    ["", false, null, ""],
    ["  All ", false, null, ""],
    ["", true, SHAPE],
    ["all", true, SHAPE],
    [" 1 - 3 , 5 ", true, null, "1-3,5"],
    ["4-4", true, null, "4"],
    ["007", true, null, "7"],
    ["0010-012", true, null, "10-12"],
    ["2,2,1-1", true, null, "2,2,1"],
    ["\t3\u00a0-\u00a09\n", true, null, "3-9"],
    ["99999999999999999999999", true, null, "99999999999999999999999"],
    ["5-", false, SHAPE],
    ["-5", false, SHAPE],
    ["+3", false, SHAPE],
    ["1-3-5", false, SHAPE],
    ["1,,2", false, SHAPE],
    ["1,2,", false, SHAPE],
    [",1", false, SHAPE],
    ["1 2", false, SHAPE],
    ["one", false, SHAPE],
    ["\u0661", false, SHAPE],
    ["0", false, LOW],
    ["000", false, LOW],
    ["3-0", false, LOW],
    ["3-1", false, ORDER],
    ["10-9", false, ORDER],
    ["100000000000000000002-100000000000000000001", false, ORDER],
    ["x, 0", false, SHAPE],
    ["0, x", false, LOW],
    ["3-1, 0", false, ORDER],
  ];

  it.each(cases)("validatePageRange(%j, strict %s) gives %j", (text, strict, message, compact) => {
    expect(validatePageRange(text, strict)).toBe(message);
    if (message === null && compact !== undefined) expect(normalizePageRange(text)).toBe(compact);
  });

  it("is not strict unless asked", () => {
    expect(validatePageRange("")).toBeNull();
  });

  it("leaves items of another shape as trimmed when compacting", () => {
    expect(normalizePageRange(" 1 - 2 , x y ,03")).toBe("1-2,x y,3");
  });
});

describe("buildPrintJob", () => {
  const job = (patch: Partial<PrintOptions>) => buildPrintJob({ ...defaultPrintOptions(), ...patch });

  it("turns the defaults into the host's record, keys in wire order", () => {
    const built = job({});
    expect(Object.keys(built)).toEqual([
      "printer",
      "copies",
      "collate",
      "orientation",
      "color",
      "sides",
      "pages",
      "paper",
      "scale",
      "pagesPerSide",
    ]);
    expect(built).toEqual({
      printer: "",
      copies: 1,
      collate: true,
      orientation: "portrait",
      color: "color",
      sides: "one-sided",
      pages: "",
      paper: "default",
      scale: 100,
      pagesPerSide: 1,
    });
  });

  it.each<[Partial<PrintOptions>, Partial<ReturnType<typeof buildPrintJob>>]>([
    [{ orientation: "LANDSCAPE" }, { orientation: "portrait" }],
    [{ orientation: "landscape" }, { orientation: "landscape" }],
    [{ paper: "A4" }, { paper: "default" }],
    [{ paper: "legal" }, { paper: "legal" }],
    [{ sides: "both" }, { sides: "one-sided" }],
    [{ sides: "short-edge" }, { sides: "short-edge" }],
    [{ color: "Grayscale" }, { color: "color" }],
    [{ color: "grayscale" }, { color: "grayscale" }],
    [{ printer: "  Office Laser \t" }, { printer: "Office Laser" }],
    [{ printer: ` ${"p".repeat(230)} ` }, { printer: "p".repeat(220) }],
    [{ copies: 150, scale: 12.5, pagesPerSide: 3 }, { copies: 99, scale: 13, pagesPerSide: 1 }],
    [{ collate: 0 as unknown as boolean }, { collate: false }],
    [{ collate: "yes" as unknown as boolean }, { collate: true }],
    [{ pages: " 1 - 3 , 5 " }, { pages: "1-3,5" }],
    [{ pages: "All" }, { pages: "" }],
    // A text the page refuses travels as typed, for the host to refuse with its own words.
    [{ pages: " 3-1 " }, { pages: "3-1" }],
    [{ pages: "x" }, { pages: "x" }],
  ])("%j gives %j", (patch, expected) => {
    expect(job(patch)).toMatchObject(expected);
  });
});

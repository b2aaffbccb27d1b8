// The patched Markdown writer writes the very text the library writes: over the corpus and a
// generated long document as the editor's kit writes them, over random trees of every construct
// filled with the characters the writer escapes, and for each unsafe pattern in its own construct.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import type { Crepe } from "@milkdown/crepe";
import { parserCtx, remarkCtx, schemaCtx } from "@milkdown/kit/core";
import { createTestKit } from "../web/editor/large/testing/testKit";
import { LinearSerializerState } from "../web/editor/large/serializerState";
import { seeded } from "../web/editor/large/testing/edits";
// @ts-expect-error plain JavaScript module shared with the benchmark
import { generateDocument } from "../bench/large-docs/generate.mjs";
import { applyKitPatches } from "./kitPatches";
import { WRITER_PACKAGE } from "./writerPatches";

// Loose types: the trees and states are the library's own, built by hand here.
type Tree = { type: string; [key: string]: unknown };
type ToMarkdown = (tree: Tree, options: object) => string;
type Pattern = { character: string; inConstruct?: string | string[]; [key: string]: unknown };
type Safe = (state: object, input: string, config: object) => string;

const lib = path.join(process.cwd(), "node_modules", WRITER_PACKAGE, "lib");
const suffix = `lumora-patched-test-${process.pid}.js`;
const written: string[] = [];

let original: { toMarkdown: ToMarkdown; safe: Safe };
let patched: { toMarkdown: ToMarkdown; safe: Safe };
let compilePattern: (pattern: Pattern) => RegExp;
let crepe: Crepe;
let options: { extensions: unknown[] };
// The trees the kit's writer hands to the library for each corpus document.
let corpusTrees: Tree[];

const load = async (file: string) => import(pathToFileURL(path.join(lib, file)).href);

beforeAll(async () => {
  // The patched module beside the original, with a copy of the library's entry that reads it.
  const safeFile = path.join(lib, "util/safe.js");
  const patchedSafe = `util/safe.${suffix}`;
  writeFileSync(path.join(lib, patchedSafe), applyKitPatches(safeFile, readFileSync(safeFile, "utf8"))!.code);
  const entry = readFileSync(path.join(lib, "index.js"), "utf8");
  expect(entry).toContain("from './util/safe.js'");
  writeFileSync(path.join(lib, `index.${suffix}`), entry.split("from './util/safe.js'").join(`from './${patchedSafe}'`));
  written.push(path.join(lib, patchedSafe), path.join(lib, `index.${suffix}`));
  original = { toMarkdown: (await load("index.js")).toMarkdown, safe: (await load("util/safe.js")).safe };
  patched = { toMarkdown: (await load(`index.${suffix}`)).toMarkdown, safe: (await load(patchedSafe)).safe };
  compilePattern = (await load("util/compile-pattern.js")).compilePattern;

  crepe = await createTestKit();
  crepe.editor.action((ctx) => {
    const remark = ctx.get(remarkCtx) as unknown as { data(key: string): unknown; stringify(tree: unknown): string };
    // As the kit's stringifier calls the library.
    options = { ...(remark.data("settings") as object), extensions: (remark.data("toMarkdownExtensions") as unknown[]) ?? [] };
    const trees: Tree[] = [];
    const write = LinearSerializerState.create(ctx.get(schemaCtx), {
      stringify: (tree) => {
        trees.push(tree as unknown as Tree);
        return remark.stringify(tree);
      },
    });
    const parse = ctx.get(parserCtx);
    const corpus = path.join(process.cwd(), "web/editor/__corpus__");
    const documents = readdirSync(corpus)
      .filter((f) => f.endsWith(".md"))
      .map((f) => readFileSync(path.join(corpus, f), "utf8"));
    for (const markdown of [...documents, generateDocument(60_000) as string]) write(parse(markdown));
    corpusTrees = trees;
  });
});

afterAll(() => {
  crepe?.destroy();
  for (const file of written) rmSync(file, { force: true });
});

// Every character some unsafe pattern names, line ends and the spaces around them, digits that
// may start an ordered list, letters that may start a reference or an autolink, and a few others.
const ALPHABET = [..."\t\n\r !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\u007f", ..."0123456789", ..."aAxW s", "é", "😀", "&amp;", "http://", "www.", "\\\n", "  \n"];

function randomText(random: () => number, length: number): string {
  let text = "";
  for (let i = 0; i < length; i++) text += pick(random, ALPHABET);
  return text;
}

// A random tree with every construct the writer has a handler for, its values random text.
function randomTree(random: () => number): Tree {
  const text = () => randomText(random, 1 + Math.floor(random() * 12));
  const phrasing = (depth: number): Tree[] =>
    Array.from({ length: 1 + Math.floor(random() * 4) }, () => {
      const kind = depth > 1 ? "text" : pick(random, ["text", "text", "emphasis", "strong", "delete", "inlineCode", "link", "autolink", "image", "inlineMath", "html", "break", "linkReference"]);
      switch (kind) {
        case "emphasis":
        case "strong":
        case "delete":
          return { type: kind, children: phrasing(depth + 1) };
        case "inlineCode":
        case "inlineMath":
        case "html":
          return { type: kind, value: text() };
        case "link":
          return { type: "link", url: text(), title: random() < 0.5 ? text() : null, children: phrasing(depth + 1) };
        case "autolink": {
          // A link whose text is its address is written in angle brackets, percent-encoded.
          const url = "http://" + text();
          return { type: "link", url, title: null, children: [{ type: "text", value: url }] };
        }
        case "image":
          return { type: "image", url: text(), title: random() < 0.5 ? text() : null, alt: text() };
        case "linkReference":
          return { type: "linkReference", identifier: "r", label: text(), referenceType: pick(random, ["full", "collapsed", "shortcut"]), children: phrasing(depth + 1) };
        case "break":
          return { type: "break" };
        default:
          return { type: "text", value: text() };
      }
    });
  const cell = () => ({ type: "tableCell", children: phrasing(1) });
  const block = (depth: number): Tree => {
    const kind = depth > 1 ? "paragraph" : pick(random, ["paragraph", "heading", "code", "math", "html", "list", "blockquote", "table", "definition", "thematicBreak"]);
    switch (kind) {
      case "heading":
        return { type: "heading", depth: 1 + Math.floor(random() * 6), children: phrasing(0) };
      case "code":
        return { type: "code", lang: random() < 0.7 ? text() : null, meta: random() < 0.5 ? text() : null, value: text() };
      case "math":
      case "html":
        return { type: kind, value: text() };
      case "list": {
        const ordered = random() < 0.5;
        return {
          type: "list",
          ordered,
          start: ordered ? Math.floor(random() * 12) : null,
          spread: random() < 0.3,
          children: Array.from({ length: 1 + Math.floor(random() * 3) }, () => ({
            type: "listItem",
            spread: false,
            checked: pick(random, [null, null, true, false]),
            children: [block(depth + 1)],
          })),
        };
      }
      case "blockquote":
        return { type: "blockquote", children: [block(depth + 1), block(depth + 1)] };
      case "table":
        return { type: "table", align: [pick(random, [null, "left", "center", "right"]), null], children: [{ type: "tableRow", children: [cell(), cell()] }, { type: "tableRow", children: [cell(), cell()] }] };
      case "definition":
        return { type: "definition", identifier: "r", label: text(), url: text(), title: random() < 0.5 ? text() : null };
      case "thematicBreak":
        return { type: "thematicBreak" };
      default:
        return { type: "paragraph", children: phrasing(0) };
    }
  };
  return { type: "root", children: Array.from({ length: 1 + Math.floor(random() * 5) }, () => block(0)) };
}

// The unsafe patterns the writer knows: its own and those of the kit's extensions, as the state
// that the library builds for a tree holds them.
function unsafePatterns(): Pattern[] {
  const patterns: Pattern[] = [];
  const root = (_node: unknown, _parent: unknown, state: { unsafe: Pattern[] }) => (patterns.push(...state.unsafe), "");
  original.toMarkdown({ type: "root", children: [] }, { ...options, extensions: [...options.extensions, { handlers: { root } }] });
  return patterns;
}

describe("the patched Markdown writer", () => {
  it("writes the corpus and a long generated document as the library does", () => {
    expect(corpusTrees.length).toBeGreaterThan(4);
    for (const tree of corpusTrees) expect(patched.toMarkdown(tree, options)).toBe(original.toMarkdown(tree, options));
  });

  it("writes random trees of every construct, filled with characters to escape, as the library does", () => {
    const random = seeded(21);
    for (let i = 0; i < 3000; i++) {
      const tree = randomTree(random);
      let expected: string;
      try {
        expected = original.toMarkdown(tree, options);
      } catch (error) {
        // A tree the library refuses is refused alike.
        expect(() => patched.toMarkdown(tree, options)).toThrow((error as Error).message);
        continue;
      }
      expect(patched.toMarkdown(tree, options), JSON.stringify(tree)).toBe(expected);
    }
  });

  it("escapes each unsafe pattern's character alike in the pattern's own construct, with every neighbour", () => {
    const patterns = unsafePatterns();
    expect(patterns.length).toBeGreaterThan(60);
    const random = seeded(7);
    const nodes = [undefined, { type: "text" }, { type: "emphasis" }, { type: "link" }];
    for (const pattern of patterns) {
      const inConstruct = pattern.inConstruct === undefined ? [] : ([] as string[]).concat(pattern.inConstruct);
      for (const stack of [["paragraph", "phrasing"], inConstruct, ["heading", "headingAtx", "phrasing"], ["tableCell", "phrasing"], ["autolink", "phrasing"]]) {
        for (let round = 0; round < 40; round++) {
          // The pattern's character where it matters most: at a line start, after digits, before a line end.
          const around = ["", "\n", "\n  ", "\n12", "\r", "\n\t0"][round % 6]!;
          const input = randomText(random, round % 7) + around + pattern.character + randomText(random, round % 3) + (round % 4 === 0 ? "\n" : "");
          const config = {
            before: random() < 0.5 ? pick(random, ["\n", " ", "a", "*", "_", "]", "!", "\\"]) : undefined,
            after: random() < 0.5 ? pick(random, ["\n", " ", "a", "*", "_", "(", "[", "\\", "\\*"]) : undefined,
            beforeNode: pick(random, nodes),
            afterNode: pick(random, nodes),
            encode: random() < 0.2 ? [pattern.character] : undefined,
          };
          const state = { stack, unsafe: patterns, compilePattern };
          expect(patched.safe(state, input, config), JSON.stringify({ stack, input, config })).toBe(original.safe(state, input, config));
        }
      }
    }
  });
});

function pick<T>(random: () => number, items: T[]): T {
  return items[Math.floor(random() * items.length)]!;
}

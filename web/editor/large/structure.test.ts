import { describe, expect, it } from "vitest";
import { editorViewCtx, parserCtx } from "@milkdown/kit/core";
import { Fragment, type Node, type Schema } from "@milkdown/kit/prose/model";
import { createKit } from "../kit";
import { loadingKey } from "./loader";
import { useStructurePasses } from "./structure";

// The kit with the program's structure passes, as the formatted view builds it.
async function created(defaultValue: string) {
  const root = document.createElement("div");
  document.body.append(root);
  const crepe = createKit({ root, defaultValue, documentPath: () => null });
  useStructurePasses(crepe.editor);
  await crepe.create();
  return { root, crepe };
}

function headingIds(doc: Node): string[] {
  const ids: string[] = [];
  doc.descendants((node) => {
    if (node.type.name === "heading") ids.push(String(node.attrs.id));
  });
  return ids;
}

describe("heading ids of the document an editor starts with", () => {
  it.each<[string, string, string[]]>([
    ["repeated and nested headings", "# Title\n\nText\n\n## Title\n\n> # Quoted\n\n- # In a list\n", ["title", "title-#2", "quoted", "in-a-list"]],
    ["no heading", "Just text\n", []],
  ])("are in place without a change of the view while it is built: %s", async (_name, text, expected) => {
    const { root, crepe } = await created(text);
    try {
      const view = crepe.editor.action((ctx) => ctx.get(editorViewCtx));
      expect(headingIds(view.state.doc)).toEqual(expected);
      // A change of the view while it is built builds with it the tool views that otherwise wait
      // for the first frame (tool bar, link tooltips, slash menu), which made up much of the
      // editor's creation.
      expect(document.querySelector(".milkdown-toolbar, .milkdown-link-preview, .milkdown-slash-menu")).toBeNull();
    } finally {
      await crepe.destroy();
      root.remove();
    }
  });
});

describe("list labels of a document arriving in pieces", () => {
  type Piece = string | ((schema: Schema) => Node[]);
  // A numbered list whose items carry the labels given, as no reading of a text gives them.
  const mislabelled =
    (...labels: string[]): Piece =>
    (schema) => [
      schema.nodes.ordered_list!.create(
        { order: 1 },
        labels.map((label) => schema.nodes.list_item!.create({ label, listType: "ordered" }, schema.nodes.paragraph!.create(null, schema.text(label)))),
      ),
    ];

  // Pieces put in as the loader puts them, outside the history, then an edit in the first block.
  async function arrive(pieces: Piece[]) {
    const { root, crepe } = await created("Intro text.\n");
    const view = crepe.editor.action((ctx) => ctx.get(editorViewCtx));
    for (const piece of pieces) {
      const nodes = typeof piece === "string" ? (crepe.editor.action((ctx) => ctx.get(parserCtx)(piece)) as Node).content : Fragment.from(piece(view.state.schema));
      const at = view.state.doc.content.size;
      view.dispatch(view.state.tr.insert(at, nodes).setMeta(loadingKey, at + nodes.size).setMeta("addToHistory", false));
    }
    view.dispatch(view.state.tr.insertText("x", 1));
    const labels: string[] = [];
    view.state.doc.descendants((node) => {
      if (node.type.name === "list_item" && node.attrs.listType === "ordered") labels.push(String(node.attrs.label));
    });
    await crepe.destroy();
    root.remove();
    return labels;
  }

  it.each<[string, Piece[], string[]]>([
    ["right pieces", ["7. a\n8. b\n", "# Next\n\n1. c\n"], ["7.", "8.", "1."]],
    ["a piece whose list needs its labels", [mislabelled("5.", "5.")], ["1.", "2."]],
    ["a right piece, then one that needs them", ["1. a\n2. b\n", mislabelled("3.", "9.", "4.")], ["1.", "2.", "1.", "2.", "3."]],
    ["one that needs them, then a right one", [mislabelled("2."), "# Next\n\n1. c\n"], ["1.", "1."]],
  ])("are put right at the first edit after %s", async (_name, pieces, expected) => {
    expect(await arrive(pieces)).toEqual(expected);
  });
});

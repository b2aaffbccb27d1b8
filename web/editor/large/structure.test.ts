import { describe, expect, it } from "vitest";
import { editorViewCtx } from "@milkdown/kit/core";
import type { Node } from "@milkdown/kit/prose/model";
import { createKit } from "../kit";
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

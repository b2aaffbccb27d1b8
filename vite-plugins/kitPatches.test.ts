import { describe, expect, it } from "vitest";
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { Schema } from "prosemirror-model";
import { Decoration, DecorationSet } from "prosemirror-view";
import { applyKitPatches, KIT_PACKAGE, KIT_PATCHES, type KitPatch } from "./kitPatches";

// Tests run from the repository's root.
const packageFile = (pkg: string, file: string) => path.join(process.cwd(), "node_modules", pkg, file);

describe("kit patches", () => {
  it.each(KIT_PATCHES.map((p) => [`${p.package}/${p.file}`, p] as const))("%s still fits the installed package", (_file, patch) => {
    const id = packageFile(patch.package, patch.file);
    const result = applyKitPatches(id, readFileSync(id, "utf8"))!;
    expect(result.applied).toContain(patch);
    expect(result.code).toContain(patch.replace);
    expect(result.code).not.toContain(patch.find);
  });

  it("leaves other modules alone and reports a file whose text has changed", () => {
    expect(applyKitPatches("/app/node_modules/other/style.css", KIT_PATCHES[0]!.find)).toBeNull();
    expect(applyKitPatches("/app/node_modules/other/dist/index.js", KIT_PATCHES[1]!.find)).toBeNull();
    const changed = applyKitPatches(packageFile(KIT_PACKAGE, "lib/theme/common/toolbar.css"), ".milkdown .milkdown-toolbar {}");
    expect(changed!.applied).toEqual([]);
  });

  it("gives each child of a block the same decorations with the editor's patch as without", async () => {
    const patch = KIT_PATCHES.find((p) => p.package === "prosemirror-view") as KitPatch;
    const id = packageFile(patch.package, patch.file);
    // The patched module beside the original, so that it finds the same dependencies.
    const patchedFile = path.join(path.dirname(id), "index.lumora-patched-test.js");
    writeFileSync(patchedFile, applyKitPatches(id, readFileSync(id, "utf8"))!.code);
    try {
      const patched = (await import(pathToFileURL(patchedFile).href)) as typeof import("prosemirror-view");
      const schema = new Schema({
        nodes: { doc: { content: "block+" }, paragraph: { group: "block", content: "text*" }, rule: { group: "block" }, text: {} },
      });
      const doc = schema.node("doc", null, [
        schema.node("paragraph", null, [schema.text("first block")]),
        schema.node("rule"),
        schema.node("paragraph", null, [schema.text("second block")]),
        schema.node("paragraph", null, [schema.text("third")]),
      ]);
      const starts: number[] = [];
      doc.forEach((_child, offset) => starts.push(offset));
      // Node decorations on every block, inline ones across blocks and inside one, a widget.
      const decorations = (lib: typeof import("prosemirror-view")) => [
        ...starts.map((from, i) => lib.Decoration.node(from, from + doc.child(i).nodeSize, { class: "shown" })),
        lib.Decoration.inline(3, 20, { class: "across" }),
        lib.Decoration.inline(starts[3]! + 2, starts[3]! + 4, { class: "inside" }),
        lib.Decoration.widget(starts[2]!, () => document.createElement("span")),
      ];
      const describe = (set: DecorationSet) =>
        starts.map((offset, i) => (set.forChild(offset, doc.child(i)) as DecorationSet).find().map((d: Decoration) => [d.from, d.to, (d as unknown as { type: { attrs?: object } }).type.attrs]));
      const original = DecorationSet.create(doc, decorations({ Decoration, DecorationSet } as typeof import("prosemirror-view")));
      const withPatch = patched.DecorationSet.create(doc, decorations(patched));
      expect(describe(withPatch as unknown as DecorationSet)).toEqual(describe(original));
      expect(describe(original).flat().length).toBeGreaterThan(0);
    } finally {
      rmSync(patchedFile, { force: true });
    }
  });
});

import { describe, expect, it } from "vitest";
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { Fragment, Node, Schema } from "prosemirror-model";

const positionOf = (fragment: { forEach(f: (child: unknown, offset: number, index: number) => void): void }, index: number) => {
  let found = -1;
  fragment.forEach((_child, offset, i) => {
    if (i === index) found = offset;
  });
  return found;
};
import { Decoration, DecorationSet, EditorView } from "prosemirror-view";
import { EditorState, Plugin, PluginKey, TextSelection, type Transaction } from "prosemirror-state";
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

  // A short document, and a long one whose children are found by position.
  it.each([1, 150])("gives each child of a block the same decorations with the editor's patch as without (%i x 4 blocks)", async (times) => {
    await withPatchedView(async (patched) => {
      const schema = new Schema({
        nodes: { doc: { content: "block+" }, paragraph: { group: "block", content: "text*" }, rule: { group: "block" }, text: {} },
      });
      const doc = schema.node(
        "doc",
        null,
        Array.from({ length: times }, () => [
          schema.node("paragraph", null, [schema.text("first block")]),
          schema.node("rule"),
          schema.node("paragraph", null, [schema.text("second block")]),
          schema.node("paragraph", null, [schema.text("third")]),
        ]).flat(),
      );
      const starts: number[] = [];
      doc.forEach((_child, offset) => starts.push(offset));
      // Node decorations on every block, inline ones across blocks and inside blocks, widgets
      // between blocks and inside one (few of them, or the patch is not used).
      const decorations = (lib: typeof import("prosemirror-view")) => [
        ...starts.filter((_from, i) => times === 1 || i % 97 === 5).map((from) => lib.Decoration.node(from, from + doc.nodeAt(from)!.nodeSize, { class: "shown" })),
        lib.Decoration.inline(3, 20, { class: "across" }),
        ...[3, starts.length - 1].map((i) => lib.Decoration.inline(starts[i]! + 2, starts[i]! + 4, { class: "inside" })),
        lib.Decoration.widget(starts[2]!, () => document.createElement("span")),
        lib.Decoration.widget(starts[starts.length - 2]! + 3, () => document.createElement("span")),
        lib.Decoration.widget(doc.content.size, () => document.createElement("span")),
      ];
      // A child's decorations may come as a group of sets.
      const found = (source: DecorationSet | { members: DecorationSet[] }): Decoration[] => ("members" in source ? source.members.flatMap(found) : source.find());
      const describe = (set: DecorationSet) =>
        starts.map((offset, i) =>
          found(set.forChild(offset, doc.child(i)) as DecorationSet)
            .map((d: Decoration) => [d.from, d.to, (d as unknown as { type: { attrs?: object } }).type.attrs])
            .sort((x, y) => (x[0] as number) - (y[0] as number) || (x[1] as number) - (y[1] as number)),
        );
      const original = DecorationSet.create(doc, decorations({ Decoration, DecorationSet } as typeof import("prosemirror-view")));
      const withPatch = patched.DecorationSet.create(doc, decorations(patched));
      expect(describe(withPatch as unknown as DecorationSet)).toEqual(describe(original));
      expect(describe(original).flat().length).toBeGreaterThan(0);
      const all = (set: DecorationSet) => set.find().map((d: Decoration) => [d.from, d.to]);
      expect(all(withPatch as unknown as DecorationSet)).toEqual(all(original));
    });
  });

  // On the unpatched model, and on the patched one, whose documents tell the view which blocks changed.
  it.each(["unpatched", "patched"])("draws a long document after each change as the unpatched view does (%s document model)", async (which) => {
    await (which === "patched" ? withPatchedViewAndModel : (body: (view: typeof import("prosemirror-view"), model: typeof import("prosemirror-model")) => Promise<void>) => withPatchedView((view) => body(view, { Schema } as typeof import("prosemirror-model"))))(async (patched, model) => {
      const schema = new model.Schema({
        nodes: { doc: { content: "block+" }, paragraph: { group: "block", content: "text*", toDOM: () => ["p", 0] }, text: {} },
      });
      const block = (i: number) => schema.node("paragraph", null, i % 7 === 0 ? [] : [schema.text(`block ${i}`)]);
      // What the decorations show: a window of blocks with a class (its first one marked apart),
      // a widget between two blocks, an inline mark inside one block.
      interface Shown {
        first: number;
        end: number;
        widget: number | null;
        fresh: number | null;
        inline: number | null;
        // A widget before the first block, as the kit's cursor keeps one.
        lead: boolean;
      }
      const key = new PluginKey<Shown>("shown");
      const starts = (doc: typeof initial) => {
        const list: number[] = [];
        doc.forEach((_c, offset) => list.push(offset));
        return list;
      };
      const decorate = (lib: typeof import("prosemirror-view")) =>
        new Plugin<Shown>({
          key,
          state: { init: () => ({ first: 10, end: 40, widget: null, fresh: null, inline: null, lead: true }), apply: (tr, v) => (tr.getMeta(key) as Shown | undefined) ?? v },
          props: {
            decorations(state) {
              const shown = key.getState(state)!;
              const { doc } = state;
              const at = starts(doc);
              const list = [];
              for (let i = shown.first; i < Math.min(shown.end, doc.childCount); i++) {
                list.push(lib.Decoration.node(at[i]!, at[i]! + doc.child(i).nodeSize, { class: i === shown.first ? "shown first" : "shown" }));
              }
              // A widget that stays the same while it stays where it is, and one drawn anew each time.
              const boundary = (i: number) => (i < at.length ? at[i]! : doc.content.size);
              if (shown.widget !== null && shown.widget <= at.length) {
                list.push(lib.Decoration.widget(boundary(shown.widget), () => document.createElement("hr"), { key: "w" }));
              }
              if (shown.fresh !== null && shown.fresh <= at.length) list.push(lib.Decoration.widget(boundary(shown.fresh), document.createElement("b")));
              if (shown.lead) list.push(lib.Decoration.widget(0, () => document.createElement("i"), { key: "lead" }));
              if (shown.inline !== null && shown.inline < at.length && doc.child(shown.inline).content.size > 2) {
                list.push(lib.Decoration.inline(at[shown.inline]! + 1, at[shown.inline]! + 3, { class: "mark" }));
              }
              return lib.DecorationSet.create(doc, list);
            },
          },
        });
      const initial = schema.node("doc", null, Array.from({ length: 400 }, (_, i) => block(i)));
      const views = ([["patched", patched], ["original", { EditorView, Decoration, DecorationSet }]] as const).map(([, lib]) => {
        const host = document.createElement("div");
        document.body.append(host);
        const view = new lib.EditorView(host, {
          state: EditorState.create({ doc: initial, plugins: [decorate(lib as typeof import("prosemirror-view"))] }),
        });
        return view as unknown as EditorView;
      });
      let seed = 7;
      // The high bits: the low ones of this generator repeat within a few draws.
      const random = (n: number) => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return Math.floor((seed / 2147483648) * n);
      };
      const steps: ((state: EditorState) => Transaction)[] = [
        // Typing into a block, inside or outside the window.
        (state) => {
          const at = starts(state.doc)[random(state.doc.childCount)]! + 1;
          const tr = state.tr.insertText("x", at);
          return tr.setSelection(TextSelection.create(tr.doc, at + 1));
        },
        (state) => state.tr.insert(starts(state.doc)[random(state.doc.childCount)]!, block(random(50))),
        (state) => {
          const i = random(state.doc.childCount);
          const at = starts(state.doc)[i]!;
          return state.tr.delete(at, at + state.doc.child(i).nodeSize);
        },
        (state) => {
          const first = random(state.doc.childCount);
          return state.tr.setMeta(key, { ...key.getState(state)!, first, end: first + 1 + random(40) });
        },
        (state) => state.tr.setMeta(key, { ...key.getState(state)!, widget: random(3) === 0 ? null : random(state.doc.childCount + 1) }),
        (state) => state.tr.setMeta(key, { ...key.getState(state)!, fresh: random(2) === 0 ? null : random(state.doc.childCount + 1) }),
        (state) => state.tr.setMeta(key, { ...key.getState(state)!, inline: random(state.doc.childCount) }),
        (state) => state.tr.setMeta(key, { ...key.getState(state)!, lead: random(4) !== 0 }),
        // A run of blocks replaced by equal ones: same content, other nodes.
        (state) => {
          const i = random(state.doc.childCount - 3);
          const at = starts(state.doc);
          return state.tr.replaceWith(at[i]!, at[i + 3]!, [0, 1, 2].map((k) => state.doc.child(i + k).copy(state.doc.child(i + k).content)));
        },
      ];
      for (let step = 0; step < 400; step++) {
        const make = steps[random(steps.length)]!;
        const tr = make(views[0]!.state);
        const again = views[1]!.state.tr;
        for (const s of tr.steps) again.step(s);
        if (tr.getMeta(key)) again.setMeta(key, tr.getMeta(key));
        views[0]!.dispatch(tr);
        views[1]!.dispatch(again);
        expect(views[0]!.dom.innerHTML, `step ${step}`).toBe(views[1]!.dom.innerHTML);
        // Positions and DOM places as the view finds them, at the blocks' edges and inside them.
        if (step % 4 === 0) {
          const draw = random(1 << 20);
          const [mine, theirs] = views.map((v) => positionsOf(v, draw));
          expect(mine, `step ${step}`).toEqual(theirs);
        }
      }
      for (const view of views) view.destroy();
    });
  }, 180_000);

  it("finds the child at each position of a long fragment as the unpatched model does", async () => {
    await withPatched<typeof import("prosemirror-model")>("prosemirror-model", async (patched) => {
      const spec = { nodes: { doc: { content: "block+" }, paragraph: { group: "block", content: "text*" }, rule: { group: "block" }, text: {} } };
      const build = (lib: typeof import("prosemirror-model")) => {
        const schema = new lib.Schema(spec);
        // Blocks of sizes 1 (a rule), 2 (an empty paragraph) and more.
        return schema.node("doc", null, Array.from({ length: 600 }, (_, i) => (i % 5 === 0 ? schema.node("rule") : schema.node("paragraph", null, i % 3 ? [schema.text("x".repeat(i % 11 + 1))] : []))));
      };
      const [mine, theirs] = [build(patched), build({ Schema } as typeof import("prosemirror-model"))];
      expect(mine.content.size).toBe(theirs.content.size);
      // Not in the published types.
      type Indexed = { findIndex(pos: number): { index: number; offset: number } };
      const [a, b] = [mine.content as unknown as Indexed, theirs.content as unknown as Indexed];
      for (let pos = 0; pos <= theirs.content.size; pos++) {
        expect({ ...a.findIndex(pos) }, `position ${pos}`).toEqual({ ...b.findIndex(pos) });
        expect(mine.resolve(pos).index(0)).toBe(theirs.resolve(pos).index(0));
      }
      expect(() => a.findIndex(mine.content.size + 1)).toThrow(RangeError);
      // The nodes between two positions: from every kind of place to every kind of place.
      const visited = (doc: typeof theirs, from: number, to: number) => {
        const seen: [number, number, string][] = [];
        doc.nodesBetween(from, to, (node, pos, _parent, index) => {
          seen.push([pos, index, node.type.name]);
        });
        return seen;
      };
      const size = theirs.content.size;
      const places = [0, 1, 2, 3, 5, 8, 100, 101, 102, Math.floor(size / 2), size - 3, size - 2, size - 1, size];
      for (const from of places) for (const to of places) if (to >= from) expect(visited(mine as unknown as typeof theirs, from, to), `${from}-${to}`).toEqual(visited(theirs, from, to));
    });
  });

  it("follows a long fragment through replaced children: positions as the unpatched model finds them, and which children changed", async () => {
    await withPatched<typeof import("prosemirror-model")>("prosemirror-model", async (patched) => {
      const schema = new patched.Schema({ nodes: { doc: { content: "block+" }, paragraph: { group: "block", content: "text*" }, rule: { group: "block" }, text: {} } });
      const block = (i: number) => (i % 5 === 0 ? schema.node("rule") : schema.node("paragraph", null, i % 3 ? [schema.text("x".repeat((i % 11) + 1))] : []));
      type Replaced = { first: number; last: number; from: number; to: number; toBefore: number } | null;
      const replaced = (patched.Fragment as unknown as { lumoraReplaced(a: unknown, b: unknown): Replaced }).lumoraReplaced;
      type Indexed = { findIndex(pos: number): { index: number; offset: number } };
      // The same children in an unpatched fragment, whose positions are found child by child.
      const plain = (fragment: import("prosemirror-model").Fragment) => {
        const children: import("prosemirror-model").Node[] = [];
        fragment.forEach((child) => children.push(Node.fromJSON(plainSchema, child.toJSON())));
        return Fragment.from(children) as unknown as Indexed & { size: number };
      };
      const plainSchema = new Schema({ nodes: { doc: { content: "block+" }, paragraph: { group: "block", content: "text*" }, rule: { group: "block" }, text: {} } });
      let seed = 11;
      const random = (n: number) => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return Math.floor((seed / 2147483648) * n);
      };
      const first = schema.node("doc", null, Array.from({ length: 400 }, (_, i) => block(i))).content;
      let fragment = first;
      const versions = [first];
      let knownChanges = 0;
      const equalities = [0, 0];
      for (let step = 0; step < 100; step++) {
        // Mostly single children replaced (a key press), now and then one taken out (no longer known).
        const index = random(fragment.childCount);
        // A child replaced by an equal one leaves the fragments equal, though not the same.
        const replacement = random(3) === 0 ? fragment.child(index).copy(fragment.child(index).content) : block(random(50));
        fragment = random(20) === 0 ? fragment.cut(0, fragment.size - fragment.lastChild!.nodeSize) : fragment.replaceChild(index, replacement);
        versions.push(fragment);
        // Every position of a version now and then, a few in each.
        const theirs = plain(fragment);
        const mine = fragment as unknown as Indexed;
        const positions = step % 10 === 0 ? Array.from({ length: fragment.size + 1 }, (_, p) => p) : Array.from({ length: 40 }, () => random(fragment.size + 1));
        for (const pos of positions) expect({ ...mine.findIndex(pos) }, `step ${step}, position ${pos}`).toEqual({ ...theirs.findIndex(pos) });
        // What changed since an earlier version, when it is known, is what an identity comparison finds.
        const earlier = versions[Math.max(0, versions.length - 1 - random(8))]!;
        const found = replaced(earlier, fragment);
        // Equal, either way round, as the unpatched model compares the same children.
        const equal = (plain(earlier) as unknown as Fragment).eq(plain(fragment) as unknown as Fragment);
        expect([earlier.eq(fragment), fragment.eq(earlier)], `step ${step}`).toEqual([equal, equal]);
        equalities[equal ? 1 : 0]++;
        if (earlier.childCount !== fragment.childCount) {
          expect(found).toBeNull();
          continue;
        }
        if (found === null) continue;
        const changed: number[] = [];
        fragment.forEach((child, _offset, i) => child !== earlier.child(i) && changed.push(i));
        if (changed.length === 0) {
          expect(found.last).toBeLessThan(0);
          continue;
        }
        expect(found.first).toBeLessThanOrEqual(changed[0]!);
        expect(found.last).toBeGreaterThanOrEqual(changed[changed.length - 1]!);
        knownChanges++;
        const startOf = (f: typeof fragment, i: number) => (i < f.childCount ? positionOf(f, i) : f.size);
        expect([found.from, found.to, found.toBefore]).toEqual([startOf(fragment, found.first), startOf(fragment, found.last + 1), startOf(earlier, found.last + 1)]);
      }
      expect(knownChanges).toBeGreaterThan(50);
      expect(Math.min(...equalities)).toBeGreaterThan(5);
    });
  });
});

describe("the table plugin's patch", () => {
  it("puts the tables of a long document right after each change as the unpatched plugin does", async () => {
    await withPatched<typeof import("prosemirror-model")>("prosemirror-model", async (model, modelFile) => {
      // The patched plugin on the patched model, whose documents know which blocks a change replaced.
      const tablesId = packageFile("prosemirror-tables", "dist/index.js");
      const tablesFile = path.join(path.dirname(tablesId), `index.lumora-patched-test-${process.pid}.js`);
      const code = applyKitPatches(tablesId, readFileSync(tablesId, "utf8"))!.code
        .split('from "prosemirror-model"')
        .join(`from ${JSON.stringify(pathToFileURL(modelFile).href)}`)
        // Beside the original, under a selection name of its own.
        .replace('Selection.jsonID("cell", CellSelection)', 'Selection.jsonID("lumora-test-cell", CellSelection)');
      writeFileSync(tablesFile, code);
      try {
        const patched = (await import(pathToFileURL(tablesFile).href)) as typeof import("prosemirror-tables");
        const original = await import("prosemirror-tables");
        const schema = new model.Schema({
          nodes: {
            doc: { content: "block+" },
            paragraph: { group: "block", content: "text*" },
            text: {},
            ...patched.tableNodes({ tableGroup: "block", cellContent: "paragraph+", cellAttributes: {} }),
          },
        });
        const p = (text: string) => schema.node("paragraph", null, text ? [schema.text(text)] : []);
        const table = () => schema.node("table", null, [0, 1].map(() => schema.node("table_row", null, [0, 1].map(() => schema.node("table_cell", null, [p("c")])))));
        const doc = schema.node("doc", null, Array.from({ length: 400 }, (_, i) => (i % 50 === 7 ? table() : p(`block ${i}`))));
        let state = EditorState.create({ doc: doc as never });
        let seed = 5;
        const random = (n: number) => {
          seed = (seed * 1103515245 + 12345) % 2147483648;
          return Math.floor((seed / 2147483648) * n);
        };
        let fixes = 0;
        for (let step = 0; step < 150; step++) {
          const tables: number[] = [];
          const blocks: number[] = [];
          state.doc.forEach((block, offset) => (block.type.name === "table" ? tables : blocks).push(offset));
          const tr = state.tr;
          if (random(3) === 0 && tables.length > 0) {
            // A cell taken out of a table: its rows no longer match.
            const at = tables[random(tables.length)]!;
            const row = state.doc.nodeAt(at)!.child(0);
            if (row.childCount > 1) tr.delete(at + 2, at + 2 + row.child(0).nodeSize);
          } else {
            tr.insertText("x", blocks[random(blocks.length)]! + 1);
          }
          const next = state.apply(tr);
          const mine = patched.fixTables(next, state);
          const theirs = original.fixTables(next, state);
          expect(mine?.doc.toJSON() ?? null, `step ${step}`).toEqual(theirs?.doc.toJSON() ?? null);
          if (theirs) fixes++;
          state = mine ? next.apply(mine) : next;
        }
        expect(fixes).toBeGreaterThan(10);
      } finally {
        rmSync(tablesFile, { force: true });
      }
    });
  });
});

// What a view finds at some positions of its document (the same for both views, from one draw of
// `seed`): the DOM place of a position from both sides, the DOM range of a stretch, and
// the position before a block's view.
function positionsOf(view: EditorView, seed: number) {
  let state = seed;
  const next = (n: number) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return Math.floor((state / 2147483648) * n);
  };
  type Desc = { children: { posBefore: number }[]; domFromPos(pos: number, side: number): { node: globalThis.Node; offset: number }; parseRange(from: number, to: number): { from: number; to: number; fromOffset: number; toOffset: number } };
  const top = (view as unknown as { docView: Desc }).docView;
  const path = (node: globalThis.Node) => {
    const indices: number[] = [];
    for (let at: globalThis.Node = node; at !== view.dom && at.parentNode; at = at.parentNode) indices.unshift([...at.parentNode.childNodes].indexOf(at as ChildNode));
    return indices.join("/");
  };
  const { doc } = view.state;
  const size = doc.content.size;
  const starts: number[] = [];
  doc.forEach((_child, offset) => starts.push(offset));
  const positions = [0, size, ...Array.from({ length: 12 }, () => starts[next(starts.length)]!), ...Array.from({ length: 12 }, () => next(size + 1))];
  const out: unknown[] = [];
  for (const pos of positions) {
    for (const side of [-1, 1]) {
      const place = top.domFromPos(pos, side);
      out.push([pos, side, path(place.node), place.offset]);
    }
    const to = Math.min(size, pos + next(40));
    const range = top.parseRange(pos, to);
    out.push([pos, to, range.from, range.to, range.fromOffset, range.toOffset]);
  }
  for (let k = 0; k < 8; k++) {
    const index = next(top.children.length);
    out.push(["before", index, top.children[index]!.posBefore]);
  }
  return out;
}

/** Runs `body` with the view library as the editor's build patches it. */
function withPatchedView(body: (patched: typeof import("prosemirror-view")) => Promise<void>): Promise<void> {
  return withPatched("prosemirror-view", body);
}

/**
 * Runs `body` with the view and the document model as the build patches them, the view on that
 * model (whose documents remember which blocks a change replaced).
 */
async function withPatchedViewAndModel(body: (view: typeof import("prosemirror-view"), model: typeof import("prosemirror-model")) => Promise<void>): Promise<void> {
  await withPatched<typeof import("prosemirror-model")>("prosemirror-model", async (model, modelFile) => {
    const viewId = packageFile("prosemirror-view", "dist/index.js");
    const viewFile = path.join(path.dirname(viewId), `index.lumora-patched-model-test-${process.pid}.js`);
    const code = applyKitPatches(viewId, readFileSync(viewId, "utf8"))!.code.split("from 'prosemirror-model'").join(`from ${JSON.stringify(pathToFileURL(modelFile).href)}`);
    writeFileSync(viewFile, code);
    try {
      await body((await import(pathToFileURL(viewFile).href)) as typeof import("prosemirror-view"), model);
    } finally {
      rmSync(viewFile, { force: true });
    }
  });
}

/** Runs `body` with the module of `pkg` as the editor's build patches it. */
async function withPatched<T>(pkg: string, body: (patched: T, file: string) => Promise<void>): Promise<void> {
  const patch = KIT_PATCHES.find((p) => p.package === pkg) as KitPatch;
  const id = packageFile(patch.package, patch.file);
  // The patched module beside the original, so that it finds the same dependencies.
  const patchedFile = path.join(path.dirname(id), `index.lumora-patched-test-${process.pid}.js`);
  writeFileSync(patchedFile, applyKitPatches(id, readFileSync(id, "utf8"))!.code);
  try {
    await body((await import(pathToFileURL(patchedFile).href)) as T, patchedFile);
  } finally {
    rmSync(patchedFile, { force: true });
  }
}

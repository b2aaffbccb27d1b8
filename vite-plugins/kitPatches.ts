// Small build-time patches of the editor kit's files, each pinned to the locked version of its
// package: a patch whose text is not found fails the build rather than silently not applying.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";
import { patchPiece, patchText, type KitPatch } from "./kitPatch.ts";
import { WRITER_PATCHES, WRITER_VERSIONS } from "./writerPatches.ts";

export type { KitPatch };

export const KIT_PACKAGE = "@milkdown/crepe";
/** The versions the patches were made for. */
export const KIT_VERSIONS: Record<string, string> = {
  [KIT_PACKAGE]: "7.22.1",
  "@milkdown/components": "7.22.1",
  "@milkdown/plugin-block": "7.22.1",
  "prosemirror-view": "1.44.2",
  "prosemirror-model": "1.25.11",
  "prosemirror-tables": "1.8.5",
  ...WRITER_VERSIONS,
};

export const KIT_PATCHES: KitPatch[] = [
  // The code blocks' editor (CodeMirror) and the kit's code-block view are fetched on demand
  // (web/editor/codeBlocks.ts, which the build puts in place of the kit's code-block component).
  // The kit's imports of them go, and so do the pieces of its configuration built from them: the
  // view adds the key bindings, set-up, languages and colours once fetched.
  {
    package: KIT_PACKAGE,
    file: "lib/esm/index.js",
    find: "import { languages } from '@codemirror/language-data';\nimport { oneDark } from '@codemirror/theme-one-dark';\n",
    replace: "",
    reason: "the code blocks' languages and dark colours were read at every start",
  },
  {
    package: KIT_PACKAGE,
    file: "lib/esm/index.js",
    find:
      "import { defaultKeymap, indentWithTab } from '@codemirror/commands';\n" +
      "import { keymap } from '@codemirror/view';\n" +
      "import { codeBlockConfig, codeBlockComponent } from '@milkdown/kit/component/code-block';\n" +
      "import { basicSetup } from 'codemirror';\n",
    replace: "import { codeBlockConfig, codeBlockComponent } from '@milkdown/kit/component/code-block';\n",
    reason: "the code blocks' editor was read at every start",
  },
  {
    package: KIT_PACKAGE,
    file: "lib/esm/index.js",
    find: "    theme: oneDark,\n    languages,\n    expandIcon: chevronDownIcon,\n",
    replace: "    expandIcon: chevronDownIcon,\n",
    reason: "the same",
  },
  {
    package: KIT_PACKAGE,
    file: "lib/esm/index.js",
    find: "    const extensions = [\n      keymap.of(defaultKeymap.concat(indentWithTab)),\n      basicSetup\n    ];\n",
    replace: "    const extensions = [];\n",
    reason: "the same",
  },
  {
    package: KIT_PACKAGE,
    file: "lib/theme/common/toolbar.css",
    find:
      ".milkdown:has(.milkdown-link-preview[data-show='true']) .milkdown-toolbar,\n" +
      "  .milkdown:has(.milkdown-link-edit[data-show='true']) .milkdown-toolbar {",
    // The link tooltips come before the tool bar among the editor's children.
    replace:
      ".milkdown > .milkdown-link-preview[data-show='true'] ~ .milkdown-toolbar,\n" +
      "  .milkdown > .milkdown-link-edit[data-show='true'] ~ .milkdown-toolbar {",
    reason: "a :has() over the whole editor re-matched every element of the document on each inserted node",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find:
      "        for (let i = 0; i < this.local.length; i++) {\n" +
      "            let dec = this.local[i];\n" +
      "            if (dec.from < end && dec.to > start && (dec.type instanceof InlineType)) {",
    // A set never changes, so its inline decorations are picked out once.
    replace:
      "        let inlineLocal = this.inlineLocal || (this.inlineLocal = this.local.filter(d => d.type instanceof InlineType));\n" +
      "        for (let i = 0; i < inlineLocal.length; i++) {\n" +
      "            let dec = inlineLocal[i];\n" +
      "            if (dec.from < end && dec.to > start) {",
    reason: "each child's decorations looked through every node decoration of its parent: per key, blocks times decorated blocks",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find: "        let desc = descs[i], childDOM = desc.dom;\n        if (childDOM.parentNode == parentDOM) {",
    // The view already maps positions past children whose element is not among its own.
    replace: "        let desc = descs[i], childDOM = desc.dom;\n        if (childDOM.lumoraOffPage)\n            continue;\n        if (childDOM.parentNode == parentDOM) {",
    reason: "WebKit walks every node of the editor it does not display on each change: stand-ins of blocks far from the screen stay out of the page",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find: "    updateInner(node, outerDeco, innerDeco, view, pos) {\n        this.updateOuterDeco(outerDeco);\n        this.node = node;",
    // Found before the node is replaced: the runs of children at both ends that stay as they were.
    replace:
      "    updateInner(node, outerDeco, innerDeco, view, pos) {\n        this.updateOuterDeco(outerDeco);\n" +
      "        this.lumoraKept = lumoraKeptChildren(this, node, innerDeco, view);\n        this.node = node;",
    reason: "a change in a document of many top-level blocks went through every block's view: per key, time in proportion to the document",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find:
      "        let updater = new ViewTreeUpdater(this, localComposition && localComposition.node, view);\n" +
      "        let addBuffers = this.node.inlineContent, atBufferPos = addBuffers && this.node.isBlock;\n" +
      "        iterDeco(this.node, this.innerDeco, (widget, i, insideNode) => {",
    replace:
      "        let updater = new ViewTreeUpdater(this, localComposition && localComposition.node, view);\n" +
      "        let kept = this.lumoraKept;\n        this.lumoraKept = null;\n        this.lumoraUpdating = true;\n" +
      "        let addBuffers = this.node.inlineContent, atBufferPos = addBuffers && this.node.isBlock;\n" +
      "        iterDeco(this.node, this.innerDeco, (widget, i, insideNode) => {",
    reason: "the same: the kept children are passed over with their views as they are",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find:
      "        }, (child, outerDeco, innerDeco, i) => {\n" +
      "            // Make sure the wrapping mark descs match the node's marks.\n",
    replace: patchPiece("view-long-blocks.js", "update-child"),
    reason: "the same",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find:
      "            off += child.nodeSize;\n            if (addBuffers)\n                atBufferPos = child.isAtom && !child.isText;\n        });\n",
    replace:
      "            off += child.nodeSize;\n            if (addBuffers)\n                atBufferPos = child.isAtom && !child.isText;\n        }, kept);\n",
    reason: "the same",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find: "        this.changed = false;\n        this.top = top;\n        this.preMatch = preMatch(top.node.content, top);\n    }",
    replace: "        this.changed = false;\n        this.top = top;\n        this.preMatch = top.lumoraKept ? lumoraRunMatch(top, top.lumoraKept) : preMatch(top.node.content, top);\n    }",
    reason: "the same: the views matched from the end are the kept runs' first ones",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find:
      "function iterDeco(parent, deco, onWidget, onNode) {\n    let locals = deco.locals(parent), offset = 0;\n" +
      "    // Simple, cheap variant for when there are no local decorations\n    if (locals.length == 0) {\n" +
      "        for (let i = 0; i < parent.childCount; i++) {\n            let child = parent.child(i);\n" +
      "            onNode(child, locals, deco.forChild(offset, child), i);\n",
    replace: patchText("view-kept-children.js") + patchPiece("view-long-blocks.js", "iter-deco"),
    reason: "the same: the kept children's decorations are not looked up",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find:
      "        let child, index;\n        if (restNode) {\n            index = -1;\n            child = restNode;\n            restNode = null;\n        }\n" +
      "        else if (parentIndex < parent.childCount) {\n",
    // After a kept run the walk goes on where it would be at the child after it, with the
    // decorations that reach past the run.
    replace: patchPiece("view-long-blocks.js", "iter-deco-rest"),
    reason: "the same",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find:
      "function buildTree(spans, node, offset, options) {\n    let children = [], hasNulls = false;\n" +
      "    node.forEach((childNode, localStart) => {\n",
    // Only the children that hold a decoration's start can hold the decoration.
    replace:
      patchText("view-children-with-spans.js") +
      "function buildTree(spans, node, offset, options) {\n    let children = [], hasNulls = false;\n" +
      "    (node.childCount > 256 && spans.length < node.childCount >> 3 ? lumoraChildrenWithSpans(spans, node, offset) : node).forEach((childNode, localStart) => {\n",
    reason: "each set of decorations made for a document (a plugin's, on every key) went through every top-level block",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find: "            let { parent } = cur;\n            if (!parent || (parent.damage & 1 /* Damage.Child */))\n",
    // Which children of a long block a change in the page damaged, for the update to pass over the rest.
    replace:
      "            let { parent } = cur;\n" +
      "            if (parent && parent.children.length >= 256)\n" +
      "                (parent.lumoraDamaged || (parent.lumoraDamaged = new Set)).add(cur);\n" +
      "            if (!parent || (parent.damage & 1 /* Damage.Child */))\n",
    reason: "a change in a document of many top-level blocks compared every block's view with the document",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find: "    posBeforeChild(child) {\n        for (let i = 0, pos = this.posAtStart;; i++) {\n",
    // The child's place among the views (a search the engine does natively), then its position.
    replace: patchPiece("view-long-blocks.js", "pos-before-child"),
    reason: "the position of a block's view summed the sizes of every block before it, several times per key",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find: "        // First find the position in the child array\n        let i = 0, offset = 0;\n        for (let curPos = 0; i < this.children.length; i++) {\n",
    replace: patchPiece("view-long-blocks.js", "dom-from-pos"),
    reason: "the same",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find: "        let fromOffset = -1, toOffset = -1;\n        for (let offset = base, i = 0;; i++) {\n",
    // The loop takes the child that ends at from, which is the one before a child starting there.
    replace: patchPiece("view-long-blocks.js", "parse-range"),
    reason: "the same",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find: "        updater.destroyRest();\n        // Sync the DOM if anything changed\n",
    replace: "        updater.destroyRest();\n        this.lumoraUpdating = false;\n        // Sync the DOM if anything changed\n",
    reason: "the same: positions are not taken from the node while its children's views are being updated",
  },
  {
    package: "prosemirror-model",
    file: "dist/index.js",
    find:
      "            throw new RangeError(`Position ${pos} outside of fragment (${this})`);\n" +
      "        for (let i = 0, curPos = 0;; i++) {",
    replace:
      "            throw new RangeError(`Position ${pos} outside of fragment (${this})`);\n" +
      "        if (this.content.length > 256 && this.size < 0x7fffffff)\n            return lumoraFindIndex(this, pos);\n" +
      "        for (let i = 0, curPos = 0;; i++) {",
    reason: "each position resolved in a long document walked every top-level block before it, many times per key",
  },
  {
    package: "prosemirror-model",
    file: "dist/index.js",
    find: "const found = { index: 0, offset: 0 };\nfunction retIndex(index, offset) {",
    replace:
      "const found = { index: 0, offset: 0 };\n" +
      patchText("model-child-starts.js") +
      "function retIndex(index, offset) {",
    reason: "the same",
  },
  {
    package: "prosemirror-model",
    file: "dist/index.js",
    find: "        copy[index] = node;\n        return new Fragment(copy, size);\n",
    replace: patchPiece("model-long-fragments.js", "replace-child"),
    reason: "a key press in a long document compared its lists of top-level blocks whole, several times, to find the one block it changed",
  },
  {
    package: "prosemirror-model",
    file: "dist/index.js",
    find: "    nodesBetween(from, to, f, nodeStart = 0, parent) {\n        for (let i = 0, pos = 0; pos < to; i++) {\n",
    // The children that end at or before from are passed over anyway.
    replace: patchPiece("model-long-fragments.js", "nodes-between"),
    reason: "a look at the blocks a key press changed walked every top-level block before them, in several plugins per key",
  },
  {
    package: "prosemirror-model",
    file: "dist/index.js",
    find:
      "    eq(other) {\n        if (this.content.length != other.content.length)\n            return false;\n" +
      "        for (let i = 0; i < this.content.length; i++)\n",
    // Children outside the replaced ones are the very same nodes on both sides.
    replace: patchPiece("model-long-fragments.js", "eq"),
    reason: "the kit's tool bars compared the whole document with the one before on every key, block by block up to the one typed in",
  },
  {
    package: "prosemirror-tables",
    file: "dist/index.js",
    find: "function changedDescendants(old, cur, offset, f) {\n\tconst oldSize = old.childCount, curSize = cur.childCount;\n\touter: for (let i = 0, j = 0; i < curSize; i++) {\n",
    // The document model knows which top-level blocks a key press replaced (a patch of its own).
    replace: patchPiece("tables-changed-blocks.js", "changed-descendants"),
    reason: "the table plugin compared the whole list of top-level blocks after every transaction",
  },
  {
    package: "@milkdown/components",
    file: "lib/list-item-block/index.js",
    find:
      "        const { anchor, head } = view.state.selection;\n" +
      "        div.appendChild(contentDOM);\n" +
      "        raf = requestAnimationFrame(() => {\n" +
      "          raf = 0;\n" +
      "          if (view.isDestroyed) return;\n" +
      "          const { state } = view;\n",
    // The frame puts back a selection that moving the item's content may have disturbed. After
    // an edit, a click or a key the captured positions are stale and the user's caret stays (an
    // event in the mount's own millisecond counts as the one that made the item).
    replace: patchPiece("list-item-caret.js", "mount"),
    reason: "a list item's first frame put the caret back where it was at the item's making, undoing a click or key made meanwhile",
  },
  {
    package: "@milkdown/plugin-block",
    file: "lib/index.js",
    find: "\t\t\tthis.#notify = notify;\n\t\t};\n",
    // The block handle's view is built after the editor's first frame and binds a frame later:
    // a pointer that came onto a block before then shows the handle now, without moving again.
    replace: patchPiece("block-handle-early-move.js", "bind"),
    reason: "pointer motion over the editor before the block handle was bound was dropped: the handle showed only after the pointer moved again",
  },
  {
    package: "@milkdown/plugin-block",
    file: "lib/index.js",
    find: "\t\t\tif (view.composing || !view.editable) return false;\n\t\t\tthis.#mousemoveCallback(view, event);\n",
    replace: patchPiece("block-handle-early-move.js", "mousemove"),
    reason: "the same: the last move before the handle is bound is kept for it",
  },
  {
    package: "@milkdown/plugin-block",
    file: "lib/index.js",
    find: "\t\tthis.keydownCallback = (view) => {\n\t\t\tthis.#hide();\n\t\t\tthis.#dragging = false;\n",
    // A key hides a shown handle; one pressed before the handle is bound drops the kept move alike.
    replace: patchPiece("block-handle-early-move.js", "keydown"),
    reason: "the same: typing before the handle is bound leaves it hidden, as typing hides it later",
  },
  ...WRITER_PATCHES,
];

function installedVersion(pkg: string): string {
  const manifest = fileURLToPath(new URL(`../node_modules/${pkg}/package.json`, import.meta.url));
  return (JSON.parse(readFileSync(manifest, "utf8")) as { version: string }).version;
}

const THEME_DIR = `/${KIT_PACKAGE}/lib/theme/`;

/** The patches that apply to the module `id`, or an empty list. */
function patchesFor(id: string): KitPatch[] {
  const path = id.split("?")[0]!.replace(/\\/g, "/");
  // The bundler inlines a theme sheet's imports, so a patch may arrive inside the sheet that
  // imports its file.
  if (path.includes(THEME_DIR) && path.endsWith(".css")) return KIT_PATCHES.filter((p) => p.package === KIT_PACKAGE && p.file.endsWith(".css"));
  return KIT_PATCHES.filter((p) => path.endsWith(`/node_modules/${p.package}/${p.file}`));
}

/**
 * Applies the patches whose text `code` holds, when `id` is a patched file (or a style sheet of
 * the kit's theme). Returns the patched text and the patches applied, or null for any other module.
 */
export function applyKitPatches(id: string, code: string): { code: string; applied: KitPatch[] } | null {
  const patches = patchesFor(id);
  if (patches.length === 0) return null;
  let out = code;
  const applied: KitPatch[] = [];
  for (const patch of patches) {
    if (!out.includes(patch.find)) continue;
    out = out.split(patch.find).join(patch.replace);
    applied.push(patch);
  }
  return { code: out, applied };
}

export function kitPatches(): Plugin {
  const seen = new Set<KitPatch>();
  const applied = new Set<KitPatch>();
  return {
    name: "lumora-kit-patches",
    buildStart() {
      for (const [pkg, version] of Object.entries(KIT_VERSIONS)) {
        const installed = installedVersion(pkg);
        if (installed !== version) this.error(`The kit patches were made for ${pkg} ${version}, not ${installed}.`);
      }
    },
    // Runs after the style sheet plugin has inlined the theme's imports.
    transform(code, id) {
      const result = applyKitPatches(id, code);
      if (result === null) return null;
      for (const patch of patchesFor(id)) seen.add(patch);
      for (const patch of result.applied) applied.add(patch);
      return result.applied.length > 0 ? { code: result.code, map: null } : null;
    },
    buildEnd(error) {
      if (error) return;
      // A theme sheet may be read in pieces: a patch counts as missing only if no piece took it.
      const missing = [...seen].filter((p) => !applied.has(p));
      if (missing.length > 0) this.error(`Kit patches that no longer fit: ${missing.map((p) => `${p.package}/${p.file}`).join(", ")}.`);
    },
  };
}

// Small build-time patches of the editor kit's files, each pinned to the locked version of its
// package: a patch whose text is not found fails the build rather than silently not applying.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";

export interface KitPatch {
  /** The patched package. */
  package: string;
  /** Path of the patched file inside the package, with forward slashes. */
  file: string;
  find: string;
  replace: string;
  /** Why the patch exists, in one line. */
  reason: string;
}

export const KIT_PACKAGE = "@milkdown/crepe";
/** The versions the patches were made for. */
export const KIT_VERSIONS: Record<string, string> = {
  [KIT_PACKAGE]: "7.22.1",
  "prosemirror-view": "1.44.2",
  "prosemirror-model": "1.25.11",
};

// Helpers of the view patches below, put in before the view's own `iterDeco`.
const LUMORA_KEPT_CHILDREN = String.raw`// Which children of a block with many children (a long document's top level) an update can
// pass over: the runs at both ends whose node is the very same and whose decorations, inside and
// on it, are equal to the ones its view shows. Null when the update must look at every child.
function lumoraKeptChildren(desc, node, innerDeco, view) {
    let old = desc.node, children = desc.children;
    // A damaged descendant marks its ancestors (and ends the runs below); other damage is the block's own.
    if (node.inlineContent || node.childCount < 256 || (desc.damage & ~1) || view.composing)
        return null;
    let count = node.childCount, oldCount = old.childCount, limit = Math.min(count, oldCount);
    let same = (a, b, d) => d && a == b && d.node == a && !d.damage && d.parent == desc;
    // Widgets' views among the kept children stay where they are when their decorations do.
    let head = 0;
    for (let k = 0; k < children.length; k++) {
        if (children[k].widget)
            continue;
        if (head < limit && same(node.child(head), old.child(head), children[k]))
            head++;
        else
            break;
    }
    let tail = 0;
    for (let k = children.length - 1; k >= 0 && tail < limit - head; k--) {
        if (children[k].widget)
            continue;
        if (same(node.child(count - 1 - tail), old.child(oldCount - 1 - tail), children[k]))
            tail++;
        else
            break;
    }
    if (head + tail < 64)
        return null;
    let oldDecos = lumoraDecorations(desc.innerDeco), newDecos = lumoraDecorations(innerDeco);
    if (!oldDecos || !newDecos)
        return null;
    let headEnd = 0, tailSize = 0;
    for (let i = 0; i < head; i++)
        headEnd += node.child(i).nodeSize;
    for (let i = 0; i < tail; i++)
        tailSize += node.child(count - 1 - i).nodeSize;
    let tailOld = old.content.size - tailSize, tailNew = node.content.size - tailSize;
    // A widget belongs to the child it stands before; one at the first kept child of the tail
    // is drawn in that child's turn.
    let inHead = d => d.to < headEnd || (d.to == headEnd && d.from < d.to);
    let inTail = (d, start) => d.from > start || (d.from == start && d.from < d.to);
    let firstBad = Infinity, lastBad = -1;
    let oldHead = [], oldTail = [], newHead = [], newTail = [];
    for (let d of oldDecos) {
        if (inHead(d))
            oldHead.push(d);
        else if (inTail(d, tailOld))
            oldTail.push(d);
        else if (d.from == tailOld)
            lastBad = tailNew;
    }
    for (let d of newDecos) {
        if (inHead(d))
            newHead.push(d);
        else if (inTail(d, tailNew))
            newTail.push(d);
        else if (d.from == tailNew)
            lastBad = tailNew;
    }
    lumoraCompareDecorations(oldHead, newHead, 0, p => { firstBad = Math.min(firstBad, p); });
    lumoraCompareDecorations(oldTail, newTail, tailNew - tailOld, p => { lastBad = Math.max(lastBad, p); });
    if (firstBad < Infinity) {
        let i = 0;
        for (let pos = 0; i < head; i++) {
            pos += node.child(i).nodeSize;
            if (pos > firstBad)
                break;
        }
        head = i;
    }
    if (lastBad >= 0) {
        let i = count;
        for (let end = node.content.size; i > count - tail; i--) {
            end -= node.child(i - 1).nodeSize;
            if (end <= lastBad)
                break;
        }
        tail = count - i;
    }
    if (head + tail < 64)
        return null;
    // The views up to the last kept child of the head, and from the first kept child of the tail to
    // the end; the widgets among them stay as they are.
    let headDescs = 0;
    for (let seen = 0; seen < head; headDescs++)
        if (!children[headDescs].widget)
            seen++;
    let tailDescs = 0;
    for (let seen = 0; seen < tail; tailDescs++)
        if (!children[children.length - 1 - tailDescs].widget)
            seen++;
    if (firstBad < Infinity) {
        headEnd = 0;
        for (let i = 0; i < head; i++)
            headEnd += node.child(i).nodeSize;
    }
    return { head, tail, tailStart: count - tail, headEnd, headDescs, tailDescs };
}
// Every decoration of a decoration source, with positions relative to its node; null for too many.
function lumoraDecorations(source) {
    let members = source.members || [source], all = [];
    for (let member of members) {
        let found = member.find();
        if (all.length + found.length > 20000)
            return null;
        for (let d of found)
            all.push(d);
    }
    return all;
}
// Calls bad with the position of each decoration that one of the lists holds and the other does
// not (a's positions moved by shift).
function lumoraCompareDecorations(a, b, shift, bad) {
    let order = (x, y) => x.from - y.from || x.to - y.to;
    let as = a.map(d => ({ from: d.from + shift, to: d.to + shift, d })).sort(order);
    let bs = b.map(d => ({ from: d.from, to: d.to, d })).sort(order);
    let i = 0, j = 0;
    while (i < as.length || j < bs.length) {
        let x = as[i], y = bs[j];
        if (x && y && x.from == y.from && x.to == y.to) {
            if (!x.d.type.eq(y.d.type))
                bad(x.from);
            i++;
            j++;
        }
        else if (!y || (x && order(x, y) < 0)) {
            bad(x.from);
            i++;
        }
        else {
            bad(y.from);
            j++;
        }
    }
}
// The views matched from the end: the kept tail's. Only views near the tail's start are ever
// asked about (the updater looks a few views ahead of where it is).
function lumoraTailMatch(top, kept) {
    let find = desc => {
        let start = top.children.length - kept.tailDescs;
        for (let j = start, e = Math.min(top.children.length, start + 16); j < e; j++)
            if (top.children[j] == desc)
                return kept.tailStart + (j - start);
        return undefined;
    };
    return { index: kept.tailStart, matches: [], matched: { get: find, has: desc => find(desc) !== undefined } };
}
`
;

export const KIT_PATCHES: KitPatch[] = [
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
      "        let kept = this.lumoraKept;\n        this.lumoraKept = null;\n        if (kept) {\n            updater.index = kept.headDescs;\n            off += kept.headEnd;\n        }\n" +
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
    replace:
      "        }, (child, outerDeco, innerDeco, i, skipped) => {\n" +
      "            if (skipped) {\n" +
      "                // The kept tail's views are the last ones; what the change left before them goes.\n" +
      "                updater.destroyBetween(updater.index, updater.top.children.length - kept.tailDescs);\n" +
      "                updater.index = updater.top.children.length;\n" +
      "                return;\n" +
      "            }\n" +
      "            // Make sure the wrapping mark descs match the node's marks.\n",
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
    replace: "        this.changed = false;\n        this.top = top;\n        this.preMatch = top.lumoraKept ? lumoraTailMatch(top, top.lumoraKept) : preMatch(top.node.content, top);\n    }",
    reason: "the same: the views matched from the end are the kept tail's, looked up near its start only",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find:
      "function iterDeco(parent, deco, onWidget, onNode) {\n    let locals = deco.locals(parent), offset = 0;\n" +
      "    // Simple, cheap variant for when there are no local decorations\n    if (locals.length == 0) {\n" +
      "        for (let i = 0; i < parent.childCount; i++) {\n            let child = parent.child(i);\n" +
      "            onNode(child, locals, deco.forChild(offset, child), i);\n",
    replace:
      LUMORA_KEPT_CHILDREN +
      "function iterDeco(parent, deco, onWidget, onNode, kept) {\n    let locals = deco.locals(parent), offset = kept ? kept.headEnd : 0;\n" +
      "    // Simple, cheap variant for when there are no local decorations\n    if (locals.length == 0) {\n" +
      "        for (let i = kept ? kept.head : 0; i < parent.childCount; i++) {\n            let child = parent.child(i);\n" +
      "            if (kept && i == kept.tailStart)\n                return onNode(child, null, null, i, true);\n" +
      "            onNode(child, locals, deco.forChild(offset, child), i);\n",
    reason: "the same: the kept children's decorations are not looked up",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find:
      "                decoIndex++;\n        }\n" +
      "        let outerDeco = child.isInline && !child.isLeaf ? active.filter(d => !d.inline) : active.slice();\n" +
      "        onNode(child, outerDeco, deco.forChild(offset, child), index);\n",
    replace:
      "                decoIndex++;\n        }\n" +
      "        if (kept && index == kept.tailStart)\n            return onNode(child, null, null, index, true);\n" +
      "        let outerDeco = child.isInline && !child.isLeaf ? active.filter(d => !d.inline) : active.slice();\n" +
      "        onNode(child, outerDeco, deco.forChild(offset, child), index);\n",
    reason: "the same",
  },
  {
    package: "prosemirror-view",
    file: "dist/index.js",
    find: "    let decoIndex = 0, active = [], restNode = null;\n    for (let parentIndex = 0;;) {",
    // Where the walk would be at the first child after the kept head (no decoration of a block
    // reaches past it).
    replace:
      "    let decoIndex = 0, active = [], restNode = null;\n" +
      "    for (; kept && decoIndex < locals.length && locals[decoIndex].from < offset; decoIndex++)\n" +
      "        if (locals[decoIndex].to > offset)\n            active.push(locals[decoIndex]);\n" +
      "    for (let parentIndex = kept ? kept.head : 0;;) {",
    reason: "the same",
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
      "// Where each child of a long fragment starts, found once per fragment (a fragment never changes).\n" +
      "const lumoraStarts = new WeakMap;\n" +
      "function lumoraFindIndex(fragment, pos) {\n" +
      "    let starts = lumoraStarts.get(fragment);\n" +
      "    if (!starts) {\n" +
      "        starts = new Int32Array(fragment.content.length);\n" +
      "        for (let i = 0, at = 0; i < starts.length; i++) {\n" +
      "            starts[i] = at;\n" +
      "            at += fragment.content[i].nodeSize;\n" +
      "        }\n" +
      "        lumoraStarts.set(fragment, starts);\n" +
      "    }\n" +
      "    // The last child that starts before pos.\n" +
      "    let low = 0, high = starts.length - 1;\n" +
      "    while (low < high) {\n" +
      "        let mid = (low + high + 1) >> 1;\n" +
      "        if (starts[mid] < pos)\n            low = mid;\n        else\n            high = mid - 1;\n" +
      "    }\n" +
      "    let end = low + 1 < starts.length ? starts[low + 1] : fragment.size;\n" +
      "    return end == pos ? retIndex(low + 1, end) : retIndex(low, starts[low]);\n" +
      "}\n" +
      "function retIndex(index, offset) {",
    reason: "the same",
  },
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

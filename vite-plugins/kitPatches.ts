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
};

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

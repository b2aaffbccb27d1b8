// Small build-time patches of the editor kit's files, each pinned to the kit's locked version:
// a patch whose text is not found fails the build rather than silently not applying.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";

export interface KitPatch {
  /** Path of the patched file inside the package, with forward slashes. */
  file: string;
  find: string;
  replace: string;
  /** Why the patch exists, in one line. */
  reason: string;
}

export const KIT_PACKAGE = "@milkdown/crepe";
export const KIT_VERSION = "7.22.1";

export const KIT_PATCHES: KitPatch[] = [
  {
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
];

function kitVersion(): string {
  const manifest = fileURLToPath(new URL(`../node_modules/${KIT_PACKAGE}/package.json`, import.meta.url));
  return (JSON.parse(readFileSync(manifest, "utf8")) as { version: string }).version;
}

const THEME_DIR = `/${KIT_PACKAGE}/lib/theme/`;

/**
 * Applies the patches whose text `code` holds, when `id` is a style sheet of the kit's theme
 * (the bundler inlines a sheet's imports, so a patch may arrive inside the sheet that imports
 * its file). Returns the patched text and the patches applied, or null for any other module.
 */
export function applyKitPatches(id: string, code: string): { code: string; applied: KitPatch[] } | null {
  const path = id.split("?")[0]!.replace(/\\/g, "/");
  if (!path.includes(THEME_DIR) || !path.endsWith(".css")) return null;
  let out = code;
  const applied: KitPatch[] = [];
  for (const patch of KIT_PATCHES) {
    if (!out.includes(patch.find)) continue;
    out = out.split(patch.find).join(patch.replace);
    applied.push(patch);
  }
  return { code: out, applied };
}

export function kitPatches(): Plugin {
  let sawTheme = false;
  const applied = new Set<KitPatch>();
  return {
    name: "lumora-kit-patches",
    buildStart() {
      const version = kitVersion();
      if (version !== KIT_VERSION) this.error(`The kit patches were made for ${KIT_PACKAGE} ${KIT_VERSION}, not ${version}.`);
    },
    // Runs after the style sheet plugin has inlined the theme's imports.
    transform(code, id) {
      const result = applyKitPatches(id, code);
      if (result === null) return null;
      sawTheme = true;
      for (const patch of result.applied) applied.add(patch);
      return result.applied.length > 0 ? { code: result.code, map: null } : null;
    },
    buildEnd(error) {
      if (error || !sawTheme) return;
      const missing = KIT_PATCHES.filter((p) => !applied.has(p));
      if (missing.length > 0) this.error(`Kit patches that no longer fit: ${missing.map((p) => p.file).join(", ")}.`);
    },
  };
}

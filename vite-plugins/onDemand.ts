// What the first screen does not need is fetched on first use. Two build-time parts:
//  - the editor kit imports its math renderer and its code-block view statically; those imports
//    are pointed at modules of ours that fetch them when first needed (web/editor/mathRenderer.ts,
//    web/editor/codeBlocks.ts);
//  - a check that no chunk the page loads at start holds a package kept for later, so that a new
//    static import cannot quietly put it back (the build fails and names the chunk).
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";

export interface Redirect {
  /** The file whose import is redirected, as it ends below node_modules. */
  importer: string;
  /** The import as written there. */
  source: string;
  /** What it is served from instead, from the repository's root. */
  target: string;
}

export const REDIRECTS: Redirect[] = [
  {
    importer: "/node_modules/@milkdown/crepe/lib/esm/index.js",
    source: "katex",
    target: "web/editor/mathRenderer.ts",
  },
  {
    importer: "/node_modules/@milkdown/crepe/lib/esm/index.js",
    source: "@milkdown/kit/component/code-block",
    target: "web/editor/codeBlocks.ts",
  },
];

/** Packages (or a folder of one) that only chunks fetched on first use may hold. */
export const LATER_PACKAGES = [
  "katex",
  "mermaid",
  "cytoscape",
  "codemirror",
  "@codemirror",
  "@lezer",
  "@milkdown/components/lib/code-block",
];

/** The page's own modules whose chunks run at every start: the entry and the application. */
export const START_MODULES = ["/web/main.tsx", "/web/app/mount.tsx"];

export interface ChunkFacts {
  fileName: string;
  moduleIds: readonly string[];
  /** File names of the chunks it imports statically. */
  imports: readonly string[];
}

const unix = (id: string) => id.replace(/\\/g, "/");

/** The file names of the chunks loaded at start: those of the start modules and everything they
 *  import statically, each once, a chunk before the chunks it imports. */
export function startChunks(chunks: readonly ChunkFacts[]): string[] {
  const byName = new Map(chunks.map((c) => [c.fileName, c]));
  const seen: string[] = [];
  const visit = (name: string) => {
    if (seen.includes(name) || !byName.has(name)) return;
    seen.push(name);
    for (const next of byName.get(name)!.imports) visit(next);
  };
  for (const c of chunks) if (c.moduleIds.some((id) => START_MODULES.some((m) => unix(id).endsWith(m)))) visit(c.fileName);
  return seen;
}

/** The chunks loaded at start, each with the kept-for-later packages it holds; empty when there
 *  are none. */
export function startChunkViolations(chunks: readonly ChunkFacts[]): { chunk: string; packages: string[] }[] {
  const byName = new Map(chunks.map((c) => [c.fileName, c]));
  const violations: { chunk: string; packages: string[] }[] = [];
  for (const name of startChunks(chunks)) {
    const ids = (byName.get(name)?.moduleIds ?? []).map(unix);
    const packages = LATER_PACKAGES.filter((p) => ids.some((id) => id.includes(`/node_modules/${p}/`)));
    if (packages.length > 0) violations.push({ chunk: name, packages });
  }
  return violations;
}

export function onDemand(): Plugin {
  const repo = fileURLToPath(new URL("..", import.meta.url));
  const used = new Set<Redirect>();
  return {
    name: "lumora-on-demand",
    enforce: "pre",
    apply: "build",
    resolveId(source, importer) {
      if (!importer) return null;
      const redirect = REDIRECTS.find((r) => r.source === source && unix(importer).endsWith(r.importer));
      if (!redirect) return null;
      used.add(redirect);
      return join(repo, redirect.target);
    },
    generateBundle(_options, bundle) {
      const unused = REDIRECTS.filter((r) => !used.has(r));
      if (unused.length > 0) this.error(`Imports to fetch on first use no longer found: ${unused.map((r) => `${r.source} in ${r.importer}`).join(", ")}.`);
      const chunks: ChunkFacts[] = [];
      for (const file of Object.values(bundle)) {
        if (file.type === "chunk") chunks.push({ fileName: file.fileName, moduleIds: file.moduleIds, imports: file.imports });
      }
      const violations = startChunkViolations(chunks);
      if (violations.length > 0) {
        this.error(`Loaded at start but meant for first use: ${violations.map((v) => `${v.packages.join(", ")} in ${v.chunk}`).join("; ")}.`);
      }
    },
  };
}

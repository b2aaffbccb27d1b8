// The application's chunk and the libraries it imports are requested from the page's head, while
// the page's entry is still on its way, instead of from the entry's import of the application:
// reading them is most of the page's time from the window shown to the editor.
import type { Plugin } from "vite";
import { startChunks } from "./onDemand.ts";

interface BundleFile {
  type: "chunk" | "asset";
  fileName: string;
  moduleIds?: readonly string[];
  imports?: readonly string[];
  viteMetadata?: { importedCss: Set<string> };
}

/** What the start modules load: their chunks, each importer before what it imports, and the
 *  style sheets those chunks bring, each once. */
export function startFiles(bundle: Record<string, BundleFile>): { scripts: string[]; styles: string[] } {
  const chunks = Object.values(bundle).filter((f) => f.type === "chunk");
  const scripts = startChunks(chunks.map((c) => ({ fileName: c.fileName, moduleIds: c.moduleIds ?? [], imports: c.imports ?? [] })));
  const styles = new Set<string>();
  for (const name of scripts) for (const css of bundle[name]?.viteMetadata?.importedCss ?? []) styles.add(css);
  return { scripts, styles: [...styles] };
}

export function startPreload(): Plugin {
  return {
    name: "lumora-start-preload",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(html, ctx) {
        if (!ctx.bundle) return html;
        const { scripts, styles } = startFiles(ctx.bundle as unknown as Record<string, BundleFile>);
        const linked = (file: string) => html.includes(`"/${file}"`);
        const link = (rel: string, file: string, as?: string) => ({
          tag: "link",
          attrs: { rel, ...(as ? { as } : {}), crossorigin: true, href: `/${file}` },
          injectTo: "head" as const,
        });
        // Style sheets only fetched here: the application's import applies them after the page's own.
        return [
          ...scripts.filter((f) => !linked(f)).map((f) => link("modulepreload", f)),
          ...styles.filter((f) => !linked(f)).map((f) => link("preload", f, "style")),
        ];
      },
    },
  };
}

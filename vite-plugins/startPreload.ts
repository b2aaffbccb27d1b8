// The page's entry imports the application only once the window has been revealed, and the
// loader would ask for the application's chunks only then. The page names them at the end of its
// body instead, so that the engine fetches them while the window is revealed and the entry finds
// them there. At the end: the page's own style sheet and entry, asked for in the head, come
// first (the reveal's script waits for that style sheet).
import type { HtmlTagDescriptor, Plugin } from "vite";
import { startChunks, type ChunkFacts } from "./onDemand.ts";

export interface StartChunkFacts extends ChunkFacts {
  /** File names of the style sheets its modules import. */
  css: readonly string[];
}

/** Preload links for the chunks loaded at start and their style sheets, but those `html` names. */
export function startPreloadTags(chunks: readonly StartChunkFacts[], html: string, base: string): HtmlTagDescriptor[] {
  const byName = new Map(chunks.map((c) => [c.fileName, c]));
  const named = (file: string) => html.includes(`"${base}${file}"`);
  const tags: HtmlTagDescriptor[] = [];
  const styles = new Set<string>();
  for (const name of startChunks(chunks)) {
    for (const css of byName.get(name)?.css ?? []) styles.add(css);
    if (named(name)) continue;
    tags.push({ tag: "link", attrs: { rel: "modulepreload", crossorigin: true, href: base + name }, injectTo: "body" });
  }
  for (const css of styles) {
    if (named(css)) continue;
    tags.push({ tag: "link", attrs: { rel: "preload", as: "style", crossorigin: true, href: base + css }, injectTo: "body" });
  }
  return tags;
}

export function startPreload(): Plugin {
  let base = "/";
  return {
    name: "lumora-start-preload",
    apply: "build",
    configResolved(config) {
      base = config.base;
    },
    transformIndexHtml: {
      order: "post",
      handler(html, { bundle }) {
        if (!bundle) return html;
        const chunks: StartChunkFacts[] = [];
        for (const file of Object.values(bundle)) {
          if (file.type !== "chunk") continue;
          const css = [...(file.viteMetadata?.importedCss ?? [])];
          chunks.push({ fileName: file.fileName, moduleIds: file.moduleIds, imports: file.imports, css });
        }
        return { html, tags: startPreloadTags(chunks, html, base) };
      },
    },
  };
}

// How the editor reads web and mail addresses in text; pure, so that a worker reading pieces of
// a document for the editor reads them the same way.

interface FromMarkdownExtension {
  enter?: Record<string, unknown>;
  transforms?: unknown[];
}

/**
 * Drops the reader's second pass over text for web and mail addresses. The reader's syntax
 * already links every address written plainly; the pass also linked text whose escapes ("www\.x",
 * "https\://x", the writer's own way of keeping typed addresses text) were gone by then.
 */
export function withoutAddressTextPass(extensions: unknown[]): void {
  for (let i = 0; i < extensions.length; i++) {
    const ext = extensions[i];
    if (Array.isArray(ext)) withoutAddressTextPass(ext);
    else if ((ext as FromMarkdownExtension | null)?.enter?.literalAutolink && (ext as FromMarkdownExtension).transforms) {
      extensions[i] = { ...(ext as FromMarkdownExtension), transforms: [] };
    }
  }
}

/** A remark plugin that reads addresses by their syntax only (see `withoutAddressTextPass`). */
export function addressesBySyntaxOnly(this: { data(): object }): void {
  const list = (this.data() as { fromMarkdownExtensions?: unknown }).fromMarkdownExtensions;
  if (Array.isArray(list)) withoutAddressTextPass(list);
}

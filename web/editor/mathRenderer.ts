// The math renderer, fetched on first use: most documents have no math, and the renderer is a
// quarter of a megabyte of script to read at every start. The build hands the kit this module
// in place of the renderer (vite-plugins/onDemand.ts). Until the renderer has arrived, inline
// math shows its source and is drawn as soon as it has; a math block's preview says it is
// loading (see kit.ts). `mathRendered` is how printing waits for that.
import type { KatexOptions } from "katex";

interface Renderer {
  render(tex: string, element: HTMLElement, options?: KatexOptions): void;
  renderToString(tex: string, options?: KatexOptions): string;
}

let renderer: Renderer | null = null;
let loading: Promise<Renderer> | null = null;
let failed = false;

export function loadMathRenderer(): Promise<Renderer> {
  if (!loading) {
    loading = import("katex").then((module) => (renderer = module.default));
    loading.catch(() => {
      failed = true;
    });
  }
  return loading;
}

export function mathRendererReady(): boolean {
  return renderer !== null;
}

/** Asked for and not arrived yet (nor failed). */
export function mathRendererPending(): boolean {
  return loading !== null && renderer === null && !failed;
}

/** Resolves once every formula asked for so far has been drawn (or could not be). */
export async function mathRendered(): Promise<void> {
  if (!loading) return;
  await loading.catch(() => undefined);
}

function render(tex: string, element: HTMLElement, options?: KatexOptions): void {
  if (renderer) {
    renderer.render(tex, element, options);
    return;
  }
  element.textContent = tex;
  loadMathRenderer()
    .then((loaded) => loaded.render(tex, element, options))
    .catch(() => {
      // The source stays in place of the drawing.
    });
}

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function renderToString(tex: string, options?: KatexOptions): string {
  if (renderer) return renderer.renderToString(tex, options);
  void loadMathRenderer().catch(() => undefined);
  return `<code>${escapeHtml(tex)}</code>`;
}

export default { render, renderToString };

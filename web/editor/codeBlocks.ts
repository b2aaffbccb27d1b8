// Code blocks are edited in CodeMirror inside the kit's code-block view, both fetched on demand
// (codeBlockEditor.ts): a third of the script the editor needs, which a document without code
// never uses. The build hands the kit this module in place of its code-block component
// (vite-plugins/onDemand.ts): the configuration the kit fills in at set-up, and a view of ours.
// A start text that may hold a code block waits for the editor before its view is built; any
// other fetches it once the first frame is drawn. A code block to be drawn before it has
// arrived is drawn by the editor itself, from its schema (<pre><code>, editable as any text
// block), and drawn again in its own editor once that has arrived.
import type { CodeBlockConfig } from "@milkdown/kit/component/code-block";
import { EditorStateReady, defaultValueCtx, editorViewTimerCtx } from "@milkdown/kit/core";
import { codeBlockSchema } from "@milkdown/kit/preset/commonmark";
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import type { EditorView, NodeView, NodeViewConstructor } from "@milkdown/kit/prose/view";
import { $ctx, $prose, $view, addTimer } from "@milkdown/kit/utils";
import { mayHoldCodeBlock } from "./codeBlockText";
import { flushPendingInput } from "./large/pendingInput";
import { loadMathRenderer, mathRendererReady } from "./mathRenderer";

type CodeBlockEditor = typeof import("./codeBlockEditor");

let editor: CodeBlockEditor | null = null;
let loading: Promise<CodeBlockEditor> | null = null;

/** Fetches the code blocks' editor (once; again after a failure). */
export function loadCodeBlockEditor(): Promise<CodeBlockEditor> {
  if (!loading) {
    const attempt = import("./codeBlockEditor").then((module) => (editor = module));
    // A failed fetch is tried again by the next code block to be drawn; until then they stay plain.
    attempt.catch(() => {
      if (loading === attempt) loading = null;
    });
    loading = attempt;
  }
  return loading;
}

/** Asked for and not arrived yet (nor failed). */
export function codeBlockEditorPending(): boolean {
  return loading !== null && editor === null;
}

/** Resolves once the code blocks drawn so far are in their own editor (or could not be). */
export async function codeBlocksDrawn(): Promise<void> {
  if (!loading) return;
  await loading.catch(() => undefined);
}

// The kit's defaults; its code-block feature fills in the rest at set-up.
const DEFAULT_CONFIG: CodeBlockConfig = {
  extensions: [],
  languages: [],
  expandIcon: "\u2B07",
  searchIcon: "\u{1F50D}",
  clearSearchIcon: "\u232B",
  searchPlaceholder: "Search language",
  noResultText: "No result",
  copyText: "Copy",
  copyIcon: "\u{1F4CB}",
  onCopy: () => undefined,
  renderLanguage: (language) => language,
  renderPreview: () => null,
  previewToggleButton: (previewOnlyMode) => (previewOnlyMode ? "Edit" : "Hide"),
  previewLabel: "Preview",
  previewLoading: "Loading...",
};

export const codeBlockConfig = $ctx(DEFAULT_CONFIG, "codeBlockConfigCtx");

// A math block's preview is drawn once the math renderer has arrived; until then it says it is
// loading. Every other preview, and every one after that, is the kit's own.
function withMathPreview(config: CodeBlockConfig): CodeBlockConfig {
  const own = config.renderPreview;
  return {
    ...config,
    renderPreview: (language, content, applyPreview) => {
      if (mathRendererReady() || language.toLowerCase() !== "latex" || content.length === 0) {
        return own(language, content, applyPreview);
      }
      loadMathRenderer()
        .then(() => {
          const preview = own(language, content, applyPreview);
          if (preview !== undefined) applyPreview(preview);
        })
        .catch(() => applyPreview(null));
      return undefined;
    },
  };
}

/** Editors with a code block drawn plainly, to be drawn again once the code editor is in. */
const drawnPlainly = new Set<EditorView>();

/**
 * Draws the editor's code blocks anew, in their own editor: a code-block view of a new identity
 * makes the editor rebuild its drawing. The document and selection stay as they are, and no
 * transaction is made; input the editor has not read yet is read first.
 */
function redraw(view: EditorView): void {
  if (view.isDestroyed) {
    drawnPlainly.delete(view);
    return;
  }
  // The text an input method is making lives in the drawing until it is done.
  if (view.composing) {
    setTimeout(() => redraw(view), 50);
    return;
  }
  drawnPlainly.delete(view);
  flushPendingInput(view);
  const nodeViews = view.props.nodeViews ?? {};
  const name = codeBlockSchema.node.id;
  const own = nodeViews[name];
  if (!own) return;
  const again: NodeViewConstructor = (...args) => own(...args);
  view.setProps({ nodeViews: { ...nodeViews, [name]: again } });
}

function drawPlainly(view: EditorView): void {
  if (drawnPlainly.has(view)) return;
  drawnPlainly.add(view);
  loadCodeBlockEditor().then(
    () => redraw(view),
    () => drawnPlainly.delete(view),
  );
}

export const codeBlockView = $view(codeBlockSchema.node, (ctx) => {
  const config = withMathPreview(ctx.get(codeBlockConfig.key));
  let views: NodeViewConstructor | null = null;
  return (node, view, getPos, outer, inner) => {
    if (editor) {
      views ??= editor.codeBlockViews(config);
      return views(node, view, getPos, outer, inner);
    }
    drawPlainly(view);
    // No view of its own: the editor draws the node from its schema.
    return null as unknown as NodeView;
  };
});

/** What the kit's code-block feature uses in place of its own component. */
export const codeBlockComponent = [codeBlockView, codeBlockConfig];

// Runs before the editor's view is built: a start text that may hold a code block (or a fetch
// already under way, such as the one asked for by a long text that arrives in pieces) is waited
// for, so that its code blocks are drawn in their editor from the first frame.
const waitForCodeAtStart = addTimer(
  async (ctx) => {
    await ctx.wait(EditorStateReady);
    const text = ctx.get(defaultValueCtx);
    if (codeBlockEditorPending() || typeof text !== "string" || mayHoldCodeBlock(text)) {
      await loadCodeBlockEditor().catch(() => undefined);
    }
  },
  editorViewTimerCtx,
  "lumora-code-blocks-at-start",
);

// Otherwise the editor is fetched once the first frame has been drawn, in a task of its own.
const fetchAfterFirstFrame = $prose(
  () =>
    new Plugin({
      key: new PluginKey("lumora-code-block-editor"),
      view: () => {
        let timer: ReturnType<typeof setTimeout> | undefined;
        const frame = requestAnimationFrame(() => {
          timer = setTimeout(() => void loadCodeBlockEditor().catch(() => undefined), 0);
        });
        return {
          destroy: () => {
            cancelAnimationFrame(frame);
            clearTimeout(timer);
          },
        };
      },
    }),
);

/** The editor's waiting for, and fetching of, the code blocks' editor. */
export const codeBlockLoading = [waitForCodeAtStart, fetchAfterFirstFrame];

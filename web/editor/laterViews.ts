// The views of the kit's features that show only on use (slash menu, selection tool bar, link
// and inline-math tooltips, block handle) took about half of the editor's creation. Their
// plugins (state, key and pointer handlers) are in from the start; each view is built once the
// first screen has been drawn, or at once when the editor changes before that. The block handle
// acts on a pointer move made before its view is there (a kit patch keeps the move for it).
import { EditorStateReady, editorStateCtx, editorViewTimerCtx } from "@milkdown/kit/core";
import type { Plugin, PluginView } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { addTimer } from "@milkdown/kit/utils";

/** The kit's plugin keys (a key is its name, "$" and a count) whose views wait. */
export const LATER_VIEW_KEYS: ReadonlySet<string> = new Set([
  "CREPE_MENU_SLASH",
  "CREPE_TOOLBAR_TOOLTIP",
  "LINK_PREVIEW_TOOLTIP",
  "LINK_EDIT_TOOLTIP",
  "INLINE_LATEX_TOOLTIP",
  "MILKDOWN_BLOCK",
]);

type ViewFactory = (view: EditorView) => PluginView;

/** Runs `build` once the next frame has been drawn; answers a cancel. */
export type AfterFirstFrame = (build: () => void) => () => void;

const afterNextFrame: AfterFirstFrame = (build) => {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(build, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
};

/** `create`, called once the first frame is drawn or at the first update, whichever comes first. */
export function laterView(create: ViewFactory, schedule: AfterFirstFrame = afterNextFrame): ViewFactory {
  return (view) => {
    let real: PluginView | null = null;
    let gone = false;
    const build = () => {
      if (real === null && !gone) real = create(view);
      return real;
    };
    const cancel = schedule(() => void build());
    return {
      // A view built during an update sees that update too: a slash typed first opens its menu.
      update: (current, previous) => build()?.update?.(current, previous),
      destroy: () => {
        gone = true;
        cancel();
        real?.destroy?.();
      },
    };
  };
}

export function laterKey(plugin: Plugin): boolean {
  const key = (plugin as unknown as { key: string }).key;
  return LATER_VIEW_KEYS.has(key.replace(/\$\d*$/, ""));
}

// Runs between the state's creation and the view's: the plugins are the state's own, each made for
// this editor, so wrapping their views touches no other editor.
export const laterFeatureViews = addTimer(
  async (ctx) => {
    await ctx.wait(EditorStateReady);
    for (const plugin of ctx.get(editorStateCtx).plugins) {
      const spec = plugin.spec as { view?: ViewFactory };
      if (spec.view && laterKey(plugin)) spec.view = laterView(spec.view);
    }
  },
  editorViewTimerCtx,
  "lumora-later-feature-views",
);

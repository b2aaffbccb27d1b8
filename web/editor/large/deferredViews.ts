// A top-level block the window hides is not built at all until it is first displayed: the
// editor draws an empty element in its place. Built, a block costs its whole DOM and the kit's
// views inside it (a small app per list item, per image, per table); in a document of several
// megabytes that was most of the time to open it, for blocks nobody may ever scroll to. Where the
// engine skips blocks it does not display, a block once built stays built, hidden by the window's
// style sheet like any other; where it walks them instead (WebKit, see offscreen.ts), a block the
// window hides again gives way to a stand-in kept out of the page, so the page holds only a few
// screens of blocks however long the document.
import { DOMSerializer, type Node } from "@milkdown/kit/prose/model";
import type { Decoration, EditorView, NodeView, NodeViewConstructor } from "@milkdown/kit/prose/view";
import { EditorStateReady, editorViewTimerCtx, nodeViewCtx, schemaCtx } from "@milkdown/kit/core";
import { addTimer } from "@milkdown/kit/utils";
import { blockHidden } from "./blockWindow";
import { offscreenBlocks } from "./offscreen";

/** Marks a node view's element that the editor's view never puts into the page (the kit patch reads it). */
const OFF_PAGE = "lumoraOffPage";

/**
 * The stand-in of a hidden block until the block is displayed or the window goes off: an empty
 * element, hidden by the window's style sheet; or, where the engine walks every node it does not
 * display (`offPage`), one the editor keeps out of the page altogether (a kit patch of its view
 * library). The window's spacers take the hidden blocks' height either way.
 */
function standIn(node: Node, view: EditorView, offPage: boolean): NodeView {
  const dom = document.createElement("div");
  dom.className = "lumora-unbuilt-block";
  if (offPage) Object.assign(dom, { [OFF_PAGE]: true });
  return {
    dom,
    // Returning false makes the editor build the block anew, through `deferred` again.
    update: (next, outer) => next.type === node.type && blockHidden(view.state, outer),
    ignoreMutation: () => true,
  };
}

// Where each top-level block of a document starts, in order. Resolving a position walks the
// blocks before it, which for every stand-in of a long document would be quadratic.
const starts = new WeakMap<Node, Int32Array>();

function startsTopLevelBlock(doc: Node, pos: number): boolean {
  let list = starts.get(doc);
  if (!list) {
    list = new Int32Array(doc.childCount);
    let at = 0;
    for (let i = 0; i < doc.childCount; i++) {
      list[i] = at;
      at += doc.child(i).nodeSize;
    }
    starts.set(doc, list);
  }
  let low = 0;
  let high = list.length - 1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    const value = list[middle]!;
    if (value === pos) return true;
    if (value < pos) low = middle + 1;
    else high = middle - 1;
  }
  return false;
}

/**
 * `view`, or the editor's own drawing where it is undefined, for a block that is displayed; a
 * stand-in for a top-level block that is hidden. With `standIns` (stand-ins displayed), a
 * top-level block gives way to its stand-in once hidden again.
 */
export function deferred(own: NodeViewConstructor | undefined, standIns: boolean): NodeViewConstructor {
  return (current, view, getPos, outer: readonly Decoration[], inner) => {
    const hidden = blockHidden(view.state, outer);
    let topLevel = false;
    if (hidden || standIns) {
      const pos = getPos();
      topLevel = pos !== undefined && startsTopLevelBlock(view.state.doc, pos);
    }
    if (hidden && topLevel) return standIn(current, view, standIns);
    const built = own ? keepsItsNode(own(current, view, getPos, outer, inner), current) : null;
    if (standIns && topLevel) return givesWayWhenHidden(built ?? drawnFromSchema(current), current, view);
    // Null lets the editor draw the block from its schema, as it would without this wrapper.
    return built as NodeView;
  };
}

/** A block drawn from its schema as the editor itself draws it, as a view of its own. */
function drawnFromSchema(node: Node): NodeView {
  const toDOM = node.type.spec.toDOM;
  if (!toDOM) throw new Error(`no way to draw a ${node.type.name}`);
  const { dom, contentDOM } = DOMSerializer.renderSpec(document, toDOM(node), null);
  return { dom, contentDOM: contentDOM ?? null };
}

/**
 * `nodeView` of a top-level block, turning down every update once the window hides the block:
 * the editor then builds it anew, as a stand-in. Short of that, it updates as the editor would.
 */
function givesWayWhenHidden(nodeView: NodeView, node: Node, view: EditorView): NodeView {
  const update = nodeView.update?.bind(nodeView);
  let shown = node;
  nodeView.update = (next, outer, inner) => {
    if (blockHidden(view.state, outer)) return false;
    if (update) return update(next, outer, inner);
    // What the editor does for a view without an update of its own.
    if ((!nodeView.contentDOM && !next.isLeaf) || !next.sameMarkup(shown)) return false;
    shown = next;
    return true;
  };
  return nodeView;
}

/**
 * `nodeView`, accepting an update to the very node it shows. The kit's table view turns such an
 * update down (when only the decorations around the table changed, as the window's do when it
 * moves); the editor then builds the table anew and, out of step from there on, every block
 * after it whose decorations changed too.
 */
export function keepsItsNode(nodeView: NodeView, node: Node): NodeView {
  const update = nodeView?.update?.bind(nodeView);
  if (!update) return nodeView;
  let shown = node;
  nodeView.update = (next, outer, inner) => {
    if (update(next, outer, inner)) {
      shown = next;
      return true;
    }
    return next === shown;
  };
  return nodeView;
}

/**
 * Wraps the view of every block type once the kit has registered its own views (they are all
 * registered as soon as the schema is; the editor is built only after this timer is done).
 */
export const deferredViews = addTimer(
  async (ctx) => {
    await ctx.wait(EditorStateReady);
    const schema = ctx.get(schemaCtx);
    const own = new Map(ctx.get(nodeViewCtx));
    const wrapped = new Map<string, NodeViewConstructor>();
    const standIns = offscreenBlocks() === "stand-ins";
    for (const type of Object.values(schema.nodes)) {
      if (!type.isInline && type !== schema.topNodeType) wrapped.set(type.name, deferred(own.get(type.name), standIns));
    }
    ctx.update(nodeViewCtx, (entries) => [...entries.filter(([name]) => !wrapped.has(name)), ...wrapped]);
  },
  editorViewTimerCtx,
  "lumora-deferred-views",
);

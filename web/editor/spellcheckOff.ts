// Code, math, diagrams and raw HTML are not prose: the engine's spelling check would mark their
// tokens as misspelt words. Decorations put spellcheck="false" on them (the attribute holds for
// everything inside), so the engine leaves them alone whether the caret passes or not.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, type Transaction } from "@milkdown/kit/prose/state";
import { Decoration, DecorationSet } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";

const NOT_PROSE_NODES = new Set(["code_block", "math_inline", "mermaid", "html", "image"]);
const NOT_PROSE_MARKS = new Set(["inlineCode"]);
const OFF = { spellcheck: "false" };

/** The decorations for the nodes from `from` to `to` of `doc` (whole top-level blocks). */
export function spellcheckOffDecorations(doc: ProseNode, from: number, to: number): Decoration[] {
  const found: Decoration[] = [];
  doc.nodesBetween(from, to, (node, pos) => {
    if (NOT_PROSE_NODES.has(node.type.name)) {
      found.push(Decoration.node(pos, pos + node.nodeSize, OFF));
      return false;
    }
    if (node.isText && node.marks.some((mark) => NOT_PROSE_MARKS.has(mark.type.name))) {
      found.push(Decoration.inline(pos, pos + node.nodeSize, OFF));
    }
    return true;
  });
  return found;
}

// The top-level blocks around a position of `doc`: where a change is looked at again.
function blockBounds(doc: ProseNode, from: number, to: number): [number, number] {
  const start = doc.resolve(Math.max(0, Math.min(from, doc.content.size)));
  const end = doc.resolve(Math.max(0, Math.min(to, doc.content.size)));
  return [start.depth > 0 ? start.before(1) : start.pos, end.depth > 0 ? end.after(1) : end.pos];
}

/** Only the blocks a change touched are looked at again: long documents keep typing cheap. */
export function updateSpellcheckOff(set: DecorationSet, tr: Transaction): DecorationSet {
  if (!tr.docChanged) return set;
  let next = set.map(tr.mapping, tr.doc);
  const redo = (from: number, to: number) => {
    const [start, end] = blockBounds(tr.doc, from, to);
    const stale = next.find(start, end).filter((d) => d.from >= start && d.to <= end);
    next = next.remove(stale).add(tr.doc, spellcheckOffDecorations(tr.doc, start, end));
  };
  tr.steps.forEach((step, index) => {
    const later = tr.mapping.slice(index + 1);
    // A mark step moves nothing, so its map names no range: its own bounds do.
    const bounds = step as unknown as { from?: unknown; to?: unknown };
    if (typeof bounds.from === "number" && typeof bounds.to === "number") {
      const mapped = tr.mapping.slice(index);
      redo(mapped.map(bounds.from, -1), mapped.map(bounds.to, 1));
    }
    step.getMap().forEach((_oldStart, _oldEnd, newStart, newEnd) => redo(later.map(newStart, -1), later.map(newEnd, 1)));
  });
  return next;
}

const key = new PluginKey<DecorationSet>("spellcheckOff");

export function spellcheckOffPlugin(): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key,
    state: {
      init: (_config, state) =>
        DecorationSet.create(state.doc, spellcheckOffDecorations(state.doc, 0, state.doc.content.size)),
      apply: (tr, set) => updateSpellcheckOff(set, tr),
    },
    props: { decorations: (state) => key.getState(state) },
  });
}

export const spellcheckOff = $prose(() => spellcheckOffPlugin());

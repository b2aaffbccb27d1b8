// Diagram blocks: a fence whose language is "mermaid" shows as a drawing; selecting it opens
// its source in a text area.
import { $command, $nodeSchema, $prose, $remark, $view } from "@milkdown/kit/utils";
import { NodeSelection, Plugin, PluginKey, type EditorState, type Transaction } from "@milkdown/kit/prose/state";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { EditorView, NodeView } from "@milkdown/kit/prose/view";
import { convertDiagramFences, isDiagramLanguage, type MdNode } from "./readerPasses";
import { insertBlockWithParagraph } from "./pageBreak";
import { changedBlocks, visitBlockStructure } from "./large/changes";

export const SAMPLE_DIAGRAM = "flowchart LR\n    A[Start] --> B[Next]";
export const DIAGRAM_PAPER_EVENT = "ondel-diagram-paper";
const COMMIT_DELAY_MS = 250;
export { convertDiagramFences, isDiagramLanguage };

const FALLBACK_ERROR = "This diagram could not be drawn.";

export const remarkMermaid = $remark("remark-mermaid", () => () => (tree: unknown) => {
  convertDiagramFences(tree as MdNode);
});

export const mermaidSchema = $nodeSchema("mermaid", () => ({
  group: "block",
  atom: true,
  selectable: true,
  attrs: {
    value: { default: "" },
    lang: { default: "mermaid" },
  },
  parseDOM: [
    {
      tag: "div[data-mermaid]",
      getAttrs: (dom) => {
        const el = dom as HTMLElement;
        return { value: el.getAttribute("data-source") ?? "", lang: el.getAttribute("data-lang") || "mermaid" };
      },
    },
  ],
  toDOM: (node) => [
    "div",
    { class: "mermaid-block", "data-mermaid": "true", "data-source": node.attrs.value, "data-lang": node.attrs.lang },
  ],
  parseMarkdown: {
    match: (node) => node.type === "mermaid",
    runner: (state, node, type) => {
      const value = typeof node.value === "string" ? node.value : "";
      const lang = typeof node.lang === "string" && node.lang !== "" ? node.lang : "mermaid";
      state.addNode(type, { value, lang });
    },
  },
  toMarkdown: {
    match: (node) => node.type.name === "mermaid",
    runner: (state, node) => {
      state.addNode("code", undefined, node.attrs.value, { lang: node.attrs.lang || "mermaid" });
    },
  },
}));

// ---- drawing ----

type MermaidModule = typeof import("mermaid");
type Renderer = MermaidModule["default"];

export const pendingDiagramRenders = new Set<Promise<void>>();
let diagramRendererPromise: Promise<Renderer> | null = null;

export function loadDiagramRenderer(): Promise<Renderer> {
  if (!diagramRendererPromise) diagramRendererPromise = import("mermaid").then((m) => m.default);
  return diagramRendererPromise;
}

export function diagramTheme(): "default" | "dark" {
  const root = document.documentElement;
  const printing = typeof window.matchMedia === "function" && window.matchMedia("print").matches;
  if (printing || root.getAttribute("data-diagram-paper") === "true") return "default";
  return root.getAttribute("data-theme") === "dark" ? "dark" : "default";
}

export function diagramErrorText(failure: unknown): string {
  const message = failure instanceof Error ? failure.message : FALLBACK_ERROR;
  const line = message.split("\n").find((l) => l.trim() !== "");
  if (line === undefined) return FALLBACK_ERROR;
  return line.replace(/^Error:\s*/, "").slice(0, 240);
}

function note(text: string): HTMLParagraphElement {
  const p = document.createElement("p");
  p.className = "mermaid-note";
  p.textContent = text;
  return p;
}

export function renderDiagram(figure: HTMLElement, source: string, counter: { value: number }, ticket: number): void {
  const text = source.trim();
  figure.classList.remove("mermaid-error");
  if (text === "") {
    figure.replaceChildren(note("Empty diagram"));
    return;
  }
  const op = (async () => {
    try {
      const renderer = await loadDiagramRenderer();
      renderer.initialize({
        startOnLoad: false,
        securityLevel: "strict",
        theme: diagramTheme(),
        fontFamily: '"Segoe UI", sans-serif',
        suppressErrorRendering: true,
        flowchart: { htmlLabels: false, useMaxWidth: true },
      });
      await renderer.parse(text);
      const id = "ondelmermaid" + ticket + Math.random().toString(36).slice(2);
      const { svg } = await renderer.render(id, text);
      if (counter.value !== ticket) return;
      figure.classList.remove("mermaid-error");
      figure.innerHTML = svg;
    } catch (failure) {
      if (counter.value !== ticket) return;
      figure.classList.add("mermaid-error");
      figure.replaceChildren(note(diagramErrorText(failure)));
    }
  })();
  pendingDiagramRenders.add(op);
  void op.finally(() => pendingDiagramRenders.delete(op));
}

export async function enterDiagramPaperMode(): Promise<() => void> {
  const root = document.documentElement;
  if (root.getAttribute("data-theme") !== "dark") return () => {};
  root.setAttribute("data-diagram-paper", "true");
  window.dispatchEvent(new Event(DIAGRAM_PAPER_EVENT));
  await Promise.allSettled([...pendingDiagramRenders]);
  let done = false;
  const undo = () => {
    if (done) return;
    done = true;
    window.removeEventListener("afterprint", undo);
    root.removeAttribute("data-diagram-paper");
    window.dispatchEvent(new Event(DIAGRAM_PAPER_EVENT));
  };
  window.addEventListener("afterprint", undo);
  return undo;
}

// ---- the node view ----

export class DiagramView implements NodeView {
  dom: HTMLDivElement;
  private figure: HTMLDivElement;
  private source: HTMLTextAreaElement;
  private counter = { value: 0 };
  private timer: ReturnType<typeof setTimeout> | null = null;
  private printQuery: MediaQueryList | null;
  private readonly redraw = () => this.draw();

  constructor(
    private node: ProseNode,
    private readonly view: EditorView,
    private readonly getPos: () => number | undefined,
  ) {
    this.dom = document.createElement("div");
    this.dom.className = "mermaid-block";
    this.dom.setAttribute("data-mermaid", "true");
    this.figure = document.createElement("div");
    this.figure.className = "mermaid-figure";
    this.source = document.createElement("textarea");
    this.source.className = "mermaid-source";
    this.source.setAttribute("aria-label", "Diagram source");
    this.source.spellcheck = false;
    this.source.value = node.attrs.value;
    this.dom.append(this.figure, this.source);

    this.source.addEventListener("input", () => {
      this.cancelTimer();
      this.timer = setTimeout(() => {
        this.timer = null;
        this.commit(true);
      }, COMMIT_DELAY_MS);
    });
    this.source.addEventListener("blur", () => {
      this.cancelTimer();
      this.commit(false);
    });

    this.printQuery = typeof window.matchMedia === "function" ? window.matchMedia("print") : null;
    this.printQuery?.addEventListener("change", this.redraw);
    window.addEventListener(DIAGRAM_PAPER_EVENT, this.redraw);
    this.draw();
  }

  private get editing(): boolean {
    return this.dom.getAttribute("data-editing") === "true";
  }

  private draw(): void {
    this.counter.value += 1;
    renderDiagram(this.figure, this.node.attrs.value, this.counter, this.counter.value);
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private commit(reselect: boolean): void {
    const pos = this.getPos();
    if (pos === undefined || this.source.value === this.node.attrs.value) return;
    const tr = this.view.state.tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, value: this.source.value });
    if (reselect) tr.setSelection(NodeSelection.create(tr.doc, pos));
    this.view.dispatch(tr);
  }

  selectNode(): void {
    this.dom.classList.add("ProseMirror-selectednode");
    this.dom.setAttribute("data-editing", "true");
    this.source.focus();
    // A click that selected the node hands the focus back to the editor once it is handled.
    setTimeout(() => {
      if (this.editing && document.activeElement !== this.source) this.source.focus();
    }, 0);
  }

  deselectNode(): void {
    this.dom.classList.remove("ProseMirror-selectednode");
    this.cancelTimer();
    this.commit(false);
    this.dom.setAttribute("data-editing", "false");
    this.draw();
  }

  update(node: ProseNode): boolean {
    if (node.type !== this.node.type) return false;
    const changed = node.attrs.value !== this.node.attrs.value;
    this.node = node;
    if (document.activeElement !== this.source && this.source.value !== node.attrs.value) {
      this.source.value = node.attrs.value;
    }
    if (changed && !this.editing) this.draw();
    return true;
  }

  stopEvent(event: Event): boolean {
    return this.editing && event.target instanceof Node && this.source.contains(event.target);
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.cancelTimer();
    this.printQuery?.removeEventListener("change", this.redraw);
    window.removeEventListener(DIAGRAM_PAPER_EVENT, this.redraw);
    this.counter.value += 1;
  }
}

export const mermaidView = $view(mermaidSchema.node, () => (node, view, getPos) => new DiagramView(node, view, getPos));

// Turns a fenced code block with a diagram language into a diagram once the cursor leaves it.
/**
 * Turns the diagram fences between `from` and `to` that the selection is not in into diagrams
 * (the whole document when no stretch is given).
 */
export function diagramFenceTransaction(state: EditorState, stretches?: readonly (readonly [number, number])[]) {
  const mermaid = state.schema.nodes.mermaid;
  if (!mermaid) return null;
  const { from, to } = state.selection;
  const found = new Map<number, ProseNode>();
  for (const [start, end] of stretches ?? [[0, state.doc.content.size] as const]) {
    visitBlockStructure(state.doc, start, end, (node, pos) => {
      if (node.type.name !== "code_block" || !isDiagramLanguage(node.attrs.language)) return;
      const inside = from > pos && to < pos + node.nodeSize;
      if (!inside) found.set(pos, node);
    });
  }
  if (found.size === 0) return null;
  const tr = state.tr;
  for (const pos of [...found.keys()].sort((a, b) => b - a)) {
    const node = found.get(pos)!;
    tr.replaceWith(pos, pos + node.nodeSize, mermaid.create({ value: node.textContent, lang: node.attrs.language || "mermaid" }));
  }
  return tr;
}

/**
 * Where a diagram fence may have to turn into a diagram after `transactions`: the blocks they
 * changed, and the block the selection was in before them. Every other fence was turned the
 * last time, unless the selection was in it.
 */
export function diagramFenceStretches(transactions: readonly Transaction[], before: EditorState, after: EditorState) {
  const stretches: [number, number][] = [];
  const changed = changedBlocks(before.doc, after.doc);
  if (changed && changed.from < changed.to) stretches.push([changed.from, changed.to]);
  let { from, to } = before.selection;
  for (const tr of transactions) {
    from = tr.mapping.map(from, -1);
    to = tr.mapping.map(to, 1);
  }
  stretches.push([from, Math.max(from, to)]);
  return stretches;
}

export const mermaidFencePlugin = $prose(
  () =>
    new Plugin({
      key: new PluginKey("lumora-mermaid-fence"),
      // Nothing can have changed for a batch that moved neither the document nor the selection.
      appendTransaction: (trs, old, state) =>
        trs.some((tr) => tr.docChanged || tr.selectionSet)
          ? diagramFenceTransaction(state, diagramFenceStretches(trs, old, state))
          : null,
    }),
);

export const insertMermaidCommand = $command("InsertMermaid", () => () =>
  insertBlockWithParagraph((schema) => schema.nodes.mermaid?.create({ value: SAMPLE_DIAGRAM, lang: "mermaid" }) ?? null),
);

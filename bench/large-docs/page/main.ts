// The formatted editor alone on a page, as the bare kit, as the program's editor without the
// large-document pieces ("before") and with them ("after"), driven through `window.largeTest`.
import "../../../web/styles/index.css";
import "@milkdown/crepe/theme/common/style.css";
import { Crepe } from "@milkdown/crepe";
import { editorViewCtx, parserCtx, remarkCtx, schemaCtx } from "@milkdown/kit/core";
import type { Node } from "@milkdown/kit/prose/model";
import { EditorState, TextSelection, type Transaction } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { syncHeadingIdPlugin, syncListOrderPlugin } from "@milkdown/kit/preset/commonmark";
import { keepTableAlignPlugin } from "@milkdown/kit/preset/gfm";
import { createKit } from "../../../web/editor/kit";
import { newlineOf, toEditorMarkdown } from "../../../web/editor/blankLines";
import { documentText } from "../../../web/editor/writeBack";
import { DocumentLoader, useLargeDocuments, planLoading, writtenText } from "../../../web/editor/large/index";
import { blockCaches } from "../../../web/editor/large/serializer";
import { loadingKey } from "../../../web/editor/large/loader";
import { pieceKitText, type LoadPlan } from "../../../web/editor/large/loadPlan";
import { LinearSerializerState } from "../../../web/editor/large/serializerState";
import { randomEdit, seeded } from "../../../web/editor/large/testing/edits";
// @ts-expect-error plain JavaScript module shared with the benchmark
import { generateDocument } from "../generate.mjs";

type Kind = "bare" | "before" | "after";

let crepe: Crepe | null = null;
let loader: DocumentLoader | null = null;
let loaded: Promise<void> = Promise.resolve();
let opened: ReturnType<typeof planLoading> | null = null;
let kind: Kind = "after";
let newline: "\n" | "\r\n" = "\n";
let lastWrite = 0;
let written = "";
const writes: number[] = [];

function view(): EditorView {
  if (!crepe) throw new Error("no editor");
  return crepe.editor.action((ctx) => ctx.get(editorViewCtx));
}

/**
 * The whole document through the full serialiser, without the block cache: the kit's writer with
 * the program's fidelity passes, which the block-by-block write-back must match byte for byte.
 */
function kitMarkdown(doc: Node = view().state.doc): string {
  return crepe!.editor.action((ctx) => LinearSerializerState.create(ctx.get(schemaCtx), ctx.get(remarkCtx))(doc));
}

let kitPassesOf: Crepe | null = null;
/**
 * What the kit's own list-label, heading-id and table-alignment passes (which the program
 * replaces) would still change in the current document, or null when they would change nothing.
 */
async function structureMismatch(): Promise<string | null> {
  const v = view();
  if (kitPassesOf !== crepe) {
    kitPassesOf = crepe;
    await crepe!.editor.action(async (ctx) => {
      // Builds the kit's passes for this editor without putting them into it.
      await syncListOrderPlugin(ctx)();
      await syncHeadingIdPlugin(ctx)();
      await keepTableAlignPlugin(ctx)();
    });
  }
  const { state } = v;
  const labels = syncListOrderPlugin.plugin().spec.appendTransaction?.([state.tr], state, state);
  if (labels && !labels.doc.eq(state.doc)) return "list labels";
  // The kit's alignment pass looks at what changed since a state; from an empty one, that is all.
  const empty = EditorState.create({ schema: state.schema });
  const alignment = keepTableAlignPlugin.plugin().spec.appendTransaction?.([state.tr], empty, state);
  if (alignment && !alignment.doc.eq(state.doc)) return "table alignment";
  let ids: Transaction | null = null;
  const probe = { state, composing: false, dispatch: (tr: Transaction) => (ids = tr) } as unknown as EditorView;
  syncHeadingIdPlugin.plugin().spec.view?.(probe);
  if (ids !== null && !(ids as Transaction).doc.eq(state.doc)) return "heading ids";
  return null;
}

/** Everything after the first piece, read and put in as one step, as the last step of an arrival. */
function insertRest(plan: LoadPlan): void {
  crepe!.editor.action((ctx) => {
    const v = ctx.get(editorViewCtx);
    const parse = ctx.get(parserCtx);
    const nodes: Node[] = [];
    for (const piece of plan.rest) (parse(pieceKitText(piece)) as Node).forEach((block) => nodes.push(block));
    const { doc } = v.state;
    const at = loadingKey.getState(v.state) ?? doc.content.size;
    const tr = v.state.tr.insert(at, nodes);
    const end = tr.mapping.map(at, 1);
    // The kit's trailing paragraph after the first piece: the whole document decides it afresh.
    const after = doc.slice(at).content;
    const only = after.childCount === 1 ? after.firstChild : null;
    if (only && only.type.name === "paragraph" && only.content.size === 0) tr.delete(end, end + only.nodeSize);
    v.dispatch(tr.setMeta(loadingKey, end).setMeta("addToHistory", false));
    blockCaches.get(ctx)?.prime(v.state.doc, at, end);
  });
}

function writeBack(): void {
  const t0 = performance.now();
  written = kind === "bare" ? crepe!.getMarkdown() : kind === "after" ? writtenText(crepe!, newline)! : documentText(crepe!.getMarkdown(), newline);
  lastWrite = performance.now() - t0;
  writes.push(lastWrite);
}

const api = {
  /**
   * `userAgent` stands for the engine's own, where the large-document pieces choose by engine;
   * `whole` puts everything after the first piece in at once, in one step, instead of piece by
   * piece (typing figures of documents whose arrival takes minutes).
   */
  async open(which: Kind, markdown: string, options: { pieces?: boolean; userAgent?: string; whole?: boolean } = {}) {
    await api.close();
    kind = which;
    newline = newlineOf(markdown);
    writes.length = 0;
    const root = document.getElementById("editor")!;
    const t0 = performance.now();
    let plan = which === "after" && options.pieces !== false ? planLoading(markdown) : null;
    if (which === "bare") {
      crepe = new Crepe({ root, defaultValue: markdown });
    } else {
      const start = plan;
      const startText = () => (start ? start.first : toEditorMarkdown(markdown));
      crepe = createKit({ root, defaultValue: which === "after" ? "" : startText(), documentPath: () => null });
      if (which === "after") useLargeDocuments(crepe.editor, { userAgent: options.userAgent, startText });
    }
    await crepe.create();
    const created = performance.now() - t0;
    const v = view();
    const dispatch = v.dispatch.bind(v);
    // Write back after every document change, as the formatted view does; not while the
    // document is still arriving.
    v.dispatch = (tr: Transaction) => {
      dispatch(tr);
      if (loader?.loading) return;
      if (tr.docChanged && tr.getMeta("addToHistory") !== false) writeBack();
    };
    if (plan && options.whole) {
      insertRest(plan);
      plan = null;
    }
    loaded = new Promise<void>((resolve) => {
      if (!plan) return resolve();
      loader = new DocumentLoader(crepe!, plan, resolve);
      if (!loader.loading) resolve();
    });
    opened = plan;
    return { created };
  },
  /** How many pieces the document was read in (cuts the rest when still uncut). */
  pieces: () => (opened?.hasRest ? opened.rest.length + 1 : 1),
  /** How many of the pieces after the first the page's workers read. */
  piecesFromWorkers: () => loader?.piecesFromWorkers ?? 0,
  /** Resolves once the whole document is in the editor. */
  loaded: () => loaded,
  loading: () => loader?.loading ?? false,
  async close() {
    loader?.cancel();
    loader = null;
    if (crepe) await crepe.destroy().catch(() => undefined);
    crepe = null;
    document.getElementById("editor")!.replaceChildren();
  },
  kitMarkdown: () => kitMarkdown(),
  markdown: () => crepe!.getMarkdown(),
  view: () => view(),
  docJSON: () => view().state.doc.toJSON(),
  written: () => written,
  writes: () => [...writes],
  lastWrite: () => lastWrite,
  blocks: () => view().state.doc.childCount,
  /** The selection's head and the document's size, as the editor holds them. */
  selection: () => ({ type: view().state.selection.toJSON().type as string, head: view().state.selection.head, anchor: view().state.selection.anchor, size: view().state.doc.content.size }),
  cacheStats: () => {
    const cache = crepe!.editor.action((ctx) => blockCaches.get(ctx));
    return cache ? { ...cache.stats } : null;
  },
  /** Puts the caret at the end of the top-level block `index`, scrolled into view. */
  caretInBlock(index: number) {
    const v = view();
    let pos = 0;
    for (let i = 0; i < index && i < v.state.doc.childCount; i++) pos += v.state.doc.child(i).nodeSize;
    const sel = TextSelection.near(v.state.doc.resolve(Math.min(pos + 1, v.state.doc.content.size)));
    // Focused first: the editor scrolls only a focused selection into view.
    v.focus();
    v.dispatch(v.state.tr.setSelection(sel).scrollIntoView());
  },
  /**
   * Applies `count` random edits from `seed`, each through the editor's dispatch, and after each
   * compares the text written back with the kit's own full serialisation. Returns the first
   * difference, or null.
   */
  structureMismatch,
  async randomEdits(seed: number, count: number) {
    const random = seeded(seed);
    const v = view();
    const done: string[] = [];
    for (let i = 0; i < count; i++) {
      let edit;
      try {
        // Some random steps do not fit the schema; those are skipped.
        edit = randomEdit(v.state, random);
        if (!edit) continue;
        v.dispatch(edit.tr);
      } catch {
        continue;
      }
      done.push(edit.name);
      const expected = kitMarkdown();
      const actual = crepe!.getMarkdown();
      if (actual !== expected) return { step: i, edits: done.slice(-5), expected, actual };
      // The document text written back, converted block by block, as from the whole text.
      const text = writtenText(crepe!, newline);
      const whole = documentText(expected, newline);
      if (text !== whole) return { step: i, edits: done.slice(-5), expected: whole, actual: text };
      // Like the kit's, the label pass skips a batch holding a transaction of a plugin (the
      // trailing paragraph, say) and catches up at the next plain one, as here.
      v.dispatch(v.state.tr.scrollIntoView());
      const structure = await structureMismatch();
      if (structure !== null) return { step: i, edits: done.slice(-5), structure };
    }
    return null;
  },
};

// ---- benchmark: opening and typing, measured inside the page ----

interface Task {
  start: number;
  end: number;
}
/** What `largeBench.status()` reports of an opening. */
export interface OpenFigures {
  bytes: number;
  blocks: number;
  firstScreen: number | null;
  created: number | null;
  settled: number | null;
  longest: number;
  error: string | null;
}

let figures: OpenFigures | null = null;
let tasks: Task[] = [];
let observer: PerformanceObserver | null = null;
let keyLatencies: number[] = [];
// From putting the caret in the middle to the frame after its paint.
let caretFrame: number | null = null;

/** Runs `done` once the next frame has been painted. */
function afterNextFrame(done: () => void): void {
  requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = done;
    channel.port2.postMessage(null);
  });
}
let openedAt = 0;
let listening = false;
let busy: Task[] = [];
let heartbeat = 0;
let lastBeat = 0;

const bench = {
  /**
   * Starts opening a generated document of about `bytes` (`whole`: the rest in one step after the
   * first piece); poll `status` for the figures.
   */
  start(which: Kind, bytes: number, whole = false) {
    const markdown = generateDocument(bytes) as string;
    tasks = [];
    busy = [];
    observer?.disconnect();
    if (PerformanceObserver.supportedEntryTypes?.includes("longtask")) {
      observer = new PerformanceObserver((list) => {
        for (const e of list.getEntries()) tasks.push({ start: e.startTime, end: e.startTime + e.duration });
      });
      observer.observe({ type: "longtask", buffered: false });
    }
    // A 10 ms timer whose late runs show the main thread's busy stretches at once (long-task
    // entries arrive some time after their task), and stand for them where the engine has none
    // (WebKit).
    const beating = ++heartbeat;
    lastBeat = performance.now();
    const beat = () => {
      const now = performance.now();
      if (now - lastBeat > 60) busy.push({ start: lastBeat + 10, end: now });
      lastBeat = now;
      if (heartbeat === beating) setTimeout(beat, 10);
    };
    setTimeout(beat, 10);
    const f: OpenFigures = { bytes: markdown.length, blocks: 0, firstScreen: null, created: null, settled: null, longest: 0, error: null };
    figures = f;
    openedAt = 0;
    // The opening starts in a task of its own: making up the document is not part of it.
    setTimeout(() => {
      const t0 = performance.now();
      openedAt = t0;
      // The first frame that shows the editor's text.
      const watch = () => {
        const editable = document.querySelector("#editor .ProseMirror[contenteditable=true]");
        if (editable && editable.childElementCount > 0) f.firstScreen = performance.now() - t0;
        else requestAnimationFrame(watch);
      };
      requestAnimationFrame(watch);
      api
        .open(which, markdown, { whole })
        .then(() => api.loaded())
        .then(() => {
          f.created = performance.now() - t0;
          f.blocks = api.blocks();
        })
        .catch((e: unknown) => {
          f.error = String(e);
        });
    }, 0);
    return f.bytes;
  },
  /**
   * The figures so far. The page counts as settled once its main thread has been free for a
   * second after the editor was created; `settled` is then the end of the last busy stretch (or
   * creation).
   */
  status(): OpenFigures | null {
    const f = figures;
    if (!f || openedAt === 0) return f;
    // Only the opening's share of the tasks (the one that made up the document ends as it starts).
    // A busy stretch that has just ended, before the timer could run.
    const now = performance.now();
    const stretches = heartbeat > 0 && now - lastBeat > 60 ? [...busy, { start: lastBeat + 10, end: now }] : busy;
    const opening = (observer ? tasks : stretches).filter((t) => t.end > openedAt).map((t) => ({ start: Math.max(t.start, openedAt), end: t.end }));
    f.longest = opening.reduce((m, t) => Math.max(m, t.end - t.start), 0);
    if (f.created !== null && f.settled === null) {
      const lastEnd = Math.max(0, ...[...opening, ...stretches].map((t) => t.end - openedAt));
      const quietSince = Math.max(lastEnd, f.created);
      if (now - openedAt - quietSince > 1000) {
        f.settled = quietSince;
        // The timer stops: it would only weigh on the typing measured next.
        heartbeat++;
      }
    }
    return f;
  },
  /** Starts timing key presses: from the key's event to the frame after its paint. */
  startTyping(blockIndex: number) {
    keyLatencies = [];
    writes.length = 0;
    caretFrame = null;
    const t = performance.now();
    api.caretInBlock(blockIndex);
    afterNextFrame(() => (caretFrame = performance.now() - t));
    if (listening) return;
    listening = true;
    window.addEventListener(
      "keydown",
      (event) => {
        const t = event.timeStamp;
        afterNextFrame(() => keyLatencies.push(performance.now() - t));
      },
      { capture: true },
    );
  },
  keyCount: () => keyLatencies.length,
  typing: () => ({ keys: [...keyLatencies], writes: [...writes], caret: caretFrame }),
};

declare global {
  interface Window {
    largeTest: typeof api;
    largeBench: typeof bench;
  }
}
window.largeTest = api;
window.largeBench = bench;

// The formatted editor alone on a page, as the bare kit, as the program's editor without the
// large-document pieces ("before") and with them ("after"), driven through `window.largeTest`.
import "../../../styles/index.css";
import "@milkdown/crepe/theme/common/style.css";
import { Crepe } from "@milkdown/crepe";
import { editorViewCtx, remarkCtx, schemaCtx } from "@milkdown/kit/core";
import type { Node } from "@milkdown/kit/prose/model";
import { TextSelection, type Transaction } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { SerializerState } from "@milkdown/kit/transformer";
import { createKit } from "../../kit";
import { newlineOf, toEditorMarkdown } from "../../blankLines";
import { documentText } from "../../writeBack";
import { largeDocuments } from "../index";
import { blockCaches } from "../serializer";
import { randomEdit } from "./edits";

type Kind = "bare" | "before" | "after";

let crepe: Crepe | null = null;
let kind: Kind = "after";
let newline: "\n" | "\r\n" = "\n";
let lastWrite = 0;
let written = "";
const writes: number[] = [];

function view(): EditorView {
  if (!crepe) throw new Error("no editor");
  return crepe.editor.action((ctx) => ctx.get(editorViewCtx));
}

/** The whole document through the kit's own serialiser, untouched by the program. */
function kitMarkdown(doc: Node = view().state.doc): string {
  return crepe!.editor.action((ctx) => SerializerState.create(ctx.get(schemaCtx), ctx.get(remarkCtx))(doc));
}

function writeBack(): void {
  const t0 = performance.now();
  const text = crepe!.getMarkdown();
  written = kind === "bare" ? text : documentText(text, newline);
  lastWrite = performance.now() - t0;
  writes.push(lastWrite);
}

const api = {
  async open(which: Kind, markdown: string) {
    await api.close();
    kind = which;
    newline = newlineOf(markdown);
    writes.length = 0;
    const root = document.getElementById("editor")!;
    const t0 = performance.now();
    if (which === "bare") {
      crepe = new Crepe({ root, defaultValue: markdown });
    } else {
      crepe = createKit({ root, defaultValue: toEditorMarkdown(markdown), theme: "light", documentPath: () => null });
      if (which === "after") crepe.editor.use(largeDocuments);
    }
    await crepe.create();
    const created = performance.now() - t0;
    const v = view();
    const dispatch = v.dispatch.bind(v);
    // Write back after every document change, as the formatted view does.
    v.dispatch = (tr: Transaction) => {
      dispatch(tr);
      if (tr.docChanged && tr.getMeta("addToHistory") !== false) writeBack();
    };
    return { created };
  },
  async close() {
    if (crepe) await crepe.destroy().catch(() => undefined);
    crepe = null;
    document.getElementById("editor")!.replaceChildren();
  },
  kitMarkdown: () => kitMarkdown(),
  markdown: () => crepe!.getMarkdown(),
  written: () => written,
  writes: () => [...writes],
  lastWrite: () => lastWrite,
  blocks: () => view().state.doc.childCount,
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
    v.dispatch(v.state.tr.setSelection(sel).scrollIntoView());
    v.focus();
  },
  /**
   * Applies `count` random edits from `seed`, each through the editor's dispatch, and after each
   * compares the text written back with the kit's own full serialisation. Returns the first
   * difference, or null.
   */
  randomEdits(seed: number, count: number) {
    let state = seed >>> 0 || 1;
    const random = () => {
      state ^= state << 13;
      state >>>= 0;
      state ^= state >>> 17;
      state ^= state << 5;
      state >>>= 0;
      return state / 0x100000000;
    };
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
    }
    return null;
  },
};

declare global {
  interface Window {
    largeTest: typeof api;
  }
}
window.largeTest = api;

// The pieces that keep large documents as quick to open and edit as small ones.
import type { Crepe } from "@milkdown/crepe";
import type { Ctx, SliceType, TimerType } from "@milkdown/kit/ctx";
import {
  EditorStateReady,
  defaultValueCtx,
  editorStateTimerCtx,
  editorViewCtx,
  editorViewTimerCtx,
  type Editor,
} from "@milkdown/kit/core";
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import { $prose, addTimer } from "@milkdown/kit/utils";
import "./large.css";
import { blockWindow } from "./blockWindow";
import { deferredViews } from "./deferredViews";
import { markOffscreenBlocks, offscreenBlocks } from "./offscreen";
import { loadingEnd } from "./loader";
import type { Newline } from "../blankLines";
import { documentText } from "../writeBack";
import { blockCaches, blockSerializer } from "./serializer";
import { useStructurePasses } from "./structure";

export { blockCaches } from "./serializer";
export { DocumentLoader, isLoadingStep, readPendingInput } from "./loader";
export { FIRST_PIECE_SIZE, planLoading, withRest, type LoadPlan } from "./loadPlan";

// The kit's block handle sets this attribute on the first key press; a style rule of the kit
// that depends on it then restyles every element of the document at once (seconds in a long
// one). Set while the editor still holds only its first screen, it costs nothing.
const draggingPreset = $prose(
  () =>
    new Plugin({
      key: new PluginKey("lumora-dragging-preset"),
      view: (view) => {
        if (view.dom.dataset.dragging === undefined) view.dom.dataset.dragging = "false";
        return {};
      },
    }),
);

/**
 * The document text of the editor's content: converted block by block where the block cache can
 * (LF documents), otherwise from the whole serialisation. Null when the kit cannot serialise.
 */
export function writtenText(crepe: Crepe, newline: Newline): string | null {
  try {
    if (newline === "\n") {
      const text = crepe.editor.action((ctx) => blockCaches.get(ctx)?.documentText(ctx.get(editorViewCtx).state.doc) ?? null);
      if (text !== null) return text;
    }
    const text = crepe.getMarkdown();
    return typeof text === "string" ? documentText(text, newline) : null;
  } catch {
    return null;
  }
}

// The kit builds its editor in one go, well over the time of a frame: it reads the document,
// then builds the view with every block and the views of its features. The reading and the view
// each wait for a timer that lets a frame (and any input) through first. The view's timer is set
// once the reading is done: set at the start with the reading's, it was long due when the reading
// ended and ran right after it, before any other task, as one stretch of work.
const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
const breakBefore = (timers: SliceType<TimerType[], string>, name: string, after: TimerType | null) =>
  addTimer(
    async (ctx) => {
      if (after) await ctx.wait(after);
      await nextTask();
    },
    timers,
    name,
  );
const breakBeforeReading = breakBefore(editorStateTimerCtx, "lumora-break-before-reading", null);
const breakBeforeView = breakBefore(editorViewTimerCtx, "lumora-break-before-view", EditorStateReady);

function setStartText(ctx: Ctx, text: string): void {
  if (text.includes("$")) fetchFaces(MATH_FACES);
  ctx.set(defaultValueCtx, text);
}

// The start text's blank-line pass parses it, about as long as the kit's own reading of it (both
// among the page's first parses, their code not yet compiled): it gets a task of its own between
// the kit's set-up and the reading.
const startTextAlone = (startText: () => string) =>
  addTimer(
    async (ctx) => {
      await nextTask();
      setStartText(ctx, startText());
      await nextTask();
    },
    editorStateTimerCtx,
    "lumora-start-text",
  );

export interface LargeDocumentOptions {
  /** The engine to choose for, in place of the running one. */
  userAgent?: string;
  /** The editor's start text, in place of the kit's default value: made once the kit is set up. */
  startText?: () => string;
  /**
   * The start text is short: made, read and built in one go, so that the editor's first frame
   * shows it. The steps of a long one each let a frame and input through first; for a short one
   * that only drew the page once without the editor and held the editor back by a frame.
   */
  shortStart?: boolean;
}

// The faces a document's first screen is drawn with, asked for as the kit sets up. WebKit decodes
// a web font in the task its data arrives in; a face first asked for by the first screen's layout
// was fetched and decoded only then, most of that layout's time (80-140 ms of 150-210 at 1 MB).
const FIRST_SCREEN_FACES = ["--font-doc", "italic --font-doc", "bold --font-doc", "600 --font-doc", "--font-code", "--font-ui"];
// The math renderer's faces its most common formulas use, for a start text that holds math.
const MATH_FACES = ["KaTeX_Main", "italic KaTeX_Math", "KaTeX_Size1", "KaTeX_Size2"];
const fetched = new Set<string>();

let facesDue: string[] = [];

// Asked for at the next frame, before its style and layout: reading the font variables works out
// the page's style, which that frame does anyway. Read during the editor's set-up, it cost a style
// pass of its own at every start.
function fetchFaces(faces: readonly string[]): void {
  if (typeof document === "undefined" || !document.fonts) return;
  const fresh = faces.filter((face) => !fetched.has(face));
  if (fresh.length === 0) return;
  for (const face of fresh) fetched.add(face);
  if (facesDue.length === 0) requestAnimationFrame(loadDueFaces);
  facesDue.push(...fresh);
}

function loadDueFaces(): void {
  const faces = facesDue;
  facesDue = [];
  const style = getComputedStyle(document.documentElement);
  for (const face of faces) {
    const resolved = face.replace(/(--font-\w+)|(KaTeX_\w+)/, (name, variable: string | undefined) => `16px ${variable ? style.getPropertyValue(variable) || "serif" : name}`);
    document.fonts.load(resolved).catch(() => undefined);
  }
}

/** Adds the large-document pieces to an editor that has not been created yet. */
export function useLargeDocuments(editor: Editor, { userAgent, startText, shortStart = false }: LargeDocumentOptions = {}): void {
  markOffscreenBlocks(document.documentElement, userAgent);
  fetchFaces(FIRST_SCREEN_FACES);
  useStructurePasses(editor);
  editor.use([blockSerializer, loadingEnd, draggingPreset]);
  if (shortStart) {
    // Runs after the kit's own configuration, whose default value it replaces.
    if (startText) editor.config((ctx) => setStartText(ctx, startText()));
  } else {
    editor.use([breakBeforeReading, breakBeforeView]);
    if (startText) editor.use(startTextAlone(startText));
  }
  if (offscreenBlocks() !== "keep") editor.use([blockWindow, deferredViews]);
}

// The formatted view of one tab: the editor kit with the program's conventions. The store owns
// the text; this view takes it at creation and writes its whole serialisation back after every
// document change.
import "@milkdown/crepe/theme/common/style.css";
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { Crepe } from "@milkdown/crepe";
import { editorViewCtx } from "@milkdown/kit/core";
import type { Transaction } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { newlineOf } from "./blankLines";
import { FrontMatterNote, frontMatterKeys, splitShown } from "./frontMatterNote";
import { createKit } from "./kit";
import { keepHistory, restoreHistory } from "./keptHistory";
import { keepPlace, restoreRichPlace, richPlace, scrollRichToPlace, takePlace, type Place } from "./keptPlace";
import { KeptText } from "./keptText";
import { NESTING_LIMIT, nestsTooDeep } from "./nesting";
import { startWithoutDeadlines } from "./startTimers";
import { loadCodeBlockEditor } from "./codeBlocks";
import { mayHoldCodeBlock } from "./codeBlockText";
import { keepSpellChecked, richSweepTarget } from "./spellSweep";
import { DocumentLoader, FIRST_PIECE_SIZE, useLargeDocuments, planLoading, readPendingInput, withRest, writtenText, type LoadPlan } from "./large";

export interface RichEditorProps {
  tabId: string;
  initialMarkdown: string;
  documentPath: string | null;
  /** Another theme builds the editor anew, so that diagrams draw in its colours. */
  theme: "light" | "dark";
  onChange: (markdown: string) => void;
  onReady?: (markdown: string) => void;
  onError?: (message: string) => void;
  /**
   * Shows the tab in the markdown view: where its front matter is edited, and where a text that
   * cannot be shown formatted is offered.
   */
  onShowSource?: () => void;
  /**
   * False: every block is written by the writer, also those not edited (for checks of the
   * writer itself). By default the file's own text of the blocks not edited is kept.
   */
  keepUnedited?: boolean;
}

// Said in the user's words: the kit's own messages name its internal steps.
const START_FAILURE = "This document could not be shown as formatted text. Its text is kept: the markdown view shows it.";
const TOO_DEEP = `This document nests quotes, lists or brackets more than ${NESTING_LIMIT} levels deep, too deep to show as formatted text. Its text is kept: the markdown view shows it.`;

function typingElsewhere(root: HTMLElement): boolean {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || root.contains(active)) return false;
  return (
    active instanceof HTMLInputElement ||
    active instanceof HTMLTextAreaElement ||
    active instanceof HTMLSelectElement ||
    active.isContentEditable
  );
}

/** Puts the user back at `place`; scrolls again a frame later, should the page have grown meanwhile. */
function restorePlace(view: EditorView, stage: HTMLElement, place: Place): void {
  restoreRichPlace(view, stage, place);
  const set = stage.scrollTop;
  requestAnimationFrame(() => {
    if (stage.scrollTop === set && !view.isDestroyed) scrollRichToPlace(view, stage, place);
  });
}

export function RichEditor(props: RichEditorProps) {
  const { tabId, theme } = props;
  const rootRef = useRef<HTMLDivElement>(null);
  const latest = useRef(props);
  latest.current = props;
  const pending = useRef<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const shownView = useRef<EditorView | null>(null);

  // The user's place, kept while the editor is still on screen (before the view or the tab
  // that replaces it is drawn), for the next editor of this tab.
  useLayoutEffect(() => {
    const stage = rootRef.current?.closest<HTMLElement>(".stage");
    return () => {
      const view = shownView.current;
      if (view && stage) keepPlace(tabId, richPlace(view, stage));
    };
  }, [tabId, theme]);

  useEffect(() => {
    const root = rootRef.current;
    if (!root) return;
    const start = pending.current ?? latest.current.initialMarkdown;
    const place = takePlace(tabId);
    pending.current = null;
    const newline = newlineOf(start);
    // The kit's parser drops a byte-order mark; it is the file's, so every write-back keeps it.
    const mark = start.startsWith("\uFEFF") ? "\uFEFF" : "";
    const { head, body } = splitShown(start.slice(mark.length));
    // An edit made before a long text's outline arrived wrote the writer's whole text; once it is
    // in, the text is written again with the file's own text of the blocks not edited.
    const kept =
      latest.current.keepUnedited === false
        ? null
        : new KeptText(body, () => {
            if (!alive || !changed) return;
            const text = wholeText();
            if (text !== null) latest.current.onChange(text);
          });
    const written = () => {
      const text = writtenText(crepe, newline);
      return text === null ? null : mark + head + (kept ? kept.text(text) : text);
    };
    let alive = true;
    let destroyed = false;
    let changed = false;
    let crepe: Crepe;
    let view: EditorView | null = null;
    // A long document arrives in pieces after the first screen; until the last one is in, an
    // edit writes back the editor's text followed by the rest not yet read, as the file has it.
    let loader: DocumentLoader | null = null;
    let plan: LoadPlan;
    let spelling: { stop(): void } | null = null;

    const ready = (text: string) => (latest.current.onReady ?? latest.current.onChange)(text);
    const wholeText = (rest = loader?.unread() ?? null) => {
      const text = written();
      return text !== null && rest !== null ? withRest(text, rest, newline) : text;
    };
    const destroyOnce = () => {
      if (destroyed) return;
      destroyed = true;
      crepe.destroy().catch(() => undefined);
    };

    const fail = (message: string) => {
      setError(message);
      latest.current.onError?.(message);
    };
    if (nestsTooDeep(body)) {
      fail(TOO_DEEP);
      return;
    }

    try {
      // Asked for at once, the code blocks' editor arrives sooner; the editor's view waits for it.
      if (mayHoldCodeBlock(body)) loadCodeBlockEditor().catch(() => undefined);
      plan = planLoading(body);
      const startPlan = plan;
      crepe = createKit({
        root,
        defaultValue: "",
        documentPath: () => latest.current.documentPath,
      });
      // A text of a piece or less is short enough to be built in one go.
      useLargeDocuments(crepe.editor, { startText: () => startPlan.first, shortStart: body.length <= FIRST_PIECE_SIZE });
      // The last plugin put in: it sees every other one's timer.
      crepe.editor.use(startWithoutDeadlines());
    } catch (failure) {
      console.error(failure);
      fail(START_FAILURE);
      return;
    }

    crepe
      .create()
      .then(() => {
        if (!alive) {
          destroyOnce();
          return;
        }
        crepe.editor.action((ctx) => {
          const shown = ctx.get(editorViewCtx);
          view = shown;
          shownView.current = shown;
          const dispatch = shown.dispatch.bind(shown);
          shown.dispatch = (tr: Transaction) => {
            dispatch(tr);
            if (!alive || !tr.docChanged || tr.getMeta("addToHistory") === false) return;
            changed = true;
            const text = wholeText();
            if (text !== null) latest.current.onChange(text);
          };
        });
        const whole = () => {
          // The writer's text of the document as read, unless an edit came first.
          if (!changed && kept) {
            const text = writtenText(crepe, newline);
            if (text !== null) kept.setRead(text);
          }
          const first = written();
          if (first !== null) (changed ? latest.current.onChange : ready)(first);
        };
        const stage = root.closest<HTMLElement>(".stage");
        // The history and the place of this tab's last editor, once the whole document is in;
        // a place only while the user has not moved since the editor showed.
        let untouched: { top: number; head: number } | null = null;
        const resume = () => {
          if (!view) return;
          // Read before the history, which may bring the last editor's document back.
          const moved = untouched && (stage?.scrollTop !== untouched.top || view.state.selection.head !== untouched.head);
          restoreHistory(tabId, view, start);
          if (place && stage && !moved) restorePlace(view, stage, place);
        };
        loader = new DocumentLoader(crepe, plan, () => {
          if (!alive) return;
          whole();
          resume();
        });
        const complete = !loader.loading;
        if (complete) whole();
        // A text field the user went on to while the editor started (a new file's name, say)
        // keeps the focus: keys meant for it must not land in the document.
        if (!typingElsewhere(root)) root.querySelector<HTMLElement>(".ProseMirror")?.focus({ preventScroll: true });
        if (complete) resume();
        else if (view && stage) untouched = { top: stage.scrollTop, head: view.state.selection.head };
        spelling = keepSpellChecked(richSweepTarget(root), root);
      })
      .catch((failure: unknown) => {
        if (!alive) return;
        console.error(failure);
        fail(START_FAILURE);
      });

    return () => {
      spelling?.stop();
      shownView.current = null;
      // Typing not yet read by the editor counts as a change (its write-back runs while alive).
      if (loader) readPendingInput(crepe);
      alive = false;
      // Unchanged and still arriving: the next creation starts from the whole text again.
      const partial = loader?.loading === true && !changed;
      if (partial) pending.current = start;
      // Changed and still arriving: the unread rest follows the editor's text as the file has it.
      const rest = loader?.stopWithRest() ?? null;
      const text = partial ? null : wholeText(rest);
      // The tab's next editor (another visit, another theme) goes on with this one's undo history.
      if (view && text !== null && rest === null) keepHistory(tabId, view, text);
      if (text !== null) {
        pending.current = text;
        if (changed) latest.current.onChange(text);
        else ready(text);
      }
      // A kit still being created destroys itself once its creation has finished.
      try {
        destroyOnce();
      } catch {
        // nothing more to release
      }
    };
  }, [tabId, theme]);

  // Only the front matter's few lines are read: the rest of the text is not passed over.
  const head = useMemo(() => splitShown(props.initialMarkdown.replace(/^\uFEFF/, "")).head, [props.initialMarkdown]);
  const keys = useMemo(() => (head === "" ? null : frontMatterKeys(head)), [head]);

  return (
    <div className="editor-frame" data-testid="rich-editor" data-tab-id={tabId}>
      {error !== null && (
        <div className="editor-error" role="alert">
          <p>{error}</p>
          {props.onShowSource && (
            <button type="button" className="button primary" onClick={props.onShowSource}>
              Show markdown
            </button>
          )}
        </div>
      )}
      {keys !== null && <FrontMatterNote keys={keys} onShowSource={props.onShowSource} />}
      <div ref={rootRef} className="editor-column editor-root" />
    </div>
  );
}

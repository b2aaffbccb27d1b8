// The formatted view of one tab: the editor kit with the program's conventions. The store owns
// the text; this view takes it at creation and writes its whole serialisation back after every
// document change.
import "@milkdown/crepe/theme/common/style.css";
import { useEffect, useRef, useState } from "react";
import type { Crepe } from "@milkdown/crepe";
import { editorViewCtx } from "@milkdown/kit/core";
import type { Transaction } from "@milkdown/kit/prose/state";
import { newlineOf } from "./blankLines";
import { splitFrontMatter } from "./frontMatter";
import { createKit } from "./kit";
import { NESTING_LIMIT, nestsTooDeep } from "./nesting";
import { startWithoutDeadlines } from "./startTimers";
import { loadCodeBlockEditor } from "./codeBlocks";
import { mayHoldCodeBlock } from "./codeBlockText";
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
  /** Offered where the text cannot be shown formatted: switches the tab to the markdown view. */
  onShowSource?: () => void;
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

export function RichEditor(props: RichEditorProps) {
  const { tabId, theme } = props;
  const rootRef = useRef<HTMLDivElement>(null);
  const latest = useRef(props);
  latest.current = props;
  const pending = useRef<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    const root = rootRef.current;
    if (!root) return;
    const start = pending.current ?? latest.current.initialMarkdown;
    pending.current = null;
    const newline = newlineOf(start);
    // The kit's parser drops a byte-order mark; it is the file's, so every write-back keeps it.
    const mark = start.startsWith("\uFEFF") ? "\uFEFF" : "";
    const { head, body } = splitFrontMatter(start.slice(mark.length));
    const written = () => {
      const text = writtenText(crepe, newline);
      return text === null ? null : mark + head + text;
    };
    let alive = true;
    let destroyed = false;
    let changed = false;
    let crepe: Crepe;
    // A long document arrives in pieces after the first screen; until the last one is in, an
    // edit writes back the editor's text followed by the rest not yet read, as the file has it.
    let loader: DocumentLoader | null = null;
    let plan: LoadPlan;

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
          const view = ctx.get(editorViewCtx);
          const dispatch = view.dispatch.bind(view);
          view.dispatch = (tr: Transaction) => {
            dispatch(tr);
            if (!alive || !tr.docChanged || tr.getMeta("addToHistory") === false) return;
            changed = true;
            const text = wholeText();
            if (text !== null) latest.current.onChange(text);
          };
        });
        const whole = () => {
          const first = written();
          if (first !== null) (changed ? latest.current.onChange : ready)(first);
        };
        loader = new DocumentLoader(crepe, plan, () => {
          if (alive) whole();
        });
        if (!loader.loading) whole();
        // A text field the user went on to while the editor started (a new file's name, say)
        // keeps the focus: keys meant for it must not land in the document.
        if (!typingElsewhere(root)) root.querySelector<HTMLElement>(".ProseMirror")?.focus();
      })
      .catch((failure: unknown) => {
        if (!alive) return;
        console.error(failure);
        fail(START_FAILURE);
      });

    return () => {
      // Typing not yet read by the editor counts as a change (its write-back runs while alive).
      if (loader) readPendingInput(crepe);
      alive = false;
      // Unchanged and still arriving: the next creation starts from the whole text again.
      const partial = loader?.loading === true && !changed;
      if (partial) pending.current = start;
      // Changed and still arriving: the unread rest follows the editor's text as the file has it.
      const rest = loader?.stopWithRest() ?? null;
      const text = partial ? null : wholeText(rest);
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
      <div ref={rootRef} className="editor-column editor-root" />
    </div>
  );
}

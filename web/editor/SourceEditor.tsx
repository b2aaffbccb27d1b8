import { useEffect, useLayoutEffect, useMemo, useRef } from "react";
import { primaryModifierPressed } from "../app/platform";
import { blinkTextCaret } from "./caretBlink";
import { SourceHistory, type Edit, type Selection } from "./sourceHistory";
import { keepSpellChecked, sourceSweepTarget } from "./spellSweep";
import { areaText, editedDocument } from "./sourceText";
import { tabMemory } from "./tabMemory";
import { keepPlace, restoreSourcePlace, sourcePlace, takePlace } from "./keptPlace";

export interface SourceEditorProps {
  /** The tab shown: each tab keeps its own history while the program runs. */
  tabId?: string;
  markdown: string;
  onChange: (markdown: string) => void;
}

type HistoryMove = "undo" | "redo";

function historyKey(event: KeyboardEvent): HistoryMove | null {
  if (!primaryModifierPressed(event) || event.altKey) return null;
  const key = event.key.toLowerCase();
  if (key === "z") return event.shiftKey ? "redo" : "undo";
  if (key === "y" && !event.shiftKey) return "redo";
  return null;
}

const selectionOf = (area: HTMLTextAreaElement): Selection => ({ start: area.selectionStart, end: area.selectionEnd });

/** A tab's history and the text its steps lead to. */
interface KeptHistory {
  history: SourceHistory;
  text: string;
}

const keptHistories = tabMemory<KeptHistory>();

/** The tab's kept history when it leads to `text`, else a fresh one (kept from now on). */
function historyFor(tabId: string | undefined, text: string): KeptHistory {
  const kept = tabId === undefined ? undefined : keptHistories.get(tabId);
  if (kept && kept.text === text) return kept;
  const fresh = { history: new SourceHistory(), text };
  if (tabId !== undefined) keptHistories.set(tabId, fresh);
  return fresh;
}

// The Markdown view: the document's text as stored, no conversion either way; its line ends and
// byte-order mark stay as the file has them. The history keeps the text area's own text.
export function SourceEditor({ tabId, markdown, onChange }: SourceEditorProps) {
  const ref = useRef<HTMLTextAreaElement>(null);
  // The document an edit here produced shows as the area's own value: no pass over a long text.
  const produced = useRef<{ document: string; shown: string } | null>(null);
  const shown = useMemo(
    () => (produced.current?.document === markdown ? produced.current.shown : areaText(markdown)),
    [markdown],
  );
  const stored = useRef(markdown);
  stored.current = markdown;
  // The tab's history, with the text its steps lead to; any other text arrived from outside.
  const kept = useRef<KeptHistory | null>(null);
  kept.current ??= historyFor(tabId, shown);
  const shownTab = useRef(tabId);
  const pending = useRef<{ selection: Selection; inputType: string } | null>(null);
  const change = useRef(onChange);
  change.current = onChange;
  // The text the area holds, as far as this component knows. The area is not a controlled one:
  // React would compare its whole value and write the whole text into its default value (its text
  // child) on every key, work that grows with the text.
  const inArea = useRef<string | null>(null);

  useLayoutEffect(() => {
    const area = ref.current;
    if (!area || inArea.current === shown) return;
    area.value = shown;
    inArea.current = shown;
    spelling.current?.replaced();
  }, [shown]);

  if (tabId !== shownTab.current) {
    shownTab.current = tabId;
    kept.current = historyFor(tabId, shown);
  } else if (shown !== kept.current.text) {
    kept.current.text = shown;
    kept.current.history.reset();
  }

  // The user's place in each tab: put back when the tab is shown here, kept when it goes (to
  // another tab or the other view) while the area still shows it.
  useLayoutEffect(() => {
    const area = ref.current;
    if (!area || tabId === undefined) return;
    const place = takePlace(tabId);
    if (place) restoreSourcePlace(area, place);
    return () => keepPlace(tabId, sourcePlace(area));
  }, [tabId]);

  useEffect(() => {
    // Only when first shown: the shell keeps this element when it hands over another tab's text.
    ref.current?.focus({ preventScroll: true });
  }, []);
  useEffect(() => (ref.current ? blinkTextCaret(ref.current) : undefined), []);
  // A new text in the area has no spelling marks yet.
  const spelling = useRef<{ replaced(): void } | null>(null);
  useEffect(() => {
    const area = ref.current;
    if (!area) return;
    const target = sourceSweepTarget(area);
    const sweep = keepSpellChecked(target, area);
    spelling.current = { replaced: () => (target.replaced(), sweep.refresh()) };
    return () => {
      spelling.current = null;
      sweep.stop();
    };
  }, []);

  useEffect(() => {
    const area = ref.current;
    if (!area) return;
    const apply = (edit: Edit | null) => {
      if (!edit) return;
      area.value = edit.text;
      inArea.current = edit.text;
      area.setSelectionRange(edit.selection.start, edit.selection.end);
      const document = editedDocument(stored.current, kept.current!.text, edit.text);
      produced.current = { document, shown: edit.text };
      kept.current!.text = edit.text;
      change.current(document);
    };
    const move = (which: HistoryMove) =>
      apply(which === "undo" ? kept.current!.history.undo(area.value) : kept.current!.history.redo(area.value));
    const onBeforeInput = (event: InputEvent) => {
      // The engine's own history (a context menu's Undo) would not know the steps kept here.
      if (event.inputType === "historyUndo" || event.inputType === "historyRedo") {
        event.preventDefault();
        move(event.inputType === "historyUndo" ? "undo" : "redo");
        return;
      }
      pending.current = { selection: selectionOf(area), inputType: event.inputType };
    };
    const onKeyDown = (event: KeyboardEvent) => {
      const which = historyKey(event);
      if (which) {
        event.preventDefault();
        move(which);
      } else if (event.key.startsWith("Arrow") || event.key === "Home" || event.key === "End" || event.key.startsWith("Page")) {
        kept.current!.history.seal();
      }
    };
    const onPointerDown = () => kept.current!.history.seal();
    area.addEventListener("beforeinput", onBeforeInput);
    area.addEventListener("keydown", onKeyDown);
    area.addEventListener("pointerdown", onPointerDown);
    return () => {
      area.removeEventListener("beforeinput", onBeforeInput);
      area.removeEventListener("keydown", onKeyDown);
      area.removeEventListener("pointerdown", onPointerDown);
    };
  }, []);

  // One element for the component's life: React then never revisits the area, which would write
  // its default value (its text child) on every key.
  const area = useMemo(
    () => (
      <textarea
        ref={ref}
        className="editor-column source-editor"
        data-testid="source-editor"
        aria-label="Markdown source"
        spellCheck
        wrap="off"
        onChange={(event) => {
          const area = event.currentTarget;
          const value = area.value;
          inArea.current = value;
          const after = selectionOf(area);
          const before = pending.current ?? { selection: after, inputType: "" };
          pending.current = null;
          kept.current!.history.record(kept.current!.text, value, before.selection, after, before.inputType);
          const document = editedDocument(stored.current, kept.current!.text, value);
          kept.current!.text = value;
          produced.current = { document, shown: value };
          change.current(document);
        }}
      />
    ),
    [],
  );

  return (
    <div className="editor-frame" data-tab-id={tabId}>
      {area}
    </div>
  );
}

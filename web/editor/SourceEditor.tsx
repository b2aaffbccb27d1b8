import { useEffect, useLayoutEffect, useMemo, useRef } from "react";
import { primaryModifierPressed } from "../app/platform";
import { blinkTextCaret } from "./caretBlink";
import { SourceHistory, type Edit, type Selection } from "./sourceHistory";
import { areaText, editedDocument } from "./sourceText";

export interface SourceEditorProps {
  /** The tab shown: its own history starts when another tab's text is handed over. */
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

// The Markdown view: the document's text as stored, no conversion either way; its line ends and
// byte-order mark stay as the file has them. The history keeps the text area's own text.
export function SourceEditor({ tabId, markdown, onChange }: SourceEditorProps) {
  const ref = useRef<HTMLTextAreaElement>(null);
  const history = useRef(new SourceHistory());
  // The document an edit here produced shows as the area's own value: no pass over a long text.
  const produced = useRef<{ document: string; shown: string } | null>(null);
  const shown = useMemo(
    () => (produced.current?.document === markdown ? produced.current.shown : areaText(markdown)),
    [markdown],
  );
  const stored = useRef(markdown);
  stored.current = markdown;
  // The text the history's steps lead to; any other text arrived from outside.
  const known = useRef(shown);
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
  }, [shown]);

  if (shown !== known.current || tabId !== shownTab.current) {
    known.current = shown;
    shownTab.current = tabId;
    history.current.reset();
  }

  useEffect(() => {
    // Only when first shown: the shell keeps this element when it hands over another tab's text.
    ref.current?.focus();
  }, []);
  useEffect(() => (ref.current ? blinkTextCaret(ref.current) : undefined), []);

  useEffect(() => {
    const area = ref.current;
    if (!area) return;
    const apply = (edit: Edit | null) => {
      if (!edit) return;
      area.value = edit.text;
      inArea.current = edit.text;
      area.setSelectionRange(edit.selection.start, edit.selection.end);
      const document = editedDocument(stored.current, known.current, edit.text);
      produced.current = { document, shown: edit.text };
      known.current = edit.text;
      change.current(document);
    };
    const move = (which: HistoryMove) =>
      apply(which === "undo" ? history.current.undo(area.value) : history.current.redo(area.value));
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
        history.current.seal();
      }
    };
    const onPointerDown = () => history.current.seal();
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
          history.current.record(known.current, value, before.selection, after, before.inputType);
          const document = editedDocument(stored.current, known.current, value);
          known.current = value;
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

import { useEffect, useMemo, useRef } from "react";
import { areaText, editedDocument } from "./sourceText";

export interface SourceEditorProps {
  markdown: string;
  onChange: (markdown: string) => void;
}

// The Markdown view: the document's text as stored, no conversion either way; its line ends and
// byte-order mark stay as the file has them.
export function SourceEditor({ markdown, onChange }: SourceEditorProps) {
  const ref = useRef<HTMLTextAreaElement>(null);
  useEffect(() => {
    // Only when first shown: the shell keeps this element when it hands over another tab's text.
    ref.current?.focus();
  }, []);
  // The document an edit here produced shows as the area's own value: no pass over a long text.
  const produced = useRef<{ document: string; shown: string } | null>(null);
  const shown = useMemo(
    () => (produced.current?.document === markdown ? produced.current.shown : areaText(markdown)),
    [markdown],
  );

  return (
    <div className="editor-frame">
      <textarea
        ref={ref}
        className="editor-column source-editor"
        data-testid="source-editor"
        aria-label="Markdown source"
        spellCheck
        wrap="off"
        value={shown}
        onChange={(event) => {
          const value = event.currentTarget.value;
          const document = editedDocument(markdown, shown, value);
          produced.current = { document, shown: value };
          onChange(document);
        }}
      />
    </div>
  );
}

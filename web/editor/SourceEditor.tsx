import { useEffect, useRef } from "react";
import { blinkTextCaret } from "./caretBlink";

export interface SourceEditorProps {
  markdown: string;
  onChange: (markdown: string) => void;
}

// The Markdown view: the document's text exactly as stored, no conversion either way.
export function SourceEditor({ markdown, onChange }: SourceEditorProps) {
  const ref = useRef<HTMLTextAreaElement>(null);
  useEffect(() => {
    // Only when first shown: the shell keeps this element when it hands over another tab's text.
    ref.current?.focus();
  }, []);
  useEffect(() => (ref.current ? blinkTextCaret(ref.current) : undefined), []);

  return (
    <div className="editor-frame">
      <textarea
        ref={ref}
        className="editor-column source-editor"
        data-testid="source-editor"
        aria-label="Markdown source"
        spellCheck
        wrap="off"
        value={markdown}
        onChange={(event) => onChange(event.currentTarget.value)}
      />
    </div>
  );
}

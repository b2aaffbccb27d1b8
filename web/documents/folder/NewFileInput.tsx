import { useEffect, useRef, useState } from "react";

export interface NewFileInputProps {
  depth: number;
  onCreate: (typedName: string) => void;
  onCancel: () => void;
}

/** The name input for a new file; it starts empty and focused each time it is shown. */
export function NewFileInput({ depth, onCreate, onCancel }: NewFileInputProps) {
  const [name, setName] = useState("");
  const inputRef = useRef<HTMLInputElement>(null);
  useEffect(() => {
    inputRef.current?.focus();
  }, []);

  return (
    <form
      className="file-create"
      style={{ paddingLeft: 10 + 14 * depth }}
      onSubmit={(event) => {
        event.preventDefault();
        onCreate(name);
      }}
    >
      <input
        ref={inputRef}
        type="text"
        value={name}
        spellCheck={false}
        aria-label="New file name"
        placeholder="name.md"
        data-testid="new-file-name"
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Escape") {
            event.preventDefault();
            onCancel();
          }
        }}
      />
    </form>
  );
}

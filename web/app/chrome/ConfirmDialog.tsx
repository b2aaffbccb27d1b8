import { useEffect, useRef } from "react";

export interface ConfirmDialogProps {
  title: string;
  message: string;
  confirmLabel: string;
  cancelLabel: string;
  testId?: string;
  onConfirm: () => void;
  onCancel: () => void;
}

// Asks one yes-or-no question. The safe answer has the focus so that Enter never loses work.
export function ConfirmDialog({
  title,
  message,
  confirmLabel,
  cancelLabel,
  testId = "confirm-discard",
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const cancelRef = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    cancelRef.current?.focus();
  }, []);

  return (
    <div className="modal-backdrop" onMouseDown={onCancel}>
      <div
        className="modal"
        role="dialog"
        aria-modal="true"
        aria-labelledby={`${testId}-title`}
        data-testid="confirm-dialog"
        onMouseDown={(event) => event.stopPropagation()}
      >
        <h2 id={`${testId}-title`}>{title}</h2>
        <p>{message}</p>
        <div className="modal-actions">
          <button ref={cancelRef} type="button" className="button" onClick={onCancel}>
            {cancelLabel}
          </button>
          <button type="button" className="button danger" data-testid={testId} onClick={onConfirm}>
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}

import type { ReactNode } from "react";

export interface IconButtonProps {
  label: string;
  onClick: () => void;
  pressed?: boolean;
  disabled?: boolean;
  testId?: string;
  children: ReactNode;
}

// The small square button of the tool bar and the folder pane; its label is both name and tooltip.
export function IconButton({ label, onClick, pressed, disabled, testId, children }: IconButtonProps) {
  return (
    <button
      type="button"
      className="icon-button"
      aria-label={label}
      title={label}
      aria-pressed={pressed}
      disabled={disabled}
      data-testid={testId}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

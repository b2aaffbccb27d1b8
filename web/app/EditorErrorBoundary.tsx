import { Component, type ErrorInfo, type ReactNode } from "react";

interface Props {
  resetKey: string;
  children: ReactNode;
}

interface State {
  error: string | null;
}

const FALLBACK = "The editor hit a problem.";

// Keeps a failing editor inside the stage; a new resetKey (another tab or mode) tries again.
export class EditorErrorBoundary extends Component<Props, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
    return { error: message || FALLBACK };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(error, info.componentStack);
  }

  componentDidUpdate(previous: Props): void {
    if (previous.resetKey !== this.props.resetKey && this.state.error !== null) {
      this.setState({ error: null });
    }
  }

  render(): ReactNode {
    if (this.state.error !== null) {
      return (
        <div className="editor-frame">
          <p className="editor-error">
            {"The editor hit a problem. Switch to markdown and back to try again. "}
            {this.state.error}
          </p>
        </div>
      );
    }
    return this.props.children;
  }
}

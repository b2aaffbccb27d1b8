import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { EditorErrorBoundary } from "./EditorErrorBoundary";

// The formatted editor catches its own start-up failures, so a render failure is provoked here.
const editorFailure = vi.hoisted(() => ({ message: "kit exploded" as string | null }));
vi.mock("../editor/RichEditor", () => ({
  RichEditor() {
    if (editorFailure.message !== null) throw new Error(editorFailure.message);
    return <div className="editor-frame" data-testid="rich-editor" />;
  },
}));

const { App } = await import("./App");

afterEach(() => {
  cleanup();
  localStorage.clear();
  editorFailure.message = "kit exploded";
});

const PREFIX = "The editor hit a problem. Switch to markdown and back to try again. ";
const press = (init: KeyboardEventInit) =>
  act(() => {
    window.dispatchEvent(new KeyboardEvent("keydown", { cancelable: true, ...init }));
  });

describe("EditorErrorBoundary", () => {
  function Thrower({ message }: { message: string | null }) {
    if (message !== null) throw new Error(message);
    return <p>editor</p>;
  }

  it("shows the message, falls back for an empty one, and retries only on a new reset key", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const view = render(
      <EditorErrorBoundary resetKey="a:rich">
        <Thrower message="" />
      </EditorErrorBoundary>,
    );
    expect(document.querySelector(".editor-frame > p.editor-error")?.textContent).toBe(
      PREFIX + "The editor hit a problem.",
    );
    view.rerender(
      <EditorErrorBoundary resetKey="a:rich">
        <Thrower message={null} />
      </EditorErrorBoundary>,
    );
    expect(screen.queryByText("editor")).toBeNull();
    view.rerender(
      <EditorErrorBoundary resetKey="a:source">
        <Thrower message={null} />
      </EditorErrorBoundary>,
    );
    expect(screen.getByText("editor")).toBeTruthy();
    expect(console.error).toHaveBeenCalled();
  });

  it("keeps the failure in the stage; switching to markdown shows the source and back retries", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(<App />);
    const stage = await screen.findByTestId("stage");
    expect(stage.querySelector(".editor-error")?.textContent).toBe(PREFIX + "kit exploded");
    expect(screen.getByTestId("toolbar")).toBeTruthy();
    expect(screen.getByTestId("statusbar").textContent).toContain("Formatted");

    press({ key: "/", ctrlKey: true });
    expect(screen.getByTestId("source-editor")).toBeTruthy();
    expect(stage.querySelector(".editor-error")).toBeNull();

    editorFailure.message = null;
    press({ key: "/", ctrlKey: true });
    expect(screen.getByTestId("rich-editor")).toBeTruthy();
  });
});

import { useState } from "react";
import { afterEach, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { SourceEditor } from "./SourceEditor";

afterEach(cleanup);

it("shows the text as stored, reports whole edits and takes the focus only when first shown", () => {
  const onChange = vi.fn();
  const text = "# Title\n\n\\pagebreak\n\n```mermaid\ngraph TD\n```\n";
  const view = render(<SourceEditor markdown={text} onChange={onChange} />);
  const area = screen.getByTestId("source-editor") as HTMLTextAreaElement;
  expect(area.value).toBe(text);
  expect([area.getAttribute("aria-label"), area.getAttribute("wrap"), area.getAttribute("spellcheck")]).toEqual(["Markdown source", "off", "true"]);
  expect(document.activeElement).toBe(area);

  fireEvent.change(area, { target: { value: text + "more" } });
  expect(onChange).toHaveBeenCalledWith(text + "more");

  const elsewhere = document.body.appendChild(document.createElement("button"));
  elsewhere.focus();
  view.rerender(<SourceEditor markdown="another tab" onChange={onChange} />);
  expect(area.value).toBe("another tab");
  expect(document.activeElement).toBe(elsewhere);
  elsewhere.remove();
});

it("undoes with Ctrl+Z within a tab, never into the text of the tab shown before", () => {
  const onChange = vi.fn();
  const view = render(<SourceEditor tabId="a" markdown="first" onChange={onChange} />);
  const area = screen.getByTestId("source-editor") as HTMLTextAreaElement;
  area.setSelectionRange(5, 5);
  fireEvent.change(area, { target: { value: "first!" } });
  view.rerender(<SourceEditor tabId="a" markdown="first!" onChange={onChange} />);
  fireEvent.keyDown(area, { key: "z", ctrlKey: true });
  expect(onChange).toHaveBeenLastCalledWith("first");
  expect(area.value).toBe("first");

  onChange.mockClear();
  view.rerender(<SourceEditor tabId="b" markdown="first" onChange={onChange} />);
  fireEvent.keyDown(area, { key: "y", ctrlKey: true });
  fireEvent.keyDown(area, { key: "z", ctrlKey: true });
  expect(onChange).not.toHaveBeenCalled();
  expect(area.value).toBe("first");
});

it("gives a tab its history back when it is shown again, unless its text changed meanwhile", () => {
  const onChange = vi.fn();
  const view = render(<SourceEditor tabId="kept" markdown="one" onChange={onChange} />);
  const area = screen.getByTestId("source-editor") as HTMLTextAreaElement;
  area.setSelectionRange(3, 3);
  fireEvent.change(area, { target: { value: "one two" } });
  view.rerender(<SourceEditor tabId="kept" markdown="one two" onChange={onChange} />);
  view.rerender(<SourceEditor tabId="other" markdown="else" onChange={onChange} />);
  // Another view of the same tab (the editor made anew) finds the same history.
  view.unmount();
  const again = render(<SourceEditor tabId="kept" markdown="one two" onChange={onChange} />);
  const shown = screen.getByTestId("source-editor") as HTMLTextAreaElement;
  fireEvent.keyDown(shown, { key: "z", ctrlKey: true });
  expect(onChange).toHaveBeenLastCalledWith("one");

  // Changed elsewhere (the formatted view rewrote it): old steps would land in the wrong places.
  again.rerender(<SourceEditor tabId="other" markdown="else" onChange={onChange} />);
  onChange.mockClear();
  again.rerender(<SourceEditor tabId="kept" markdown="One, rewritten" onChange={onChange} />);
  fireEvent.keyDown(shown, { key: "z", ctrlKey: true });
  fireEvent.keyDown(shown, { key: "y", ctrlKey: true });
  expect(onChange).not.toHaveBeenCalled();
  expect(shown.value).toBe("One, rewritten");
});

it("edits a CR LF text with a byte-order mark without touching either", () => {
  const onChange = vi.fn();
  const text = "\uFEFF# Title\r\n\r\nline\r\n";
  const view = render(<SourceEditor markdown={text} onChange={onChange} />);
  const area = screen.getByTestId("source-editor") as HTMLTextAreaElement;
  expect(area.value).toBe("# Title\n\nline\n");
  fireEvent.change(area, { target: { value: "# Title\n\nline\nnew\n" } });
  expect(onChange).toHaveBeenCalledWith("\uFEFF# Title\r\n\r\nline\r\nnew\r\n");
  // Undo gives back the file's own bytes, not the text area's.
  view.rerender(<SourceEditor markdown={"\uFEFF# Title\r\n\r\nline\r\nnew\r\n"} onChange={onChange} />);
  fireEvent.keyDown(area, { key: "z", ctrlKey: true });
  expect(onChange).toHaveBeenLastCalledWith(text);
});

it("leaves the text area's own text alone while typing: no copy of the whole text is written back per key", () => {
  // The engine lays out and checks whatever text is written into the area: a long text written
  // back on every key cost seconds a key in the desktop window.
  const long = "line of text\n".repeat(20_000);
  const Holder = () => {
    const [markdown, setMarkdown] = useState(long);
    return <SourceEditor tabId="a" markdown={markdown} onChange={setMarkdown} />;
  };
  render(<Holder />);
  const area = screen.getByTestId("source-editor") as HTMLTextAreaElement;
  expect(area.value).toBe(long);
  const writes: string[] = [];
  for (const name of ["value", "defaultValue", "textContent"] as const) {
    const own = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, name) ?? Object.getOwnPropertyDescriptor(Node.prototype, name)!;
    Object.defineProperty(area, name, {
      configurable: true,
      get() {
        return own.get!.call(this);
      },
      set(v: string) {
        // React clears an uncontrolled area's default value after each input: empty, no cost.
        if (v !== "") writes.push(name);
        own.set!.call(this, v);
      },
    });
  }
  const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
  for (const typed of ["a", "ab", "abc"]) {
    // What a key does: the engine changes the area's text, then reports the input.
    setValue.call(area, long + typed);
    fireEvent.input(area);
    expect(area.value).toBe(long + typed);
  }
  expect(writes).toEqual([]);
  // Undo still puts the text back.
  fireEvent.keyDown(area, { key: "z", ctrlKey: true });
  expect(area.value).toBe(long);
});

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

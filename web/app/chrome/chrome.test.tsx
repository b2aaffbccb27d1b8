import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { TabStrip, type TabItem } from "./TabStrip";
import { StatusBar, type StatusBarProps } from "./StatusBar";
import { Toolbar, type ToolbarProps } from "./Toolbar";
import { ConfirmDialog } from "./ConfirmDialog";

afterEach(cleanup);

const tabs = (activeIndex: number): TabItem[] =>
  ["One", "Two", "Three"].map((title, i) => ({ id: `t${i}`, title, dirty: i === 1, active: i === activeIndex }));

describe("TabStrip", () => {
  it.each([
    [0, "ArrowLeft", "t2"],
    [2, "ArrowRight", "t0"],
    [1, "ArrowRight", "t2"],
    [1, "ArrowLeft", "t0"],
  ])("from tab %d, %s activates %s, wrapping at the ends", (activeIndex, key, expected) => {
    const onActivate = vi.fn();
    render(<TabStrip tabs={tabs(activeIndex)} onActivate={onActivate} onClose={vi.fn()} onNew={vi.fn()} />);
    const event = fireEvent.keyDown(screen.getByTestId("tabstrip"), { key });
    expect(onActivate).toHaveBeenCalledWith(expected);
    expect(event).toBe(false); // default prevented
  });

  it("ignores arrows when no tab is active, and other keys", () => {
    const onActivate = vi.fn();
    render(<TabStrip tabs={tabs(-1)} onActivate={onActivate} onClose={vi.fn()} onNew={vi.fn()} />);
    expect(fireEvent.keyDown(screen.getByTestId("tabstrip"), { key: "ArrowRight" })).toBe(true);
    expect(fireEvent.keyDown(screen.getByTestId("tabstrip"), { key: "Home" })).toBe(true);
    expect(onActivate).not.toHaveBeenCalled();
  });

  it("closes by middle click and by the close button without activating", () => {
    const onActivate = vi.fn();
    const onClose = vi.fn();
    render(<TabStrip tabs={tabs(0)} onActivate={onActivate} onClose={onClose} onNew={vi.fn()} />);
    fireEvent(screen.getByTitle("Two"), new MouseEvent("auxclick", { bubbles: true, button: 1 }));
    fireEvent(screen.getByTitle("Two"), new MouseEvent("auxclick", { bubbles: true, button: 2 }));
    fireEvent.click(screen.getByLabelText("Close Three"));
    expect(onClose.mock.calls).toEqual([["t1"], ["t2"]]);
    expect(onActivate).not.toHaveBeenCalled();
    expect(screen.getAllByLabelText("Unsaved")).toHaveLength(1);
    expect(screen.getAllByRole("tab").map((t) => t.tabIndex)).toEqual([0, -1, -1]);
  });
});

describe("StatusBar", () => {
  const base: StatusBarProps = {
    pathLabel: "No document",
    words: 0,
    mode: null,
    dirty: false,
    stored: false,
    toast: null,
    unsavedNotKept: false,
    measure: 120,
    onMeasure: () => {},
    printMargin: 16,
    onPrintMargin: () => {},
  };
  const meta = () => Array.from(document.querySelectorAll(".status-meta > span")).map((s) => s.textContent);

  it.each<[Partial<StatusBarProps>, string[]]>([
    [{}, ["0 words"]],
    [{ mode: "rich", words: 1 }, ["Formatted", "1 word"]],
    [{ mode: "source", words: 2, stored: true }, ["Saved", "Markdown", "2 words"]],
    [{ mode: "rich", words: 3, stored: true, dirty: true }, ["Unsaved", "Formatted", "3 words"]],
    [{ mode: "rich", words: 3, dirty: true, unsavedNotKept: true }, ["Unsaved changes are not kept for the next start", "Unsaved", "Formatted", "3 words"]],
    [{ mode: "source", words: 3, dirty: true, unsavedStoring: true }, ["Keeping unsaved changes for the next start\u2026", "Unsaved", "Markdown", "3 words"]],
    // A refused write says more than one on its way.
    [{ mode: "source", words: 3, dirty: true, unsavedNotKept: true, unsavedStoring: true }, ["Unsaved changes are not kept for the next start", "Unsaved", "Markdown", "3 words"]],
  ])("status texts for %j", (props, expected) => {
    render(<StatusBar {...base} {...props} />);
    expect(meta()).toEqual(expected);
  });

  it("maps slider positions and double-clicks to the settings", () => {
    const onMeasure = vi.fn();
    const onPrintMargin = vi.fn();
    render(<StatusBar {...base} measure="full" onMeasure={onMeasure} printMargin={20} onPrintMargin={onPrintMargin} />);
    const width = screen.getByTestId("width-slider") as HTMLInputElement;
    const margin = screen.getByTestId("margin-slider") as HTMLInputElement;
    expect([width.value, width.getAttribute("aria-label"), width.getAttribute("aria-valuetext")]).toEqual([
      "184",
      "Page width, Full",
      "Full",
    ]);
    expect(margin.getAttribute("aria-label")).toBe("Print margin, 20 mm");
    fireEvent.change(width, { target: { value: "182" } });
    fireEvent.doubleClick(width);
    fireEvent.change(margin, { target: { value: "24" } });
    fireEvent.doubleClick(margin);
    expect(onMeasure.mock.calls).toEqual([[180], [120]]);
    expect(onPrintMargin.mock.calls).toEqual([[24], [16]]);
  });
});

describe("Toolbar", () => {
  const props = (over: Partial<ToolbarProps> = {}): ToolbarProps => ({
    theme: "system",
    resolvedTheme: "light",
    mode: null,
    canSave: false,
    showSaveAs: false,
    dirty: false,
    onNew: vi.fn(),
    onOpen: vi.fn(),
    onSave: vi.fn(),
    onSaveAs: vi.fn(),
    onGuide: vi.fn(),
    onToggleMode: vi.fn(),
    onCycleTheme: vi.fn(),
    paneOpen: false,
    onToggleFiles: vi.fn(),
    onPrint: vi.fn(),
    ...over,
  });

  it("shift-click on Save saves as; a plain click saves", () => {
    const p = props({ canSave: true, mode: "rich", dirty: true });
    render(<Toolbar {...p} />);
    const save = screen.getByTestId("save-button");
    expect(save.className).toBe("icon-button is-dirty");
    fireEvent.click(save, { shiftKey: true });
    fireEvent.click(save);
    expect(p.onSaveAs).toHaveBeenCalledTimes(1);
    expect(p.onSave).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["system", "dark", "lucide-monitor"],
    ["dark", "dark", "lucide-moon"],
    ["light", "light", "lucide-sun"],
  ] as const)("theme %s (resolved %s) shows %s", (theme, resolvedTheme, icon) => {
    render(<Toolbar {...props({ theme, resolvedTheme })} />);
    expect(screen.getByTestId("theme-button").querySelector("svg")?.getAttribute("class")).toContain(icon);
  });

  it("names controls by state", () => {
    render(<Toolbar {...props({ mode: "source", theme: "dark", resolvedTheme: "dark", paneOpen: true })} />);
    expect(screen.getByTestId("source-button").getAttribute("aria-label")).toMatch(/^Show formatted text \(/);
    expect(screen.getByTestId("source-button").getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByTestId("theme-button").getAttribute("title")).toMatch(/^Theme: dark \(/);
    expect(screen.getByTestId("files-button").getAttribute("aria-label")).toBe("Hide files");
    expect(screen.queryByTestId("save-as-button")).toBeNull();
  });
});

describe("ConfirmDialog", () => {
  it("focuses the cancel button and cancels only on a press on the backdrop", () => {
    const onCancel = vi.fn();
    const onConfirm = vi.fn();
    render(
      <ConfirmDialog title="Delete file?" message="m" confirmLabel="Delete" cancelLabel="Cancel" testId="confirm-delete" onConfirm={onConfirm} onCancel={onCancel} />,
    );
    expect(document.activeElement?.textContent).toBe("Cancel");
    expect(screen.getByRole("dialog").getAttribute("aria-labelledby")).toBe("confirm-delete-title");
    expect(document.getElementById("confirm-delete-title")?.textContent).toBe("Delete file?");
    fireEvent.mouseDown(screen.getByText("m"));
    expect(onCancel).not.toHaveBeenCalled();
    fireEvent.mouseDown(document.querySelector(".modal-backdrop")!);
    expect(onCancel).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByTestId("confirm-delete"));
    expect(onConfirm).toHaveBeenCalledTimes(1);
  });
});

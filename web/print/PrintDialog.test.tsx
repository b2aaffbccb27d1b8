import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PrintDialog, type PrintDialogProps } from "./PrintDialog";

// The desktop shell is faked at its module boundary; everything else is real.
const shell = vi.hoisted(() => ({ invoke: vi.fn(), isDesktop: vi.fn(() => false) }));
vi.mock("../shell", () => shell);

// A long document still arriving, when a test sets `pending`; otherwise the real readiness.
const paper = vi.hoisted(() => ({ pending: null as Promise<void> | null }));
vi.mock("./paperReady", async (importOriginal) => {
  const real = await importOriginal<typeof import("./paperReady")>();
  return {
    paperReady: () => paper.pending ?? real.paperReady(),
  };
});

interface Deferred {
  promise: Promise<unknown>;
  resolve: (value: unknown) => void;
  reject: (reason: unknown) => void;
}
function deferred(): Deferred {
  let resolve!: (value: unknown) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<unknown>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** What the host does with a job it takes: answers, then tells the page once the job is with the print server. */
function handOver(): Promise<unknown> {
  setTimeout(() => window.dispatchEvent(new Event("afterprint")), 0);
  return Promise.resolve(null);
}

/** Routes the two host commands to per-test answers. */
function hostAnswers(printers: Promise<unknown>, print: () => Promise<unknown> = handOver) {
  shell.invoke.mockImplementation((name: string) => (name === "list_printers" ? printers : print()));
}

const calls: string[] = [];
let printSpy: ReturnType<typeof vi.fn>;

function open(overrides: Partial<PrintDialogProps> = {}) {
  const props: PrintDialogProps = {
    margin: 16,
    onMargin: vi.fn(),
    onCancel: vi.fn(() => calls.push("cancel")),
    onPrint: vi.fn(() => calls.push("print")),
    onFinished: vi.fn(() => calls.push("finished")),
    desktop: true,
    mac: false,
    ...overrides,
  };
  const view = render(<PrintDialog {...props} />);
  return { props, view };
}

const byTestId = <T extends HTMLElement>(id: string) => screen.getByTestId(id) as T;
const printerSelect = () => byTestId<HTMLSelectElement>("print-printer");
const optionLabels = () => Array.from(printerSelect().options).map((option) => option.textContent);
const submit = () => fireEvent.submit(byTestId("print-confirm").closest("form")!);
const printDocumentCalls = () => shell.invoke.mock.calls.filter(([name]) => name === "print_document");

beforeEach(() => {
  paper.pending = null;
  calls.length = 0;
  shell.invoke.mockReset();
  printSpy = vi.fn(() => calls.push("window.print"));
  vi.stubGlobal("print", printSpy);
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("printer list on the desktop", () => {
  it.each<[string, () => Promise<unknown>, string[], string, string | null]>([
    [
      "the default entry is preselected",
      () =>
        Promise.resolve([
          { name: "Office", default: false },
          { name: "Laser", default: true },
        ]),
      ["Office", "Laser (default)"],
      "Laser",
      null,
    ],
    [
      "without a default the first entry is preselected",
      () =>
        Promise.resolve([
          { name: "Office", default: false },
          { name: "Laser", default: false },
        ]),
      ["Office", "Laser"],
      "Office",
      null,
    ],
    ["an empty list leaves the system's default", () => Promise.resolve([]), ["Default printer"], "", null],
    [
      "a failed list keeps the default printer and says so",
      () => Promise.reject("Printers could not be listed."),
      ["Default printer"],
      "",
      "Printers could not be listed. The default printer is still available.",
    ],
  ])("%s", async (_name, makeAnswer, labels, selected, listError) => {
    const answer = makeAnswer();
    answer.catch(() => {});
    const list = deferred();
    hostAnswers(list.promise);
    const { view } = open();

    expect(optionLabels()).toEqual(["Looking up printers…"]);
    expect(printerSelect().disabled).toBe(true);
    expect(document.activeElement).toBe(byTestId("print-copies"));

    await act(async () => {
      answer.then(list.resolve, list.reject);
      await answer.catch(() => {});
    });
    expect(optionLabels()).toEqual(labels);
    expect(printerSelect().value).toBe(selected);
    expect(printerSelect().disabled).toBe(false);
    expect(document.activeElement).toBe(printerSelect());
    const paragraphs = Array.from(view.container.querySelectorAll("p.print-error")).map((p) => p.textContent);
    expect(paragraphs).toEqual(listError ? [listError] : []);
    if (listError) {
      const paragraph = view.container.querySelector("p.print-error")!;
      expect(paragraph.getAttribute("role")).toBeNull();
      expect(paragraph.getAttribute("data-testid")).toBeNull();
    }

    submit();
    await waitFor(() => expect(printDocumentCalls()).toHaveLength(1));
    expect((printDocumentCalls()[0][1] as { job: { printer: string } }).job.printer).toBe(selected);
  });

  it("drops an answer that arrives after the dialog closed", async () => {
    const list = deferred();
    hostAnswers(list.promise);
    const errors = vi.spyOn(console, "error");
    const { view } = open();
    view.unmount();
    await act(async () => list.resolve([{ name: "Late", default: true }]));
    expect(errors).not.toHaveBeenCalled();
  });
});

describe("plain browser", () => {
  it("asks for no list, offers the default printer and goes straight to the browser's print", async () => {
    const { props } = open({ desktop: false });
    expect(shell.invoke).not.toHaveBeenCalled();
    expect(optionLabels()).toEqual(["Default printer"]);
    expect(printerSelect().disabled).toBe(false);
    expect(document.activeElement).toBe(printerSelect());
    expect(byTestId("print-note").textContent).toBe(
      "Page numbers print at the bottom right. The date, title, and address are left off. The next dialog chooses the printer and copies.",
    );

    fireEvent.click(byTestId("print-orientation-landscape"));
    fireEvent.change(byTestId("print-paper"), { target: { value: "a4" } });
    submit();
    expect(calls).toEqual(["print", "finished", "window.print"]);
    expect(props.onPrint).toHaveBeenCalledWith(
      expect.objectContaining({ paper: "a4", orientation: "landscape", printer: "", pages: "" }),
    );
  });

  it.each([
    [true, false, "Page numbers print at the bottom right. The date, title, and address are left off."],
    [
      true,
      true,
      "The Mac print dialog opens next with these choices. Color or black and white is chosen there. A Mac prints without the page number, date, title, and address.",
    ],
    [
      false,
      true,
      "Page numbers print at the bottom right. The date, title, and address are left off. The next dialog chooses the printer and copies.",
    ],
  ])("desktop %s, Mac %s: the note reads as the platform needs", (desktop, mac, note) => {
    hostAnswers(new Promise(() => {}));
    open({ desktop, mac });
    expect(byTestId("print-note").textContent).toBe(note);
  });
});

describe("the job", () => {
  it("carries every choice, built and compacted, as the argument job", async () => {
    hostAnswers(Promise.resolve([{ name: "Laser", default: true }]));
    const { props } = open();
    await waitFor(() => expect(printerSelect().disabled).toBe(false));

    fireEvent.change(byTestId("print-copies"), { target: { value: "3" } });
    fireEvent.click(byTestId("print-collate"));
    fireEvent.click(byTestId("print-orientation-landscape"));
    fireEvent.change(byTestId("print-color"), { target: { value: "grayscale" } });
    fireEvent.change(byTestId("print-sides"), { target: { value: "short-edge" } });
    fireEvent.change(byTestId("print-paper"), { target: { value: "legal" } });
    fireEvent.change(byTestId("print-scale"), { target: { value: "85" } });
    fireEvent.change(byTestId("print-pages-per-side"), { target: { value: "4" } });
    fireEvent.click(byTestId("print-pages-range"));
    fireEvent.change(byTestId("print-pages"), { target: { value: " 1 - 3 , 05 " } });
    submit();

    const job = {
      printer: "Laser",
      copies: 3,
      collate: false,
      orientation: "landscape",
      color: "grayscale",
      sides: "short-edge",
      pages: "1-3,5",
      paper: "legal",
      scale: 85,
      pagesPerSide: 4,
    };
    await waitFor(() => expect(props.onFinished).toHaveBeenCalled());
    expect(props.onPrint).toHaveBeenCalledWith(job);
    expect(printDocumentCalls()).toEqual([["print_document", { job }]]);
    expect(calls).toEqual(["print", "finished"]);
    expect(printSpy).not.toHaveBeenCalled();
  });

  it("sends all pages when All is chosen, whatever the text holds", async () => {
    hostAnswers(Promise.resolve([]));
    const { props } = open();
    fireEvent.click(byTestId("print-pages-range"));
    fireEvent.change(byTestId("print-pages"), { target: { value: "3-1" } });
    fireEvent.click(byTestId("print-pages-all"));
    expect(byTestId<HTMLInputElement>("print-pages").disabled).toBe(true);
    submit();
    await waitFor(() => expect(props.onPrint).toHaveBeenCalledWith(expect.objectContaining({ pages: "" })));
  });

  it("stores emptied number fields as 1 copy and 100 percent", async () => {
    hostAnswers(Promise.resolve([]));
    const { props } = open();
    fireEvent.change(byTestId("print-copies"), { target: { value: "" } });
    fireEvent.change(byTestId("print-scale"), { target: { value: "" } });
    expect(byTestId<HTMLInputElement>("print-copies").value).toBe("1");
    expect(byTestId<HTMLInputElement>("print-scale").value).toBe("100");
    submit();
    await waitFor(() =>
      expect(props.onPrint).toHaveBeenCalledWith(expect.objectContaining({ copies: 1, scale: 100 })),
    );
  });
});

describe("the error line", () => {
  it("shows a page-range message until another field or the pages choice changes, not the margin", () => {
    hostAnswers(Promise.resolve([]));
    const { view } = open();
    const error = () => view.container.querySelector('[data-testid="print-error"]')?.textContent ?? null;

    fireEvent.click(byTestId("print-pages-range"));
    submit();
    expect(error()).toBe("Enter pages like 1-3, 5.");
    expect(screen.getByRole("alert").textContent).toBe("Enter pages like 1-3, 5.");

    fireEvent.change(byTestId("print-margin"), { target: { value: "20" } });
    expect(error()).toBe("Enter pages like 1-3, 5.");

    fireEvent.change(byTestId("print-copies"), { target: { value: "2" } });
    expect(error()).toBeNull();

    fireEvent.change(byTestId("print-pages"), { target: { value: "0" } });
    submit();
    expect(error()).toBe("Page numbers start at 1.");
    fireEvent.click(byTestId("print-pages-all"));
    expect(error()).toBeNull();

    fireEvent.click(byTestId("print-pages-range"));
    fireEvent.change(byTestId("print-pages"), { target: { value: "3-1" } });
    submit();
    expect(error()).toBe("A page range has to start at the lower page.");
    expect(printDocumentCalls()).toHaveLength(0);
    expect(byTestId<HTMLButtonElement>("print-confirm").disabled).toBe(false);
  });

  it.each<[string, unknown, string | null]>([
    ["a host refusal stays in the dialog", "That printer is not available.", "That printer is not available."],
    ["a blank rejection has a text of its own", "  ", "The document could not be printed."],
    ["an error object gives its message", new Error("Print did not start."), "Print did not start."],
    ["a refusal by the permission table takes the web engine's print", "Command print_document NOT ALLOWED by ACL", null],
    ["a host without the command takes the web engine's print", "Command print_document not found", null],
  ])("%s", async (_name, reason, shown) => {
    hostAnswers(Promise.resolve([]), () => Promise.reject(reason));
    const { props, view } = open();
    submit();
    if (shown === null) {
      await waitFor(() => expect(printSpy).toHaveBeenCalled());
      expect(calls).toEqual(["print", "finished", "window.print"]);
      return;
    }
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe(shown));
    expect(props.onFinished).not.toHaveBeenCalled();
    expect(printSpy).not.toHaveBeenCalled();
    expect(byTestId("print-confirm").textContent).toBe("Print");
    expect(byTestId<HTMLButtonElement>("print-confirm").disabled).toBe(false);
    expect(view.container.querySelectorAll("p.print-error")).toHaveLength(1);
  });
  it("says once that no print server is reachable, when both the list and the print find none", async () => {
    const none = "No print server is reachable.";
    hostAnswers(Promise.reject(none), () => Promise.reject(none));
    const { view } = open();
    await waitFor(() => expect(printerSelect().disabled).toBe(false));
    expect(view.container.querySelector(".print-dialog")!.textContent!.split(none)).toHaveLength(2);
    submit();
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe(none));
    expect(view.container.querySelector(".print-dialog")!.textContent!.split(none)).toHaveLength(2);
  });

  it("stops listening for the host's report when the host refuses the job", async () => {
    hostAnswers(Promise.resolve([]), () => Promise.reject("That printer is not available."));
    const { props } = open();
    submit();
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("That printer is not available."));
    // A late report of an earlier print: nothing waits for it, so nothing rejects unheard (the
    // test run fails on an unhandled rejection).
    act(() => {
      window.dispatchEvent(new CustomEvent("ondel-print-finished", { detail: { ok: false, message: "Printing did not finish." } }));
      window.dispatchEvent(new Event("afterprint"));
    });
    await new Promise((r) => setTimeout(r, 20));
    expect(screen.getByRole("alert").textContent).toBe("That printer is not available.");
    expect(props.onFinished).not.toHaveBeenCalled();
  });
});

describe("busy", () => {
  it("holds every control while the host has the job, and no way out closes the dialog", async () => {
    const printing = deferred();
    hostAnswers(Promise.resolve([{ name: "Laser", default: true }]), () => printing.promise);
    const { props, view } = open();
    await waitFor(() => expect(printerSelect().disabled).toBe(false));
    submit();

    expect(byTestId("print-confirm").textContent).toBe("Printing…");
    const controls = view.container.querySelectorAll<HTMLInputElement>("input, select, button");
    expect(Array.from(controls).filter((control) => !control.disabled)).toEqual([]);

    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.mouseDown(view.container.querySelector(".print-backdrop")!);
    fireEvent.click(byTestId("print-cancel"));
    submit();
    expect(props.onCancel).not.toHaveBeenCalled();
    expect(printDocumentCalls()).toHaveLength(1);

    // Taken, but not yet with the print server: still busy.
    await act(async () => printing.resolve(null));
    expect(calls).toEqual(["print"]);
    expect(byTestId("print-confirm").textContent).toBe("Printing…");
    act(() => {
      window.dispatchEvent(new Event("afterprint"));
    });
    await waitFor(() => expect(calls).toEqual(["print", "finished"]));
  });

  it.each([
    ["a paused printer", "That printer is not available."],
    ["no print server", "No print server is reachable."],
    ["a range past the end", "This document has 6 pages."],
  ])("shows a failure the host reports before the job leaves (%s) and stays open", async (_name, message) => {
    hostAnswers(Promise.resolve([]), () => {
      setTimeout(() => {
        window.dispatchEvent(new CustomEvent("ondel-print-finished", { detail: { ok: false, message } }));
        window.dispatchEvent(new Event("afterprint"));
      }, 0);
      return Promise.resolve(null);
    });
    const { props } = open();
    await waitFor(() => expect(printerSelect().disabled).toBe(false));
    submit();
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe(message));
    expect(byTestId("print-confirm").textContent).toBe("Print");
    expect(byTestId<HTMLButtonElement>("print-cancel").disabled).toBe(false);
    expect(props.onFinished).not.toHaveBeenCalled();
  });
});

describe("a document still arriving", () => {
  // Nothing reaches the host or the browser's print before the rest is in; the dialog is busy
  // meanwhile, as for any print, and cannot be left.
  it.each([true, false])("desktop %s: stays busy, and prints once the document is all in", async (desktop) => {
    const arrival = deferred();
    paper.pending = arrival.promise.then(() => undefined);
    hostAnswers(Promise.resolve([{ name: "Laser", default: true }]));
    const { props, view } = open({ desktop });
    await waitFor(() => expect(printerSelect().disabled).toBe(false));
    submit();

    expect(byTestId("print-confirm").textContent).toBe("Printing…");
    expect(byTestId<HTMLButtonElement>("print-cancel").disabled).toBe(true);
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.mouseDown(view.container.querySelector(".print-backdrop")!);
    submit();
    expect(props.onCancel).not.toHaveBeenCalled();
    expect(printDocumentCalls()).toHaveLength(0);
    expect(calls).toEqual(["print"]);

    await act(async () => arrival.resolve(null));
    await waitFor(() => expect(calls).toEqual(["print", "finished", ...(desktop ? [] : ["window.print"])]));
    expect(printDocumentCalls()).toHaveLength(desktop ? 1 : 0);
  });
});

describe("keys and pointer", () => {
  it("cancels on Escape, on Cancel and on a press on the backdrop, never on a press inside", () => {
    hostAnswers(new Promise(() => {}));
    const { props, view } = open();
    const escape = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    const after = vi.fn();
    document.body.addEventListener("keydown", after);
    document.body.dispatchEvent(escape);
    expect(escape.defaultPrevented).toBe(true);
    expect(after).not.toHaveBeenCalled();
    expect(props.onCancel).toHaveBeenCalledTimes(1);

    fireEvent.mouseDown(byTestId("print-dialog"));
    fireEvent.mouseDown(byTestId("print-copies"));
    expect(props.onCancel).toHaveBeenCalledTimes(1);

    fireEvent.mouseDown(view.container.querySelector(".print-backdrop")!);
    fireEvent.click(byTestId("print-cancel"));
    expect(props.onCancel).toHaveBeenCalledTimes(3);
    document.body.removeEventListener("keydown", after);
  });

  it("keeps Tab inside the dialog", () => {
    open({ desktop: false });
    const first = printerSelect();
    const last = byTestId("print-confirm");
    last.focus();
    const forward = fireEvent.keyDown(last, { key: "Tab" });
    expect(forward).toBe(false);
    expect(document.activeElement).toBe(first);
    const backward = fireEvent.keyDown(first, { key: "Tab", shiftKey: true });
    expect(backward).toBe(false);
    expect(document.activeElement).toBe(last);
    // In the middle the engine's own order holds.
    byTestId("print-copies").focus();
    expect(fireEvent.keyDown(byTestId("print-copies"), { key: "Tab" })).toBe(true);
  });

  it("passes the margin slider's values on, and 16 on a double-click", () => {
    const { props } = open({ desktop: false, margin: 20 });
    const slider = byTestId<HTMLInputElement>("print-margin");
    expect(slider.getAttribute("aria-label")).toBe("Print margin, 20 mm");
    expect(slider.parentElement!.querySelector("strong")!.textContent).toBe("20 mm");
    fireEvent.change(slider, { target: { value: "24" } });
    fireEvent.doubleClick(slider);
    expect(props.onMargin).toHaveBeenNthCalledWith(1, 24);
    expect(props.onMargin).toHaveBeenNthCalledWith(2, 16);
  });
});

describe("preview", () => {
  it("redraws the sheet for paper, orientation and margin", () => {
    const { view } = open({ desktop: false });
    const sheet = () => view.container.querySelector<HTMLElement>(".print-sheet")!;
    const page = () => view.container.querySelector<HTMLElement>(".print-sheet-page")!;
    expect([sheet().style.width, sheet().style.height]).toEqual(["102px", "132px"]);
    fireEvent.change(byTestId("print-paper"), { target: { value: "a4" } });
    expect([sheet().style.width, sheet().style.height]).toEqual(["93px", "132px"]);
    expect(parseFloat(page().style.left)).toBeCloseTo(7.619, 2);
    expect(parseFloat(page().style.top)).toBeCloseTo(5.387, 2);
    fireEvent.click(byTestId("print-orientation-landscape"));
    expect([sheet().style.width, sheet().style.height]).toEqual(["132px", "93px"]);
    expect(parseFloat(page().style.left)).toBeCloseTo(5.387, 2);
    view.rerender(
      <PrintDialog margin={32} onMargin={vi.fn()} onCancel={vi.fn()} onPrint={vi.fn()} onFinished={vi.fn()} desktop={false} />,
    );
    expect(parseFloat(page().style.top)).toBeCloseTo((32 / 210) * 100, 2);
    expect(sheet().getAttribute("aria-hidden")).toBe("true");
  });
});

describe("on a Mac desktop", () => {
  const paperMode = () => document.documentElement.getAttribute("data-diagram-paper");
  beforeEach(() => document.documentElement.setAttribute("data-theme", "dark"));
  afterEach(() => {
    document.documentElement.removeAttribute("data-theme");
    document.documentElement.removeAttribute("data-diagram-paper");
  });

  it("draws diagrams for paper before the host prints, and keeps that until afterprint", async () => {
    const printing = deferred();
    hostAnswers(Promise.resolve([]), () => {
      calls.push(`print_document with paper mode ${paperMode()}`);
      return printing.promise;
    });
    open({ mac: true });
    submit();
    await waitFor(() => expect(printDocumentCalls()).toHaveLength(1));
    expect(calls).toEqual(["print", "print_document with paper mode true"]);
    await act(async () => printing.resolve(null));
    expect(paperMode()).toBe("true");
    window.dispatchEvent(new Event("afterprint"));
    expect(paperMode()).toBeNull();
  });

  it("leaves paper mode at once when the host refuses", async () => {
    hostAnswers(Promise.resolve([]), () => Promise.reject("That printer is not available."));
    open({ mac: true });
    submit();
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("That printer is not available."));
    expect(paperMode()).toBeNull();
  });
});

import { useEffect, useId, useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { IS_MAC } from "../app/platform";
import { enterDiagramPaperMode } from "../editor/diagram";
import { invoke, isDesktop } from "../shell";
import { printMarginLabel } from "./printMargin";
import {
  buildPrintJob,
  defaultPrintOptions,
  normalizePaper,
  PAGES_PER_SIDE_CHOICES,
  PAPER_CHOICES,
  validatePageRange,
  type PrintJob,
  type PrintOptions,
} from "./printOptions";
import { needsBrowserPrint, NO_PRINT_SERVER_TEXT, printErrorText } from "./printErrors";
import { paperReady } from "./paperReady";
import { previewGeometry } from "./previewGeometry";
import { listenToPrintReports } from "./printReports";
import "./printDialog.css";

export interface PrinterEntry {
  name: string;
  default: boolean;
}

export interface PrintDialogProps {
  /** The shared print margin in millimetres. */
  margin: number;
  onMargin: (margin: number) => void;
  onCancel: () => void;
  /** Called with the finished job just before it is printed. */
  onPrint: (job: PrintJob) => void;
  /** Called once the host has taken the job, or just before the web engine's own print. */
  onFinished: () => void;
  /** Platform facts, read once at mounting; passed in where tests vary them. */
  desktop?: boolean;
  mac?: boolean;
}

type PagesChoice = "all" | "range";

interface HandOver {
  /** Settles when the host tells the job is with the print server, or how it failed first. */
  done: Promise<void>;
  stop: () => void;
}

const DEFAULT_MARGIN = 16;
const LIST_ERROR_TAIL = " The default printer is still available.";
const NOTE_DESKTOP = "Page numbers print at the bottom right. The date, title, and address are left off.";
const NOTE_MAC =
  "The Mac print dialog opens next with these choices. Color or black and white is chosen there. A Mac prints without the page number, date, title, and address.";
const NOTE_BROWSER_TAIL = " The next dialog chooses the printer and copies.";

interface Choice {
  value: string;
  label: string;
}

const COLOR_CHOICES: readonly Choice[] = [
  { value: "color", label: "Color" },
  { value: "grayscale", label: "Grayscale" },
];

const SIDES_CHOICES: readonly Choice[] = [
  { value: "one-sided", label: "One side" },
  { value: "long-edge", label: "Both sides, long edge" },
  { value: "short-edge", label: "Both sides, short edge" },
];

const PAGES_PER_SIDE_OPTIONS: readonly Choice[] = PAGES_PER_SIDE_CHOICES.map((count) => ({
  value: String(count),
  label: String(count),
}));

interface ChoiceFieldProps {
  label: string;
  testId: string;
  value: string;
  choices: readonly Choice[];
  disabled: boolean;
  onChoose: (value: string) => void;
}

// A labelled drop-down over a fixed list of choices.
function ChoiceField({ label, testId, value, choices, disabled, onChoose }: ChoiceFieldProps) {
  return (
    <label className="print-field">
      <span>{label}</span>
      <select
        data-testid={testId}
        value={value}
        disabled={disabled}
        onChange={(event) => onChoose(event.target.value)}
      >
        {choices.map((choice) => (
          <option key={choice.value} value={choice.value}>
            {choice.label}
          </option>
        ))}
      </select>
    </label>
  );
}

function readPrinterList(answer: unknown): PrinterEntry[] {
  if (!Array.isArray(answer)) return [];
  return answer
    .filter((entry) => entry && typeof entry.name === "string")
    .map((entry) => ({ name: entry.name as string, default: entry.default === true }));
}

function printNote(desktop: boolean, mac: boolean): string {
  if (!desktop) return NOTE_DESKTOP + NOTE_BROWSER_TAIL;
  return mac ? NOTE_MAC : NOTE_DESKTOP;
}

const FOCUSABLE = "button, input, select, textarea";

export function PrintDialog({
  margin,
  onMargin,
  onCancel,
  onPrint,
  onFinished,
  desktop: desktopProp,
  mac: macProp,
}: PrintDialogProps) {
  const [desktop] = useState(() => desktopProp ?? isDesktop());
  const mac = macProp ?? IS_MAC;
  const [options, setOptions] = useState<PrintOptions>(defaultPrintOptions);
  const [pagesChoice, setPagesChoice] = useState<PagesChoice>("all");
  const [printers, setPrinters] = useState<PrinterEntry[]>([]);
  const [printersLoaded, setPrintersLoaded] = useState(!desktop);
  const [listError, setListError] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);

  const headingId = useId();
  const dialogRef = useRef<HTMLDivElement>(null);
  // Read by handlers that must see the state of this very moment.
  const busyRef = useRef(false);
  const onCancelRef = useRef(onCancel);
  onCancelRef.current = onCancel;

  useEffect(() => {
    if (!desktop) return;
    let closed = false;
    invoke("list_printers").then(
      (answer) => {
        if (closed) return;
        const list = readPrinterList(answer);
        setPrinters(list);
        const preselected = list.find((entry) => entry.default) ?? list[0];
        if (preselected) {
          setOptions((current) => (current.printer === "" ? { ...current, printer: preselected.name } : current));
        }
        setPrintersLoaded(true);
      },
      (reason) => {
        if (closed) return;
        setListError(printErrorText(reason));
        setPrintersLoaded(true);
      },
    );
    return () => {
      closed = true;
    };
  }, [desktop]);

  // On opening, and on the desktop again once the list has settled.
  useEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    const first = Array.from(dialog.querySelectorAll<HTMLElement>("select, input, button")).find(
      (element) => !(element as HTMLInputElement).disabled,
    );
    first?.focus();
  }, [printersLoaded]);

  useEffect(() => {
    const onKeyDown = (event: globalThis.KeyboardEvent) => {
      if (event.key !== "Escape" || busyRef.current) return;
      event.preventDefault();
      event.stopPropagation();
      onCancelRef.current();
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, []);

  const setBusyNow = (value: boolean) => {
    busyRef.current = value;
    setBusy(value);
  };

  const update = (patch: Partial<PrintOptions>) => {
    setOptions((current) => ({ ...current, ...patch }));
    setError("");
  };

  const choosePages = (choice: PagesChoice) => {
    setPagesChoice(choice);
    setError("");
  };

  const cancel = () => {
    if (!busyRef.current) onCancel();
  };

  const browserPrint = () => {
    onFinished();
    window.print();
  };

  const submitPrint = async () => {
    if (busyRef.current) return;
    const range = pagesChoice === "range";
    const pages = range ? options.pages : "";
    const message = validatePageRange(pages, range);
    if (message) {
      setError(message);
      return;
    }
    const job = buildPrintJob({ ...options, pages });
    setBusyNow(true);
    setError("");
    onPrint(job);
    // Busy ("Printing…") through the wait: the rest of a long document still arriving, drawings.
    const ready = paperReady();
    if (ready) await ready;
    if (!desktop) {
      browserPrint();
      return;
    }
    let undo: () => void = () => {};
    let handOver: HandOver | null = null;
    try {
      if (mac) undo = await enterDiagramPaperMode();
      // Heard from now on: the host may tell before the call itself has settled.
      handOver = listenForHandOver();
      await invoke("print_document", { job });
      await handOver.done;
      onFinished();
    } catch (reason) {
      // A refused job gets no report: nothing is left listening for one.
      handOver?.stop();
      undo();
      const text = printErrorText(reason);
      if (needsBrowserPrint(text)) {
        browserPrint();
        return;
      }
      setBusyNow(false);
      setError(text);
    }
  };

  // The host tells the page when the job is with the print server (afterprint), or how the
  // print failed before it got there; such a failure belongs in this dialog. The late outcome
  // of an earlier print is not this print's.
  const listenForHandOver = (): HandOver => {
    let stop = () => {};
    const done = new Promise<void>((resolve, reject) => {
      stop = listenToPrintReports(window, {
        afterprint: (outcome) => {
          stop();
          if (outcome?.ok === false) reject(outcome.message ?? "");
          else resolve();
        },
      });
    });
    // Awaited only once the host has taken the job; a report before a refusal goes unheard.
    done.catch(() => undefined);
    return { done, stop: () => stop() };
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    void submitPrint();
  };

  const trapTab = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "Tab" || !dialogRef.current) return;
    const focusable = Array.from(dialogRef.current.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
      (element) => !element.hasAttribute("disabled"),
    );
    if (focusable.length === 0) return;
    const first = focusable[0];
    const last = focusable[focusable.length - 1];
    const active = document.activeElement;
    if (event.shiftKey && active === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && active === last) {
      event.preventDefault();
      first.focus();
    }
  };

  const sheet = previewGeometry(options.paper, options.orientation, margin);
  const marginLabel = printMarginLabel(margin);

  let printerChoices: { value: string; label: string }[];
  if (!printersLoaded) printerChoices = [{ value: "", label: "Looking up printers…" }];
  else if (printers.length === 0) printerChoices = [{ value: "", label: "Default printer" }];
  else {
    printerChoices = printers.map((entry) => ({
      value: entry.name,
      label: entry.default ? `${entry.name} (default)` : entry.name,
    }));
  }

  return (
    <div className="modal-backdrop print-backdrop" onMouseDown={cancel}>
      <div
        ref={dialogRef}
        className="modal print-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby={headingId}
        data-testid="print-dialog"
        onMouseDown={(event) => event.stopPropagation()}
        onKeyDown={trapTab}
      >
        <form onSubmit={onSubmit}>
          <h2 id={headingId}>Print</h2>
          <p>Choose where this note goes. Nothing is sent until you print.</p>

          <div className="print-layout">
            <div className="print-preview">
              <div
                className="print-sheet"
                aria-hidden="true"
                style={{ width: `${sheet.width}px`, height: `${sheet.height}px` }}
              >
                <div
                  className="print-sheet-page"
                  style={{
                    top: `${sheet.insetY}%`,
                    bottom: `${sheet.insetY}%`,
                    left: `${sheet.insetX}%`,
                    right: `${sheet.insetX}%`,
                  }}
                />
                <span className="print-sheet-number">1</span>
              </div>
              <span>Layout</span>
            </div>

            <div className="print-grid">
              <label className="print-field wide">
                <span>Printer</span>
                <select
                  data-testid="print-printer"
                  value={options.printer}
                  disabled={!printersLoaded || busy}
                  onChange={(event) => update({ printer: event.target.value })}
                >
                  {printerChoices.map((choice) => (
                    <option key={`${choice.value}\u0000${choice.label}`} value={choice.value}>
                      {choice.label}
                    </option>
                  ))}
                </select>
              </label>

              <div className="print-field">
                <span id={`${headingId}-copies`}>Copies</span>
                <div className="print-copies">
                  <input
                    type="number"
                    min={1}
                    max={99}
                    data-testid="print-copies"
                    aria-labelledby={`${headingId}-copies`}
                    value={options.copies}
                    disabled={busy}
                    onChange={(event) =>
                      update({ copies: event.target.value === "" ? 1 : event.target.valueAsNumber })
                    }
                  />
                  <label>
                    <input
                      type="checkbox"
                      data-testid="print-collate"
                      checked={options.collate}
                      disabled={busy}
                      onChange={(event) => update({ collate: event.target.checked })}
                    />
                    Collate
                  </label>
                </div>
              </div>

              <div className="print-field">
                <span>Orientation</span>
                <div className="print-segment" role="radiogroup" aria-label="Orientation">
                  {(["portrait", "landscape"] as const).map((value) => (
                    <label key={value} data-testid={`print-orientation-${value}`}>
                      <input
                        type="radio"
                        name="print-orientation"
                        value={value}
                        checked={options.orientation === value}
                        disabled={busy}
                        onChange={() => update({ orientation: value })}
                      />
                      {value === "portrait" ? "Portrait" : "Landscape"}
                    </label>
                  ))}
                </div>
              </div>

              <ChoiceField
                label="Color"
                testId="print-color"
                value={options.color}
                choices={COLOR_CHOICES}
                disabled={busy}
                onChoose={(color) => update({ color })}
              />

              <ChoiceField
                label="Sides"
                testId="print-sides"
                value={options.sides}
                choices={SIDES_CHOICES}
                disabled={busy}
                onChoose={(sides) => update({ sides })}
              />

              <ChoiceField
                label="Paper"
                testId="print-paper"
                value={normalizePaper(options.paper)}
                choices={PAPER_CHOICES}
                disabled={busy}
                onChoose={(paper) => update({ paper: normalizePaper(paper) })}
              />

              <label className="print-field">
                <span>Scale</span>
                <span className="print-inline">
                  <input
                    type="number"
                    min={10}
                    max={200}
                    step={5}
                    data-testid="print-scale"
                    value={options.scale}
                    disabled={busy}
                    onChange={(event) =>
                      update({ scale: event.target.value === "" ? 100 : event.target.valueAsNumber })
                    }
                  />
                  %
                </span>
              </label>

              <ChoiceField
                label="Pages per sheet"
                testId="print-pages-per-side"
                value={String(options.pagesPerSide)}
                choices={PAGES_PER_SIDE_OPTIONS}
                disabled={busy}
                onChoose={(count) => update({ pagesPerSide: Number(count) })}
              />

              <div className="print-field wide">
                <span id={`${headingId}-pages`}>Pages</span>
                <div className="print-pages">
                  <label data-testid="print-pages-all">
                    <input
                      type="radio"
                      name="print-pages"
                      value="all"
                      checked={pagesChoice === "all"}
                      disabled={busy}
                      onChange={() => choosePages("all")}
                    />
                    All
                  </label>
                  <label data-testid="print-pages-range">
                    <input
                      type="radio"
                      name="print-pages"
                      value="range"
                      checked={pagesChoice === "range"}
                      disabled={busy}
                      onChange={() => choosePages("range")}
                    />
                    Pages
                  </label>
                  <input
                    type="text"
                    data-testid="print-pages"
                    aria-labelledby={`${headingId}-pages`}
                    placeholder="1-3, 5"
                    autoComplete="off"
                    value={options.pages}
                    disabled={busy || pagesChoice !== "range"}
                    onChange={(event) => update({ pages: event.target.value })}
                  />
                </div>
              </div>

              <label className="print-field wide">
                <span>Margins</span>
                <span className="print-inline">
                  <input
                    type="range"
                    min={8}
                    max={32}
                    step={2}
                    data-testid="print-margin"
                    aria-label={`Print margin, ${marginLabel}`}
                    value={margin}
                    disabled={busy}
                    onChange={(event) => onMargin(Number(event.target.value))}
                    onDoubleClick={() => onMargin(DEFAULT_MARGIN)}
                  />
                  <strong>{marginLabel}</strong>
                </span>
              </label>
            </div>
          </div>

          {listError && listError !== error && (
            <p className="print-error">{listError === NO_PRINT_SERVER_TEXT ? listError : listError + LIST_ERROR_TAIL}</p>
          )}
          {error && (
            <p className="print-error" data-testid="print-error" role="alert">
              {error}
            </p>
          )}
          <p className="print-note" data-testid="print-note">
            {printNote(desktop, mac)}
          </p>

          <div className="modal-actions">
            <button type="button" className="button" data-testid="print-cancel" disabled={busy} onClick={cancel}>
              Cancel
            </button>
            <button type="submit" className="button primary" data-testid="print-confirm" disabled={busy}>
              {busy ? "Printing…" : "Print"}
            </button>
          </div>
        </form>
      </div>
    </div>
  );
}

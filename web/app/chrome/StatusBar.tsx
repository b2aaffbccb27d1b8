import type { EditorMode } from "../store/editorReducer";
import {
  MEASURE_DEFAULT,
  MEASURE_MIN,
  measureFromSlider,
  measureLabel,
  measureSliderMax,
  measureSliderValue,
  type Measure,
} from "../measure";
import {
  PRINT_MARGIN_DEFAULT,
  PRINT_MARGIN_MAX,
  PRINT_MARGIN_MIN,
  printMarginLabel,
} from "../../print/printMargin";

export interface StatusBarProps {
  pathLabel: string;
  words: number;
  mode: EditorMode | null;
  dirty: boolean;
  stored: boolean;
  toast: string | null;
  /** Unsaved text is not in the stored session: shown until it is stored again or saved. */
  unsavedNotKept: boolean;
  /** The latest unsaved changes wait to be stored: shown until they are. */
  unsavedStoring?: boolean;
  measure: Measure;
  onMeasure: (measure: Measure) => void;
  printMargin: number;
  onPrintMargin: (margin: number) => void;
}

export const NOT_KEPT_NOTICE = "Unsaved changes are not kept for the next start";
export const NOT_KEPT_DETAIL =
  "The web view's storage has no room for the open documents. Save your changes to a file to keep them.";
export const KEEPING_NOTICE = "Keeping unsaved changes for the next start\u2026";
export const KEEPING_DETAIL = "A long text takes a while to be stored; a crash before then loses the latest changes.";

export function wordCountLabel(words: number): string {
  return words === 1 ? "1 word" : `${words} words`;
}

export function StatusBar(props: StatusBarProps) {
  const width = measureLabel(props.measure);
  const margin = printMarginLabel(props.printMargin);
  const saved = props.dirty ? "Unsaved" : props.stored ? "Saved" : "";
  const mode = props.mode === "source" ? "Markdown" : props.mode === "rich" ? "Formatted" : "";

  return (
    <footer className="statusbar" data-testid="statusbar">
      <span className="pathlabel" title={props.pathLabel}>
        {props.pathLabel}
      </span>
      <span className="toast" role="status" aria-live="polite">
        {props.toast ?? ""}
      </span>
      <label className="measure" title="Page width. Double-click to reset.">
        <span>Width</span>
        <input
          type="range"
          min={MEASURE_MIN}
          max={measureSliderMax()}
          step={2}
          value={measureSliderValue(props.measure)}
          data-testid="width-slider"
          aria-label={`Page width, ${width}`}
          aria-valuetext={width}
          onChange={(event) => props.onMeasure(measureFromSlider(Number(event.currentTarget.value)))}
          onDoubleClick={() => props.onMeasure(MEASURE_DEFAULT)}
        />
        <span className="measure-value">{width}</span>
      </label>
      <label className="measure margin" title="Print margin on every side. Double-click to reset.">
        <span>Margin</span>
        <input
          type="range"
          min={PRINT_MARGIN_MIN}
          max={PRINT_MARGIN_MAX}
          step={2}
          value={props.printMargin}
          data-testid="margin-slider"
          aria-label={`Print margin, ${margin}`}
          aria-valuetext={margin}
          onChange={(event) => props.onPrintMargin(Number(event.currentTarget.value))}
          onDoubleClick={() => props.onPrintMargin(PRINT_MARGIN_DEFAULT)}
        />
        <span className="measure-value">{margin}</span>
      </label>
      <span className="status-meta">
        {props.unsavedNotKept && (
          <span className="not-kept" role="alert" title={NOT_KEPT_DETAIL} data-testid="not-kept">
            {NOT_KEPT_NOTICE}
          </span>
        )}
        {!props.unsavedNotKept && props.unsavedStoring && (
          <span className="not-kept keeping" title={KEEPING_DETAIL} data-testid="keeping">
            {KEEPING_NOTICE}
          </span>
        )}
        {saved && <span>{saved}</span>}
        {mode && <span>{mode}</span>}
        <span>{wordCountLabel(props.words)}</span>
      </span>
    </footer>
  );
}

import type { MouseEvent } from "react";
import {
  BookOpen,
  Code,
  Eye,
  FilePlus,
  FolderOpen,
  Monitor,
  Moon,
  PanelLeft,
  Printer,
  Save,
  SavePen,
  Sun,
} from "lucide-react";
import { shortcutLabel } from "../platform";
import { THEME_LABELS } from "../store/theme";
import type { EditorMode } from "../store/editorReducer";
import type { ResolvedTheme, ThemePreference } from "../store/theme";
import { IconButton } from "./IconButton";

export interface ToolbarProps {
  theme: ThemePreference;
  resolvedTheme: ResolvedTheme;
  mode: EditorMode | null;
  canSave: boolean;
  showSaveAs: boolean;
  dirty: boolean;
  onNew: () => void;
  onOpen: () => void;
  onSave: () => void;
  onSaveAs: () => void;
  onGuide: () => void;
  onToggleMode: () => void;
  onCycleTheme: () => void;
  paneOpen: boolean;
  onToggleFiles: () => void;
  onPrint: () => void;
}

const ICON = { size: 18, strokeWidth: 1.75, "aria-hidden": true } as const;

export function Toolbar(props: ToolbarProps) {
  const { mode, theme, resolvedTheme } = props;
  const saveLabel = `Save (${shortcutLabel("Mod+S")})`;
  const onSaveClick = (event: MouseEvent<HTMLButtonElement>) => {
    if (event.shiftKey) props.onSaveAs();
    else props.onSave();
  };
  const ThemeIcon = theme === "system" ? Monitor : resolvedTheme === "dark" ? Moon : Sun;

  return (
    <header className="toolbar" data-testid="toolbar">
      <div className="toolbar-group">
        <IconButton
          label={props.paneOpen ? "Hide files" : "Show files"}
          pressed={props.paneOpen}
          testId="files-button"
          onClick={props.onToggleFiles}
        >
          <PanelLeft {...ICON} />
        </IconButton>
        <IconButton label={`New (${shortcutLabel("Mod+N")})`} testId="new-button" onClick={props.onNew}>
          <FilePlus {...ICON} />
        </IconButton>
        <IconButton label={`Open (${shortcutLabel("Mod+O")})`} testId="open-button" onClick={props.onOpen}>
          <FolderOpen {...ICON} />
        </IconButton>
        <button
          type="button"
          className={props.dirty ? "icon-button is-dirty" : "icon-button"}
          aria-label={saveLabel}
          title={`${saveLabel}. Shift-click to save as.`}
          disabled={!props.canSave}
          data-testid="save-button"
          onClick={onSaveClick}
        >
          <Save {...ICON} />
        </button>
        {props.showSaveAs && (
          <IconButton
            label={`Save as (${shortcutLabel("Mod+Shift+S")})`}
            testId="save-as-button"
            onClick={props.onSaveAs}
          >
            <SavePen {...ICON} />
          </IconButton>
        )}
        <IconButton
          label={`Print (${shortcutLabel("Mod+P")})`}
          disabled={mode === null}
          testId="print-button"
          onClick={props.onPrint}
        >
          <Printer {...ICON} />
        </IconButton>
      </div>
      <div className="spacer" />
      <div className="toolbar-group">
        <IconButton label="Open the guide" testId="guide-button" onClick={props.onGuide}>
          <BookOpen {...ICON} />
        </IconButton>
        <IconButton
          label={`${mode === "source" ? "Show formatted text" : "Show markdown"} (${shortcutLabel("Mod+/")})`}
          pressed={mode === "source"}
          disabled={mode === null}
          testId="source-button"
          onClick={props.onToggleMode}
        >
          {mode === "source" ? <Eye {...ICON} /> : <Code {...ICON} />}
        </IconButton>
        <IconButton
          label={`${THEME_LABELS[theme]} (${shortcutLabel("Mod+Shift+D")})`}
          testId="theme-button"
          onClick={props.onCycleTheme}
        >
          <ThemeIcon {...ICON} />
        </IconButton>
      </div>
    </header>
  );
}

import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import { useEditor } from "./store/EditorProvider";
import { looksDirty } from "./store/editorReducer";
import { FilePane, useWorkspace } from "../documents/folder";
import { isAbsolutePath, pathLabel } from "../documents/paths";
import { tabTitle } from "./text";
import { useWordCount } from "./useWordCount";
import { loadMeasure, measureCss, saveMeasure, type Measure } from "./measure";
import { installShortcuts } from "./keyboard";
import { installWindowHandling } from "./shellEvents";
import { EditorErrorBoundary } from "./EditorErrorBoundary";
import { Toolbar } from "./chrome/Toolbar";
import { TabStrip } from "./chrome/TabStrip";
import { StatusBar } from "./chrome/StatusBar";
import { Welcome } from "./chrome/Welcome";
import { ConfirmDialog } from "./chrome/ConfirmDialog";
import { DropVeil } from "./chrome/DropVeil";
import { SourceEditor } from "../editor/SourceEditor";
import { RichEditor } from "../editor/RichEditor";
import { forgetClosedTabs } from "../editor/tabMemory";
import { shownInFormattedView } from "../editor/frontMatterNote";
import { PrintDialog } from "../print/PrintDialog";
import { usePrintShortcut } from "../print/usePrintShortcut";
import { applyPrintPageCss } from "../print/pageStyle";
import { preparePaper } from "../print/paperPrep";
import { loadPrintMargin, savePrintMargin } from "../print/printMargin";
import { listenToPrintReports } from "../print/printReports";
import type { PrintJob } from "../print/printOptions";

// The page's one screen: chrome around the stage, with the overlays on top.
export function AppShell() {
  const editor = useEditor();
  const workspace = useWorkspace();
  const { state, active } = editor;

  const [measure, setMeasure] = useState<Measure>(() => loadMeasure());
  const [printMargin, setPrintMargin] = useState<number>(() => loadPrintMargin());
  const [printOpen, setPrintOpen] = useState(false);
  const [paper, setPaper] = useState<string>("default");
  const [orientation, setOrientation] = useState<string>("portrait");
  const printHeld = useRef(false);

  const dirty = active !== null && looksDirty(active);
  const backed = active !== null && ((active.path !== null && isAbsolutePath(active.path)) || active.token !== null);
  const stored = backed && !dirty;
  const mode = active?.mode ?? null;

  // The shortcut table reads the store through a ref, so the listener is installed once.
  const latest = useRef(editor);
  latest.current = editor;
  useEffect(
    () =>
      installShortcuts({
        hasConfirm: () => latest.current.state.confirm !== null,
        activeId: () => latest.current.state.activeId,
        dismissConfirm: () => latest.current.dismissConfirm(),
        newTab: () => latest.current.newTab(),
        open: () => latest.current.open(),
        save: () => latest.current.save(),
        saveAs: () => latest.current.saveAs(),
        closeTab: (id) => latest.current.closeTab(id),
        cycleTab: (direction) => latest.current.cycleTab(direction),
        toggleMode: () => latest.current.toggleMode(),
        cycleTheme: () => latest.current.cycleTheme(),
      }),
    [],
  );
  useEffect(() => installWindowHandling(() => latest.current), []);

  const onMeasure = useCallback((next: Measure) => {
    setMeasure(next);
    saveMeasure(next);
  }, []);

  const onPrintMargin = useCallback((next: number) => {
    setPrintMargin(next);
    savePrintMargin(next);
  }, []);

  const printControls = useMemo(
    () => ({
      hold: () => {
        printHeld.current = true;
      },
      open: () => setPrintOpen(true),
      isOpen: () => printHeld.current,
    }),
    [],
  );
  const openPrint = usePrintShortcut(mode, active !== null, editor.toggleMode, printControls);

  useEffect(() => {
    applyPrintPageCss(printMargin, paper, orientation);
  }, [printMargin, paper, orientation]);

  const notify = editor.notify;
  useEffect(
    () =>
      listenToPrintReports(window, {
        // A print that fails before its job leaves is told in the dialog that is waiting for it.
        finished: (outcome, beforeHandOver) => {
          if (outcome.ok !== false || !outcome.message) return;
          if (!beforeHandOver || !printHeld.current) notify(outcome.message);
        },
      }),
    [notify],
  );

  const closePrint = useCallback(() => {
    printHeld.current = false;
    setPrintOpen(false);
  }, []);

  // Titles and the word count scan whole texts: only redo them when the texts change.
  const tabs = useMemo(
    () =>
      state.tabs.map((tab) => ({
        id: tab.id,
        title: tabTitle(tab.path, tab.markdown),
        dirty: looksDirty(tab),
        active: tab.id === state.activeId,
      })),
    // A finished check of dirtiness changes what looksDirty answers for the same tabs.
    [state.tabs, state.activeId, editor.dirtyChecks],
  );
  // The count is of the words shown: the formatted view does not show the front matter.
  const countedText = useMemo(
    () => (active === null ? null : active.mode === "rich" ? shownInFormattedView(active.markdown) : active.markdown),
    [active?.markdown, active?.mode],
  );
  const words = useWordCount(countedText);

  // What the editors remember of a tab (undo, place) goes when the tab closes.
  const openIds = state.tabs.map((tab) => tab.id).join("\n");
  useEffect(() => forgetClosedTabs(openIds.split("\n")), [openIds]);

  const activeId = active?.id;
  const updateMarkdown = editor.updateMarkdown;
  const adoptNormalized = editor.adoptNormalized;
  const onChange = useCallback(
    (markdown: string) => {
      if (activeId !== undefined) updateMarkdown(activeId, markdown);
    },
    [activeId, updateMarkdown],
  );
  const onReady = useCallback(
    (markdown: string) => {
      if (activeId !== undefined) adoptNormalized(activeId, markdown);
    },
    [activeId, adoptNormalized],
  );

  return (
    <div
      className="app"
      data-dropping={editor.dropping ? "true" : "false"}
      data-files={workspace.paneOpen ? "open" : undefined}
      style={{ "--measure": measureCss(measure) } as CSSProperties}
    >
      <Toolbar
        theme={state.theme}
        resolvedTheme={editor.resolvedTheme}
        mode={mode}
        canSave={active !== null}
        showSaveAs={backed}
        dirty={dirty}
        onNew={editor.newTab}
        onOpen={editor.open}
        onSave={editor.save}
        onSaveAs={editor.saveAs}
        onGuide={editor.openGuide}
        onToggleMode={editor.toggleMode}
        onCycleTheme={editor.cycleTheme}
        paneOpen={workspace.paneOpen}
        onToggleFiles={workspace.togglePane}
        onPrint={openPrint}
      />
      {workspace.paneOpen && <FilePane />}
      <TabStrip tabs={tabs} onActivate={editor.activate} onClose={editor.closeTab} onNew={editor.newTab} />
      <main className="stage" data-testid="stage">
        {active ? (
          <EditorErrorBoundary resetKey={`${active.id}:${active.mode}`}>
            {active.mode === "source" ? (
              <SourceEditor tabId={active.id} markdown={active.markdown} onChange={onChange} />
            ) : (
              <RichEditor
                key={active.id}
                tabId={active.id}
                initialMarkdown={active.markdown}
                documentPath={active.path}
                theme={editor.resolvedTheme}
                onChange={onChange}
                onReady={onReady}
                onError={editor.notify}
                onShowSource={editor.toggleMode}
              />
            )}
          </EditorErrorBoundary>
        ) : editor.hydrated ? (
          <Welcome onNew={editor.newTab} onOpen={editor.open} onGuide={editor.openGuide} />
        ) : null}
      </main>
      <StatusBar
        pathLabel={active ? pathLabel(active.path) : "No document"}
        words={words}
        mode={mode}
        dirty={dirty}
        stored={stored}
        toast={state.toast}
        unsavedNotKept={editor.unsavedNotKept}
        unsavedStoring={editor.unsavedStoring}
        measure={measure}
        onMeasure={onMeasure}
        printMargin={printMargin}
        onPrintMargin={onPrintMargin}
      />
      {printOpen && (
        <PrintDialog
          margin={printMargin}
          onMargin={onPrintMargin}
          onCancel={() => {
            closePrint();
            window.dispatchEvent(new Event("afterprint"));
          }}
          onPrint={(job: PrintJob) => {
            setPaper(job.paper);
            setOrientation(job.orientation);
            applyPrintPageCss(printMargin, job.paper, job.orientation);
            preparePaper({ paper: job.paper, orientation: job.orientation, margin: printMargin, scale: job.scale });
          }}
          onFinished={closePrint}
        />
      )}
      {state.confirm && (
        <ConfirmDialog
          title={state.confirm.title}
          message={state.confirm.message}
          confirmLabel={state.confirm.confirmLabel}
          cancelLabel={state.confirm.cancelLabel}
          onConfirm={editor.acceptConfirm}
          onCancel={editor.dismissConfirm}
        />
      )}
      {editor.dropping && <DropVeil />}
    </div>
  );
}

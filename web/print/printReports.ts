// The host's reports of the prints it runs, as two window events: `afterprint` once a print
// no longer needs the page (its job is with the print server, or it ended before getting
// there) and `ondel-print-finished` with how it ended. A print that ends before its job
// leaves sends both from one script, the outcome first; the outcome of a print whose job had
// already left comes alone, later, possibly while a newer print is being started. Which of the
// two an outcome is tells which print it belongs to.

export interface PrintFinishedDetail {
  ok?: boolean;
  message?: string;
}

export interface PrintReportListener {
  /** A print no longer needs the page; `outcome` when it ended before its job left. */
  afterprint?: (outcome: PrintFinishedDetail | null) => void;
  /** How a print ended; `beforeHandOver` when it ended before its job left. */
  finished?: (outcome: PrintFinishedDetail, beforeHandOver: boolean) => void;
}

/** Listens to the host's reports on `target` until the returned function is called. */
export function listenToPrintReports(target: Window, listener: PrintReportListener): () => void {
  let pending: PrintFinishedDetail | null = null;
  const onFinished = (event: Event) => {
    const outcome = (event as CustomEvent<PrintFinishedDetail | null>).detail ?? {};
    pending = outcome;
    // An afterprint sent by the same script comes before this runs.
    queueMicrotask(() => {
      if (pending !== outcome) return;
      pending = null;
      listener.finished?.(outcome, false);
    });
  };
  const onAfterPrint = () => {
    const outcome = pending;
    pending = null;
    if (outcome) listener.finished?.(outcome, true);
    listener.afterprint?.(outcome);
  };
  target.addEventListener("ondel-print-finished", onFinished);
  target.addEventListener("afterprint", onAfterPrint);
  return () => {
    target.removeEventListener("ondel-print-finished", onFinished);
    target.removeEventListener("afterprint", onAfterPrint);
  };
}

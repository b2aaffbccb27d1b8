// How the print dialog reads a failure. Pure; no React.

export const PRINT_FAILED_TEXT = "The document could not be printed.";

/** The host's text when it cannot reach any print server: no default printer is left either. */
export const NO_PRINT_SERVER_TEXT = "No print server is reachable.";

/** A failure reason as the one line the dialog shows. */
export function printErrorText(reason: unknown): string {
  if (typeof reason === "string" && reason.trim() !== "") return reason;
  if (typeof reason === "object" && reason !== null) {
    const message = (reason as { message?: unknown }).message;
    if (typeof message === "string" && message !== "") return message;
  }
  return PRINT_FAILED_TEXT;
}

// Parts of the host's texts for a print it cannot take (a refused or missing
// command): the web engine's own print takes over instead.
const BROWSER_PRINT_MARKERS = ["page dialog", "not allowed", "command print_document not found"];

export function needsBrowserPrint(text: string): boolean {
  const lower = text.toLowerCase();
  return BROWSER_PRINT_MARKERS.some((marker) => lower.includes(marker));
}

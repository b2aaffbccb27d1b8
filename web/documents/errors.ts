// How failures are worded for the user, and how a cancelled picker is recognised.

export const FALLBACK_ERROR = "Something went wrong.";

/** The text shown for a failure: a host's message string unchanged, else the error's message. */
export function errorMessage(error: unknown): string {
  if (typeof error === "string") return error.trim() !== "" ? error : FALLBACK_ERROR;
  if (error !== null && typeof error === "object") {
    const message = (error as { message?: unknown }).message;
    if (typeof message === "string" && message !== "") return message;
  }
  return FALLBACK_ERROR;
}

/** A cancelled browser picker: a DOMException, or any object, named "AbortError". */
export function isAbortError(error: unknown): boolean {
  if (error === null || typeof error !== "object") return false;
  return (error as { name?: unknown }).name === "AbortError";
}

// How the engine is spared the blocks far from the screen (large.css, and in a long document the
// block window). Chromium skips them cheaply: with `content-visibility` a keystroke's layout was
// several times cheaper, and blocks the window hides are simply not displayed. WebKit (the
// desktop window and Safari) instead laid out the whole document again with `content-visibility`
// (about 0.5-1 s per change in 6,000 blocks against 8 ms), and each change of the selection walks
// every node of the editor it does not display (1-2 s in 12,000 empty elements, half a minute per
// key in as many comments), while every node it displays costs it layout; there a block the
// window hides gives way to a stand-in that stays out of the page. Other engines are left with
// the whole document, as measured nowhere.
export type OffscreenBlocks = "skip" | "stand-ins" | "keep";

export function offscreenBlocksFor(userAgent: string): OffscreenBlocks {
  if (/Chrom(?:e|ium)\/\d/.test(userAgent)) return "skip";
  if (/AppleWebKit\/\d/.test(userAgent) && !/Android/.test(userAgent)) return "stand-ins";
  return "keep";
}

/** Marks the page root with how the running engine (or `userAgent`) is spared far blocks. */
export function markOffscreenBlocks(root: HTMLElement = document.documentElement, userAgent?: string): void {
  const agent = userAgent ?? (typeof navigator === "undefined" ? "" : navigator.userAgent);
  const mode = offscreenBlocksFor(agent);
  // Written only when it changes: a new value restyles the whole page.
  if (mode === "keep") delete root.dataset.offscreenBlocks;
  else if (root.dataset.offscreenBlocks !== mode) root.dataset.offscreenBlocks = mode;
}

/** The mode the page root is marked with. */
export function offscreenBlocks(root: HTMLElement = document.documentElement): OffscreenBlocks {
  const mode = root.dataset.offscreenBlocks;
  return mode === "skip" || mode === "stand-ins" ? mode : "keep";
}

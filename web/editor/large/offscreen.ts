// Whether to let the engine skip the blocks far from the screen (large.css, and in a long
// document the block window). In Chromium this cut a keystroke's layout several times over;
// WebKit (the desktop window and Safari) instead laid out the whole document again, far slower
// than without it (about 0.5-1 s per change in 6,000 blocks against 8 ms), and its editing walks
// every block it does not display on each key press (about 10 s per key in 12,000 blocks).
export function skipsOffscreenBlocks(userAgent: string): boolean {
  return /Chrom(?:e|ium)\/\d/.test(userAgent);
}

export function markOffscreenBlocks(root: HTMLElement = document.documentElement): void {
  if (typeof navigator === "undefined") return;
  if (skipsOffscreenBlocks(navigator.userAgent)) root.dataset.offscreenBlocks = "skip";
  else delete root.dataset.offscreenBlocks;
}

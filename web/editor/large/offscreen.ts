// Whether to let the engine skip the blocks far from the screen (large.css). In Chromium this
// cut a keystroke's layout several times over in a long document; WebKit (the desktop window
// and Safari) instead laid out the whole document again, far slower than without it: about
// 0.5-1 s per change in 6,000 blocks against 8 ms.
export function skipsOffscreenBlocks(userAgent: string): boolean {
  return /Chrom(?:e|ium)\/\d/.test(userAgent);
}

export function markOffscreenBlocks(root: HTMLElement = document.documentElement): void {
  if (typeof navigator === "undefined") return;
  if (skipsOffscreenBlocks(navigator.userAgent)) root.dataset.offscreenBlocks = "skip";
  else delete root.dataset.offscreenBlocks;
}

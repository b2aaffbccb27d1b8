// The print dialog's small sheet: its size in CSS pixels and the page area's
// insets in percent. Pure; no React.

import { paperSizeMm } from "./printOptions";

export interface PreviewGeometry {
  width: number;
  height: number;
  insetX: number;
  insetY: number;
}

const LONG_SIDE = 132;
const SHORT_SIDE_MIN = 72;
const INSET_MAX = 28;

export function previewGeometry(paper: string, orientation: string, margin: number): PreviewGeometry {
  const size = paperSizeMm(paper);
  const shortSide = Math.max(SHORT_SIDE_MIN, Math.round(LONG_SIDE * (size.width / size.height)));
  const landscape = orientation === "landscape";
  const across = landscape ? size.height : size.width;
  const down = landscape ? size.width : size.height;
  return {
    width: landscape ? LONG_SIDE : shortSide,
    height: landscape ? shortSide : LONG_SIDE,
    insetX: Math.min(INSET_MAX, (margin / across) * 100),
    insetY: Math.min(INSET_MAX, (margin / down) * 100),
  };
}

// Where a chip's tooltip goes: below its anchor, unless it does not fit
// there and does fit above, and shifted sideways to stay inside the window.

export interface Box {
  top: number;
  left: number;
  width: number;
  height: number;
}

/** The tooltip keeps this far inside the window's edges. */
export const EDGE = 4;
/** The gap between the anchor and the tooltip. */
export const GAP = 6;

export function placeTooltip(
  anchor: Box,
  size: { width: number; height: number },
  window: { width: number; height: number },
): { top: number; left: number; above: boolean } {
  const below = anchor.top + anchor.height + GAP;
  const above = anchor.top - GAP - size.height;
  const fitsBelow = below + size.height <= window.height - EDGE;
  const goesAbove = !fitsBelow && above >= EDGE;
  const centred = anchor.left + anchor.width / 2 - size.width / 2;
  const left = Math.max(EDGE, Math.min(centred, window.width - EDGE - size.width));
  return { top: goesAbove ? above : below, left, above: goesAbove };
}

// Where a panel's label goes: beside the panel's title if it covers no
// control and no other label there, else in one of the panel's corners, else
// just above or below the panel; crowded out by other labels, it may lie on
// one of them rather than on a control. A label that fits nowhere without covering
// a control goes in its first place that stays on screen and is reported as
// over a control; one that cannot stay on screen at all found no room.

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Placement {
  box: Box;
  over: boolean;
}

const GAP = 4;

function overlaps(a: Box, b: Box): boolean {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}

function inside(box: Box, area: Box): boolean {
  return (
    box.left >= area.left &&
    box.top >= area.top &&
    box.left + box.width <= area.left + area.width &&
    box.top + box.height <= area.top + area.height
  );
}

function candidates(size: { width: number; height: number }, title: Box, panel: Box): Box[] {
  const at = (left: number, top: number): Box => ({ left, top, ...size });
  const right = panel.left + panel.width - size.width - GAP;
  const bottom = panel.top + panel.height - size.height - GAP;
  const below = panel.top + panel.height + GAP;
  return [
    at(title.left + title.width + GAP * 2, title.top + (title.height - size.height) / 2),
    at(right, panel.top + GAP),
    at(panel.left + GAP, panel.top + GAP),
    at(right, bottom),
    at(panel.left + GAP, bottom),
    at(panel.left, panel.top - size.height - GAP),
    at(panel.left, below),
    at(panel.left + panel.width - size.width, below),
  ];
}

/** The label's place, or null when it found no room. */
export function placeLabel(
  size: { width: number; height: number },
  title: Box,
  panel: Box,
  controls: Box[],
  screen: Box,
  labels: Box[] = [],
): Placement | null {
  const onScreen = candidates(size, title, panel).filter((box) => inside(box, screen));
  const clear = (box: Box, others: Box[]) => !others.some((other) => overlaps(box, other));
  const free = onScreen.find((box) => clear(box, [...controls, ...labels])) ?? onScreen.find((box) => clear(box, controls));
  if (free) return { box: free, over: false };
  const first = onScreen[0];
  return first ? { box: first, over: controls.some((control) => overlaps(first, control)) } : null;
}

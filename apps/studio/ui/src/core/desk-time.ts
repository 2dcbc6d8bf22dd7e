// How the desk writes spans of time and clock times. Every "for", "ago" and
// countdown on the desk is whole seconds, as M:SS, or H:MM:SS from one hour;
// clock times are those of the window's own computer.

function two(n: number): string {
  return n < 10 ? `0${n}` : String(n);
}

/** A span in whole seconds: "4:07", or "1:02:09" from one hour. A negative span reads as none. */
export function duration(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  return hours > 0 ? `${hours}:${two(minutes)}:${two(seconds)}` : `${minutes}:${two(seconds)}`;
}

/** HH:MM:SS of an instant on this computer's clock. */
export function clockSeconds(ms: number): string {
  const at = new Date(ms);
  return `${two(at.getHours())}:${two(at.getMinutes())}:${two(at.getSeconds())}`;
}

/** HH:MM of an instant on this computer's clock. */
export function clockMinutes(ms: number): string {
  const at = new Date(ms);
  return `${two(at.getHours())}:${two(at.getMinutes())}`;
}

/** Seconds with one decimal: "12.5". */
export function tenths(ms: number): string {
  return (ms / 1000).toFixed(1);
}

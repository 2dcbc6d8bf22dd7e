// The words of the updates panel that are worked out from numbers, dates and
// failures rather than written out in the panel itself.

/** A `Progress` message of the download's channel: bytes so far, and the size when announced. */
export interface Progress {
  done: number;
  total: number | null;
}

/** Bytes as megabytes of 1,000,000 bytes with one decimal, the way the panel counts a download. */
export function megabytes(bytes: number): string {
  return `${(bytes / 1_000_000).toFixed(1)} MB`;
}

/**
 * The line under the buttons while a package downloads. The percentage is
 * rounded down so that it never says 100 % before the last byte is in, and
 * capped so that a server that announced too small a size cannot push it past.
 */
export function progressText(progress: Progress): string {
  const { done, total } = progress;
  if (total === null) return megabytes(done);
  const percent = total > 0 ? Math.min(100, Math.floor((done * 100) / total)) : 100;
  return `${megabytes(done)} of ${megabytes(total)} (${percent} %)`;
}

const releaseDay = new Intl.DateTimeFormat(undefined, { dateStyle: 'long' });
const answerTime = new Intl.DateTimeFormat(undefined, { timeStyle: 'short' });

/** When a version was published, in the user's own way of writing dates, with the month in words. */
export function releasedText(seconds: number): string {
  return `Released ${releaseDay.format(seconds * 1000)}.`;
}

/** When the last answer came, on the user's own clock face. */
export function checkedText(ms: number): string {
  return `Checked ${answerTime.format(ms)}.`;
}

/** A failure's sentence: the error itself when it is text, else its message. */
export function failureText(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (typeof failure === 'object' && failure !== null && 'message' in failure) return String(failure.message);
  return String(failure);
}

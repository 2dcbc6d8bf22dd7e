// The two ways a station call fails. Each carries the sentence the user will
// read, so callers show `message` unchanged.

/** A refusal of a JSON request: the station's words and the field at fault. */
export class RequestError extends Error {
  override readonly name = 'RequestError';
  readonly status: number;
  /** The form field the station named, or null. */
  readonly field: string | null;
  /** The whole parsed error body; empty when there was none. */
  readonly data: Record<string, unknown>;

  constructor(message: string, status: number, field: string | null, data: Record<string, unknown>) {
    super(message);
    this.status = status;
    this.field = field;
    this.data = data;
  }
}

/** A refusal of a command post, a plain call or a download. */
export class CommandError extends Error {
  override readonly name = 'CommandError';
  readonly status: number;

  constructor(message: string, status: number) {
    super(message);
    this.status = status;
  }
}

/**
 * What a success answer whose body cannot be read or parsed fails with. A
 * broken answer must never pass for an empty one: an empty object applied as
 * a snapshot would wipe the desk.
 */
export const NOT_UNDERSTOOD = 'The station’s answer was not understood.';

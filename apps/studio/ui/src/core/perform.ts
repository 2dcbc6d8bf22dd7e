// The way a surface's buttons reach the studio's one dispatcher. A button of
// the Screener tab performs the same action record as its key, so that the
// step, the window's mode and the station's rules refuse both alike; the
// frame connects the dispatcher here when it starts.

/** An action record, named by its type, as the key map gives them. */
export interface ActionRecord {
  readonly type: string;
  readonly [field: string]: unknown;
}

let performer: (action: ActionRecord) => void = () => undefined;

export function setPerformer(next: (action: ActionRecord) => void): void {
  performer = next;
}

/** Performs an action as its key would. */
export function perform(action: ActionRecord): void {
  performer(action);
}

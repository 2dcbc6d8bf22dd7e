// A host whose own-studio link dropped keeps their strip for a while, so
// that they come back where they were. The handover works the kept place
// out from the post; the desk's lamp, strips, status bar and attention slot
// read it from here.

export interface KeptPlace {
  /** The host's show key. */
  key: string;
  /** The identity of their strip, or "source-" and the key when they have none. */
  identity: string;
  name: string;
  /** The strip the place is kept on, 1 to 5. */
  slot: number;
  lost_ms: number;
  /** The place is let go at this instant. */
  until_ms: number;
  /** Automation or the fallback covers their air. */
  covered: boolean;
  /** The host has a strip again. */
  back: boolean;
}

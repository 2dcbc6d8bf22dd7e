// KeyMap: the one object that turns key presses into action records. It
// knows nothing of the station, only the key, the tab, whether the user is
// typing and whether the statement dialog is open, so that the same press
// always means the same thing. Destructive keys arm on the first press and
// act on a second press of the same chord; talk keys act while held and
// remember their release, so every press that began something ends it.

import type { ArmableWhat, DeskAction, KeyTab, ModerationReason } from './actions';
import { blockKey } from './strip-keys';
import { withinArmWindow } from './two-press';

/** A key event as the key map sees it: the physical key and its modifiers. */
export interface KeyPress {
  code: string;
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
  meta: boolean;
  repeat: boolean;
}

export interface KeyContext {
  tab: KeyTab;
  /** Typing is under way: Settings is open, or the focus is in a field. */
  inTextField: boolean;
  /** The Screener tab's statement-of-reasons form is open. */
  dialog: 'statement' | null;
}

/** Handled keys are the studio's and their default must not run; others do what they normally do. */
export interface KeyResult {
  handled: boolean;
  action: DeskAction | null;
}

export function keyPressOf(event: KeyboardEvent): KeyPress {
  return {
    code: event.code,
    ctrl: event.ctrlKey,
    shift: event.shiftKey,
    alt: event.altKey,
    meta: event.metaKey,
    repeat: event.repeat,
  };
}

const NOT_HANDLED: KeyResult = Object.freeze({ handled: false, action: null });
const HANDLED: KeyResult = Object.freeze({ handled: true, action: null });

function give(action: DeskAction): KeyResult {
  return { handled: true, action };
}

const MODIFIERS = new Set([
  'ShiftLeft',
  'ShiftRight',
  'ControlLeft',
  'ControlRight',
  'AltLeft',
  'AltRight',
  'MetaLeft',
  'MetaRight',
]);

const TAB_KEYS: Readonly<Record<string, KeyTab>> = {
  Digit1: 'desk',
  Digit2: 'screener',
  Digit3: 'carts',
  Digit4: 'chat',
  Digit5: 'schedule',
};

const ARROWS: Readonly<Record<string, [dx: number, dy: number]>> = {
  ArrowLeft: [-1, 0],
  ArrowRight: [1, 0],
  ArrowUp: [0, -1],
  ArrowDown: [0, 1],
};

const CHAT_MODE_KEYS = { KeyS: 'slow', KeyK: 'hold_new', KeyL: 'links_trusted' } as const;

const SCREENER_SHIFTED: Readonly<Record<string, DeskAction>> = {
  KeyC: { type: 'release-place' },
  KeyU: { type: 'release-all' },
  KeyX: { type: 'hide-all' },
  KeyE: { type: 'escalate' },
  KeyP: { type: 'pin' },
  KeyM: { type: 'pass' },
};

const SCREENER_PLAIN: Readonly<Record<string, DeskAction>> = {
  ArrowUp: { type: 'queue-move', delta: -1 },
  ArrowDown: { type: 'queue-move', delta: 1 },
  KeyP: { type: 'send' },
  KeyW: { type: 'back' },
  KeyN: { type: 'focus-name' },
  KeyH: { type: 'mod-hide' },
  KeyO: { type: 'mod-timeout' },
  KeyD: { type: 'mod-leave' },
  Enter: { type: 'mod-release' },
  NumpadEnter: { type: 'mod-release' },
  KeyA: { type: 'acknowledge' },
  KeyF: { type: 'feature' },
  KeyI: { type: 'invite' },
  KeyR: { type: 'reply' },
  End: { type: 'newest' },
};

const SCHEDULE_KEYS: Readonly<Record<string, DeskAction>> = {
  ArrowLeft: { type: 'week', delta: -1 },
  ArrowRight: { type: 'week', delta: 1 },
  KeyT: { type: 'today' },
  KeyD: { type: 'view', view: 'day' },
  KeyW: { type: 'view', view: 'week' },
};

const STATEMENT_THEN = { Digit1: 'none', Digit2: 'timeout', Digit3: 'ban' } as const;

const STATEMENT_REASONS: Readonly<Record<string, ModerationReason>> = {
  KeyA: 'abuse',
  KeyS: 'spam',
  KeyT: 'off_topic',
  KeyI: 'illegal',
  KeyM: 'intimate_image',
  KeyE: 'other',
  KeyC: 'suspected_csam',
};

const STATEMENT_FREE = new Set(['Tab', 'Space', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown']);

function isEnter(code: string): boolean {
  return code === 'Enter' || code === 'NumpadEnter';
}

/** F1 to F{last}: its number, or null. */
function functionKey(code: string, last: number): number | null {
  const match = /^F(\d)$/.exec(code);
  const n = match ? Number(match[1]) : 0;
  return n >= 1 && n <= last ? n : null;
}

/** "C-" for ctrl or meta, "A-" for alt, "S-" for shift, then the key: two presses match only on equal chords. */
export function chordOf(key: KeyPress): string {
  return `${key.ctrl || key.meta ? 'C-' : ''}${key.alt ? 'A-' : ''}${key.shift ? 'S-' : ''}${key.code}`;
}

/** The actions a key arms; the strip buttons arm the others. */
type KeyArmable = Exclude<ArmableWhat, 'end-pass' | 'disconnect'>;

const PERFORMED: Readonly<Record<KeyArmable, DeskAction>> = {
  dump: { type: 'dump' },
  drop: { type: 'drop' },
  'fade-all': { type: 'fade-all' },
  'restart-playout': { type: 'restart-playout' },
  influx: { type: 'influx' },
  ban: { type: 'ban' },
};

interface KeyArmed {
  what: ArmableWhat;
  chord: string;
  at: number;
}

export class KeyMap {
  #armed: KeyArmed | null = null;
  /** Each held key's code and the action its release performs. */
  readonly #held = new Map<string, DeskAction>();

  down(key: KeyPress, context: KeyContext, now: number): KeyResult {
    if (key.repeat) {
      return this.#held.has(key.code) || key.ctrl || key.meta || this.armedNow(now) !== null ? HANDLED : NOT_HANDLED;
    }
    if (MODIFIERS.has(key.code)) return NOT_HANDLED;
    if (key.code === 'Escape') {
      if (this.armedNow(now) !== null) {
        this.disarm();
        return give({ type: 'disarm' });
      }
      if (context.inTextField) return give({ type: 'leave-field' });
      if (context.dialog === 'statement') return give({ type: 'sor-cancel' });
      return give({ type: 'escape' });
    }
    if (context.dialog === 'statement') {
      this.disarm();
      return this.statement(key, context);
    }
    const before = this.#armed;
    const result = this.resolve(key, context, now);
    // Any other key disarms: a second press must follow the first directly.
    if (before !== null && this.#armed === before && result.action?.type !== 'arm') this.#armed = null;
    return result;
  }

  up(key: Pick<KeyPress, 'code'>): KeyResult {
    const release = this.#held.get(key.code);
    if (release === undefined) return NOT_HANDLED;
    this.#held.delete(key.code);
    return give(release);
  }

  /** The release of every held key, for blur, hiding, a mode change or leaving the station. */
  releaseAll(): DeskAction[] {
    const releases = [...this.#held.values()];
    this.#held.clear();
    this.#armed = null;
    return releases;
  }

  /** The armed action's name, forgetting it once its window has passed. */
  armedNow(now: number): ArmableWhat | null {
    if (this.#armed !== null && !withinArmWindow(this.#armed.at, now)) this.#armed = null;
    return this.#armed?.what ?? null;
  }

  disarm(): void {
    this.#armed = null;
  }

  resolve(key: KeyPress, context: KeyContext, now: number): KeyResult {
    const typing = context.inTextField;
    if ((key.ctrl || key.meta) && !key.alt) return this.command(key, context, now);
    if (key.ctrl || key.meta || key.alt || typing) return NOT_HANDLED;
    if (!key.shift) {
      const cart = functionKey(key.code, 6);
      if (cart !== null) return give({ type: 'cart', n: cart });
      if (key.code === 'F7') return give({ type: 'picture' });
      if (key.code === 'Delete') return this.twoPress('dump', key, now);
    }
    switch (context.tab) {
      case 'desk':
        return this.desk(key);
      case 'screener':
        return this.screener(key, now);
      case 'carts':
        return this.carts(key, now);
      case 'schedule':
        return this.schedule(key);
      case 'chat':
        return NOT_HANDLED;
    }
  }

  /** The keys with ctrl or meta, which work on every tab and some of them while typing. */
  command(key: KeyPress, context: KeyContext, now: number): KeyResult {
    const typing = context.inTextField;
    if (key.shift) {
      if (key.code === 'KeyE') return give({ type: 'end-show' });
      if (key.code === 'KeyS') return typing ? HANDLED : give({ type: 'stations' });
      return NOT_HANDLED;
    }
    const tab = TAB_KEYS[key.code];
    if (tab !== undefined) return give({ type: 'tab', tab });
    if (key.code === 'KeyR') return typing ? HANDLED : this.twoPress('restart-playout', key, now);
    if (isEnter(key.code) && context.tab === 'screener') return give({ type: 'post' });
    if (key.code === 'KeyT') return this.holdTalkSeat(key.code);
    if (key.code === 'KeyD') return typing ? HANDLED : this.twoPress('drop', key, now);
    const bank = functionKey(key.code, 5);
    if (bank !== null) return typing ? NOT_HANDLED : give({ type: 'bank', n: bank });
    return NOT_HANDLED;
  }

  desk(key: KeyPress): KeyResult {
    if (key.shift) return isEnter(key.code) ? give({ type: 'handover' }) : NOT_HANDLED;
    const block = blockKey(key.code);
    if (block !== null) {
      const slot = block.n;
      if (block.row === 'talk') {
        return this.hold(key.code, { type: 'talk', slot, held: true }, { type: 'talk', slot, held: false });
      }
      return give({ type: block.row, slot });
    }
    return key.code === 'KeyP' ? give({ type: 'take-caller' }) : NOT_HANDLED;
  }

  screener(key: KeyPress, now: number): KeyResult {
    if (key.shift) {
      if (key.code === 'KeyB') return this.twoPress('ban', key, now);
      const action = SCREENER_SHIFTED[key.code];
      return action === undefined ? NOT_HANDLED : give(action);
    }
    const digit = /^Digit([1-9])$/.exec(key.code);
    if (digit) return give({ type: 'queue-jump', n: Number(digit[1]) });
    if (key.code === 'KeyT') {
      return this.hold(key.code, { type: 'screen-talk', held: true }, { type: 'screen-talk', held: false });
    }
    if (key.code === 'KeyG') return this.twoPress('influx', key, now);
    const mode = CHAT_MODE_KEYS[key.code as keyof typeof CHAT_MODE_KEYS];
    if (mode !== undefined) return give({ type: 'mode', mode });
    const action = SCREENER_PLAIN[key.code];
    return action === undefined ? NOT_HANDLED : give(action);
  }

  carts(key: KeyPress, now: number): KeyResult {
    if (key.code === 'Space') return key.shift ? this.twoPress('fade-all', key, now) : give({ type: 'cart-stop-last' });
    const block = blockKey(key.code);
    if (block !== null) return give({ type: key.shift ? 'cart-cue' : 'cart-key', slot: block.cartSlot });
    if (key.shift) return NOT_HANDLED;
    const arrow = ARROWS[key.code];
    if (arrow !== undefined) return give({ type: 'cart-move', dx: arrow[0], dy: arrow[1] });
    return isEnter(key.code) ? give({ type: 'cart-enter' }) : NOT_HANDLED;
  }

  schedule(key: KeyPress): KeyResult {
    if (key.shift) return NOT_HANDLED;
    const action = SCHEDULE_KEYS[key.code];
    return action === undefined ? NOT_HANDLED : give(action);
  }

  /** The statement-of-reasons form takes the keys while it is open, so its letters never reach the desk. */
  statement(key: KeyPress, context: KeyContext): KeyResult {
    if ((key.ctrl || key.meta) && key.code === 'KeyT' && !key.alt && !key.shift) return this.holdTalkSeat(key.code);
    if (key.ctrl || key.meta || key.alt) return HANDLED;
    if (context.inTextField || STATEMENT_FREE.has(key.code)) return NOT_HANDLED;
    if (key.shift) return HANDLED;
    const then = STATEMENT_THEN[key.code as keyof typeof STATEMENT_THEN];
    if (then !== undefined) return give({ type: 'sor-then', then });
    const reason = STATEMENT_REASONS[key.code];
    if (reason !== undefined) return give({ type: 'sor-reason', reason });
    return isEnter(key.code) ? give({ type: 'sor-send' }) : HANDLED;
  }

  /** The second press of the same chord within the window performs; any other press arms. */
  twoPress(what: KeyArmable, key: KeyPress, now: number): KeyResult {
    const chord = chordOf(key);
    const armed = this.#armed;
    if (armed !== null && armed.what === what && armed.chord === chord && withinArmWindow(armed.at, now)) {
      this.#armed = null;
      return give(PERFORMED[what]);
    }
    this.#armed = { what, chord, at: now };
    return give({ type: 'arm', what });
  }

  /** ⌃T: the presenter and the screener talk while it is held. */
  holdTalkSeat(code: string): KeyResult {
    return this.hold(code, { type: 'talk-seat', held: true }, { type: 'talk-seat', held: false });
  }

  /** A held key: its press acts once, however long it is held, and its release is kept for later. */
  hold(code: string, press: DeskAction, release: DeskAction): KeyResult {
    if (this.#held.has(code)) return HANDLED;
    this.#held.set(code, release);
    return give(press);
  }
}

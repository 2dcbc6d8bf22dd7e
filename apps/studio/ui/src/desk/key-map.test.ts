import { beforeEach, describe, expect, it } from 'vitest';
import type { DeskAction, KeyTab } from './actions';
import { KeyMap, keyPressOf, type KeyContext, type KeyPress, type KeyResult } from './key-map';

type Mods = Partial<Omit<KeyPress, 'code'>>;

function key(code: string, mods: Mods = {}): KeyPress {
  return { code, ctrl: false, shift: false, alt: false, meta: false, repeat: false, ...mods };
}

function on(tab: KeyTab, fields: Partial<KeyContext> = {}): KeyContext {
  return { tab, inTextField: false, dialog: null, ...fields };
}

const desk = on('desk');
const T0 = 1_000_000;

let map: KeyMap;

beforeEach(() => {
  map = new KeyMap();
});

function down(code: string, mods: Mods = {}, context = desk, now = T0): KeyResult {
  return map.down(key(code, mods), context, now);
}

describe('the strip keys on the Desk tab', () => {
  it.each<[string, DeskAction]>([
    ['Digit1', { type: 'on', slot: 1 }],
    ['Digit6', { type: 'on', slot: 6 }],
    ['KeyQ', { type: 'cue', slot: 1 }],
    ['KeyR', { type: 'cue', slot: 4 }],
    ['KeyY', { type: 'cue', slot: 6 }],
    ['KeyZ', { type: 'mute', slot: 1 }],
    ['KeyN', { type: 'mute', slot: 6 }],
    ['KeyA', { type: 'talk', slot: 1, held: true }],
    ['KeyH', { type: 'talk', slot: 6, held: true }],
    ['KeyP', { type: 'take-caller' }],
  ])('%s', (code, action) => {
    expect(down(code)).toEqual({ handled: true, action });
  });

  it('hands over on Shift and Enter, and leaves other shifted keys alone', () => {
    expect(down('Enter', { shift: true }).action).toEqual({ type: 'handover' });
    expect(down('NumpadEnter', { shift: true }).action).toEqual({ type: 'handover' });
    expect(down('Digit1', { shift: true }).handled).toBe(false);
  });

  it('leaves keys outside the block to the page', () => {
    expect(down('KeyU').handled).toBe(false);
    expect(down('Enter').handled).toBe(false);
  });
});

describe('keys on every tab', () => {
  it.each<[string, Mods, DeskAction]>([
    ['F1', {}, { type: 'cart', n: 1 }],
    ['F6', {}, { type: 'cart', n: 6 }],
    ['F7', {}, { type: 'picture' }],
    ['Digit1', { ctrl: true }, { type: 'tab', tab: 'desk' }],
    ['Digit2', { meta: true }, { type: 'tab', tab: 'screener' }],
    ['Digit3', { ctrl: true }, { type: 'tab', tab: 'carts' }],
    ['Digit4', { ctrl: true }, { type: 'tab', tab: 'chat' }],
    ['Digit5', { ctrl: true }, { type: 'tab', tab: 'schedule' }],
    ['KeyE', { ctrl: true, shift: true }, { type: 'end-show' }],
    ['KeyS', { ctrl: true, shift: true }, { type: 'stations' }],
    ['F3', { ctrl: true }, { type: 'bank', n: 3 }],
    ['KeyT', { ctrl: true }, { type: 'talk-seat', held: true }],
  ])('%s with %o', (code, mods, action) => {
    for (const tab of ['desk', 'carts', 'schedule'] as const) {
      map = new KeyMap();
      expect(down(code, mods, on(tab)).action).toEqual(action);
    }
  });

  it('sends the staff message with ⌃⏎ only on the Screener tab', () => {
    expect(down('Enter', { ctrl: true }, on('screener')).action).toEqual({ type: 'post' });
    expect(down('Enter', { ctrl: true }, desk).handled).toBe(false);
  });

  it.each([
    ['KeyQ', { alt: true }],
    ['Digit1', { alt: true }],
    ['Delete', { alt: true }],
    ['KeyR', { ctrl: true, alt: true }],
    ['Digit1', { ctrl: true, alt: true }],
  ])('never handles %s with alt', (code, mods) => {
    expect(down(code, mods).handled).toBe(false);
  });

  it('leaves modifiers alone', () => {
    for (const code of ['ShiftLeft', 'ControlRight', 'AltLeft', 'MetaRight']) expect(down(code).handled).toBe(false);
  });

  it('reads a keyboard event by its physical key', () => {
    const event = new KeyboardEvent('keydown', { code: 'KeyQ', key: 'a', ctrlKey: true, repeat: true });
    expect(keyPressOf(event)).toEqual({ code: 'KeyQ', ctrl: true, shift: false, alt: false, meta: false, repeat: true });
  });
});

describe('the Screener, Carts and Schedule tabs', () => {
  const screener = on('screener');
  const carts = on('carts');
  const schedule = on('schedule');

  it.each<[string, Mods, KeyContext, DeskAction | null]>([
    ['Digit9', {}, screener, { type: 'queue-jump', n: 9 }],
    ['ArrowUp', {}, screener, { type: 'queue-move', delta: -1 }],
    ['ArrowDown', {}, screener, { type: 'queue-move', delta: 1 }],
    ['KeyT', {}, screener, { type: 'screen-talk', held: true }],
    ['KeyP', {}, screener, { type: 'send' }],
    ['KeyS', {}, screener, { type: 'mode', mode: 'slow' }],
    ['KeyK', {}, screener, { type: 'mode', mode: 'hold_new' }],
    ['KeyL', {}, screener, { type: 'mode', mode: 'links_trusted' }],
    ['KeyG', {}, screener, { type: 'arm', what: 'influx' }],
    ['Enter', {}, screener, { type: 'mod-release' }],
    ['End', {}, screener, { type: 'newest' }],
    ['KeyC', { shift: true }, screener, { type: 'release-place' }],
    ['KeyB', { shift: true }, screener, { type: 'arm', what: 'ban' }],
    ['KeyM', { shift: true }, screener, { type: 'pass' }],
    ['KeyQ', { shift: true }, screener, null],
    ['Digit1', {}, carts, { type: 'cart-key', slot: 1 }],
    ['KeyY', {}, carts, { type: 'cart-key', slot: 12 }],
    ['KeyA', {}, carts, { type: 'cart-key', slot: 13 }],
    ['KeyN', { shift: true }, carts, { type: 'cart-cue', slot: 24 }],
    ['Space', {}, carts, { type: 'cart-stop-last' }],
    ['Space', { shift: true }, carts, { type: 'arm', what: 'fade-all' }],
    ['ArrowLeft', {}, carts, { type: 'cart-move', dx: -1, dy: 0 }],
    ['ArrowDown', {}, carts, { type: 'cart-move', dx: 0, dy: 1 }],
    ['NumpadEnter', {}, carts, { type: 'cart-enter' }],
    ['ArrowUp', { shift: true }, carts, null],
    ['ArrowLeft', {}, schedule, { type: 'week', delta: -1 }],
    ['ArrowRight', {}, schedule, { type: 'week', delta: 1 }],
    ['KeyT', {}, schedule, { type: 'today' }],
    ['KeyD', {}, schedule, { type: 'view', view: 'day' }],
    ['KeyW', {}, schedule, { type: 'view', view: 'week' }],
    ['KeyW', { shift: true }, schedule, null],
    ['Digit1', {}, on('chat'), null],
  ])('%s with %o on %o', (code, mods, context, action) => {
    const result = down(code, mods, context);
    expect(result.action).toEqual(action);
    expect(result.handled).toBe(action !== null);
  });
});

describe('typing', () => {
  const typing = on('screener', { inTextField: true });

  it('lets letters, digits and F-keys reach the field', () => {
    for (const code of ['KeyQ', 'Digit1', 'Delete', 'F1', 'F7']) expect(down(code, {}, on('desk', { inTextField: true })).handled).toBe(false);
    expect(down('F1', { ctrl: true }, typing).handled).toBe(false);
  });

  it('swallows the keys that would act on the air from a field', () => {
    expect(down('KeyD', { ctrl: true }, typing)).toEqual({ handled: true, action: null });
    expect(down('KeyR', { ctrl: true }, typing)).toEqual({ handled: true, action: null });
    expect(down('KeyS', { ctrl: true, shift: true }, typing)).toEqual({ handled: true, action: null });
  });

  it('still switches tabs, talks to the screener and posts from a field', () => {
    expect(down('Digit3', { ctrl: true }, typing).action).toEqual({ type: 'tab', tab: 'carts' });
    expect(down('Enter', { ctrl: true }, typing).action).toEqual({ type: 'post' });
    expect(down('KeyT', { ctrl: true }, typing).action).toEqual({ type: 'talk-seat', held: true });
  });

  it('leaves the field on Escape, and dismisses nothing', () => {
    expect(down('Escape', {}, typing).action).toEqual({ type: 'leave-field' });
  });
});

describe('Escape', () => {
  it.each<[string, KeyContext, DeskAction]>([
    ['on the desk', desk, { type: 'escape' }],
    ['in the statement dialog', on('screener', { dialog: 'statement' }), { type: 'sor-cancel' }],
    ['in a field in the statement dialog', on('screener', { dialog: 'statement', inTextField: true }), { type: 'leave-field' }],
  ])('%s', (_case, context, action) => {
    expect(down('Escape', {}, context).action).toEqual(action);
  });

  it('disarms before anything else', () => {
    down('Delete');
    expect(down('Escape', {}, on('desk', { inTextField: true }), T0 + 100).action).toEqual({ type: 'disarm' });
    expect(map.armedNow(T0 + 200)).toBeNull();
  });
});

describe('two-press keys', () => {
  it.each([
    ['2.9 s', 2_900, { type: 'dump' }],
    ['exactly 3 s', 3_000, { type: 'dump' }],
    ['3.001 s', 3_001, { type: 'arm', what: 'dump' }],
    ['3.1 s', 3_100, { type: 'arm', what: 'dump' }],
  ])('Del, then Del %s later', (_case, gap, action) => {
    expect(down('Delete').action).toEqual({ type: 'arm', what: 'dump' });
    expect(down('Delete', {}, desk, T0 + gap).action).toEqual(action);
  });

  it('forgets the first press when another key comes between', () => {
    down('Delete');
    expect(down('F1', {}, desk, T0 + 100).action).toEqual({ type: 'cart', n: 1 });
    expect(down('Delete', {}, desk, T0 + 200).action).toEqual({ type: 'arm', what: 'dump' });
  });

  it('forgets the first press even on a key the studio leaves alone', () => {
    down('Delete');
    expect(down('KeyU', {}, desk, T0 + 100).handled).toBe(false);
    expect(map.armedNow(T0 + 100)).toBeNull();
  });

  it('does not restart when Shift joins the second ⌃R', () => {
    expect(down('KeyR', { ctrl: true }).action).toEqual({ type: 'arm', what: 'restart-playout' });
    expect(down('KeyR', { ctrl: true, shift: true }, desk, T0 + 500).action).toBeNull();
    expect(down('KeyR', { ctrl: true }, desk, T0 + 700).action).toEqual({ type: 'arm', what: 'restart-playout' });
  });

  it('restarts on ⌃R twice, and drops on ⌃D twice', () => {
    down('KeyR', { ctrl: true });
    expect(down('KeyR', { ctrl: true }, desk, T0 + 400).action).toEqual({ type: 'restart-playout' });
    down('KeyD', { ctrl: true }, desk, T0 + 1_000);
    expect(down('KeyD', { meta: true }, desk, T0 + 1_500).action).toEqual({ type: 'drop' });
  });

  it('moves from one armed action to another', () => {
    down('Delete');
    expect(down('KeyD', { ctrl: true }, desk, T0 + 100).action).toEqual({ type: 'arm', what: 'drop' });
    expect(map.armedNow(T0 + 100)).toBe('drop');
  });

  it('does not take an auto-repeat for a second press', () => {
    down('Delete');
    expect(down('Delete', { repeat: true }, desk, T0 + 50)).toEqual({ handled: true, action: null });
    expect(map.armedNow(T0 + 60)).toBe('dump');
  });

  it('lets an armed action lapse after 3 seconds', () => {
    down('Delete');
    expect(map.armedNow(T0 + 3_000)).toBe('dump');
    expect(map.armedNow(T0 + 3_001)).toBeNull();
  });
});

describe('held keys', () => {
  it('sends one press however long auto-repeat runs, and one release', () => {
    expect(down('KeyA').action).toEqual({ type: 'talk', slot: 1, held: true });
    expect(down('KeyA', { repeat: true })).toEqual({ handled: true, action: null });
    expect(down('KeyA')).toEqual({ handled: true, action: null });
    expect(map.up({ code: 'KeyA' })).toEqual({ handled: true, action: { type: 'talk', slot: 1, held: false } });
    expect(map.up({ code: 'KeyA' }).handled).toBe(false);
  });

  it('releases with the action its press began, whatever the tab is now', () => {
    down('KeyT', { ctrl: true });
    expect(map.up({ code: 'KeyT' }).action).toEqual({ type: 'talk-seat', held: false });
  });

  it('gives every release on release-all, once, and disarms', () => {
    down('KeyA');
    down('KeyD');
    down('KeyT', { ctrl: true });
    down('Delete', {}, desk, T0 + 10);
    expect(map.releaseAll()).toEqual([
      { type: 'talk', slot: 1, held: false },
      { type: 'talk', slot: 3, held: false },
      { type: 'talk-seat', held: false },
    ]);
    expect(map.armedNow(T0 + 20)).toBeNull();
    expect(map.releaseAll()).toEqual([]);
    expect(map.up({ code: 'KeyA' }).handled).toBe(false);
  });

  it('leaves an auto-repeat of a key it does not hold to the page', () => {
    expect(down('KeyU', { repeat: true }).handled).toBe(false);
  });
});

describe('the statement dialog', () => {
  const statement = on('screener', { dialog: 'statement' });

  it.each<[string, Mods, DeskAction | null, boolean]>([
    ['Digit2', {}, { type: 'sor-then', then: 'timeout' }, true],
    ['KeyM', {}, { type: 'sor-reason', reason: 'intimate_image' }, true],
    ['KeyC', {}, { type: 'sor-reason', reason: 'suspected_csam' }, true],
    ['Enter', {}, { type: 'sor-send' }, true],
    ['KeyT', { ctrl: true }, { type: 'talk-seat', held: true }, true],
    ['KeyD', { ctrl: true }, null, true],
    ['Digit1', { ctrl: true }, null, true],
    ['KeyQ', {}, null, true],
    ['KeyA', { shift: true }, null, true],
    ['Tab', {}, null, false],
    ['Space', {}, null, false],
    ['ArrowDown', {}, null, false],
  ])('%s with %o', (code, mods, action, handled) => {
    expect(down(code, mods, statement)).toEqual({ handled, action });
  });

  it('lets a field in the dialog take its letters', () => {
    expect(down('KeyA', {}, on('screener', { dialog: 'statement', inTextField: true })).handled).toBe(false);
  });

  it('disarms whatever was armed', () => {
    down('Delete', {}, on('screener'));
    down('KeyA', {}, statement, T0 + 100);
    expect(map.armedNow(T0 + 200)).toBeNull();
  });
});

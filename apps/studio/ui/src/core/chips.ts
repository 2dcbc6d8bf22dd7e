// The one catalogue of state chips. Every studio surface says what a strip,
// a caller, the lamp or a panel is doing with these words, tones and glyphs,
// so that "On air" means the same thing wherever it appears.

import type { QueueCaller } from './snapshot';

export type ChipName =
  | 'on air'
  | 'open'
  | 'cue'
  | 'talk'
  | 'screening'
  | 'muted'
  | 'standby'
  | 'waiting'
  | 'ready'
  | 'dropped'
  | 'all good'
  | 'fault'
  | 'playout down'
  | 'link degraded'
  | 'desk busy'
  | 'default loop'
  | 'banned before'
  | 'delay'
  | 'dumped'
  | 'auto'
  | 'link lost'
  | 'not connected';

/** The colour a chip takes, named after the design token it draws from. */
export type ChipTone =
  | 'onair'
  | 'open'
  | 'cue'
  | 'talk'
  | 'off'
  | 'standby'
  | 'good'
  | 'critical'
  | 'serious'
  | 'warning'
  | 'accent'
  | 'auto';

export interface Chip {
  name: ChipName;
  word: string;
  /** Filled chips are states of sound; hollow ones are states of health. */
  filled: boolean;
  tone: ChipTone;
  glyph: string;
  /** Drawn with a dashed outline: something not yet there. */
  dashed: boolean;
  /** Explains the chip's own word; a reworded chip has none. */
  tooltip: string | null;
}

type Entry = [word: string, filled: boolean, tone: ChipTone, glyph: string, tooltip: string | null];

const ENTRIES: Record<ChipName, Entry> = {
  'on air': [
    'On air',
    true,
    'onair',
    'g-onair',
    'Listeners can hear this now; speak as if the whole audience is in the room, because it is.',
  ],
  open: [
    'Open',
    true,
    'open',
    'g-open',
    'The room hears this source but listeners do not, because playout or automation holds the air; talk freely, and check the master lamp before you expect to be heard.',
  ],
  cue: [
    'Cue',
    true,
    'cue',
    'g-cue',
    'This source is in your headphones only; listeners hear nothing from it, so use it to check a caller or a cart before you open the fader.',
  ],
  talk: [
    'Talk',
    true,
    'talk',
    'g-talk',
    'Your voice is going to this one person for as long as you hold the key; listeners never hear talkback.',
  ],
  screening: ['Screening', true, 'talk', 'g-talk', null],
  muted: [
    'Muted',
    false,
    'off',
    'g-muted',
    'The source is cut from every mix; unmute it before you open its fader, or the On key changes nothing anyone hears.',
  ],
  standby: [
    'Standby',
    false,
    'standby',
    'g-standby',
    'Nothing is open and playout holds the air; the next On key puts you on air at once.',
  ],
  waiting: ['Waiting', false, 'standby', 'g-standby', null],
  ready: ['Ready', false, 'good', 'g-good', null],
  dropped: ['Dropped', false, 'off', 'g-muted', null],
  'all good': [
    'All good',
    false,
    'good',
    'g-good',
    'Nothing needs you; every link, mix and output is as it should be.',
  ],
  fault: [
    'Fault',
    false,
    'critical',
    'g-fault',
    'Something the desk depends on has failed and listeners hear the fallback; open the panel the chip sits on, which names what to restart.',
  ],
  'playout down': [
    'Playout down',
    false,
    'serious',
    'g-playout',
    'Playout has stopped while the room is alive; listeners hear the fallback playlist, and your open sources say OPEN; restart playout (⌃R twice, or the Restart button) to bring it back.',
  ],
  'link degraded': [
    'Link degraded',
    false,
    'warning',
    'g-link-degraded',
    'This person’s connection is losing packets or adding delay and they may sound rough; watch it, and ask them to change network if it does not clear.',
  ],
  'desk busy': [
    'Desk busy',
    false,
    'warning',
    'g-desk-busy',
    'The presenter declined the last send; the caller stays ready in the queue, so hold them and offer again at the next gap.',
  ],
  'default loop': ['Default loop', false, 'warning', 'g-degraded', null],
  'banned before': [
    'Banned before',
    false,
    'serious',
    'g-fault',
    'This caller’s account was banned before, with the date and reason shown; nothing is on air yet, so screen them with that in mind or decline them.',
  ],
  delay: [
    'Delay',
    false,
    'accent',
    'g-delay',
    'The profanity delay is rebuilding after a dump and the figure is how much it holds now; Dump protects you only once it is full again.',
  ],
  dumped: [
    'Dumped',
    false,
    'warning',
    'g-dumped',
    'The last seconds were cut from the stream and listeners heard the dump; the delay is rebuilding, so carry on and do not repeat the words.',
  ],
  auto: [
    'Auto',
    false,
    'auto',
    'g-auto',
    'Automation is playing the log and the desk never reaches listeners; pressing On opens you to the room only, and you leave auto mode before you go on air.',
  ],
  'link lost': ['Link lost', false, 'serious', 'g-link-degraded', null],
  'not connected': ['Not connected', false, 'standby', 'g-standby', null],
};

function build(name: ChipName): Chip {
  const [word, filled, tone, glyph, tooltip] = ENTRIES[name];
  return { name, word, filled, tone, glyph, dashed: name === 'not connected', tooltip };
}

/** The 22 chips, built once: surfaces share these records rather than making their own. */
export const CHIPS: Readonly<Record<ChipName, Readonly<Chip>>> = Object.freeze(
  Object.fromEntries((Object.keys(ENTRIES) as ChipName[]).map((name) => [name, Object.freeze(build(name))])) as Record<
    ChipName,
    Chip
  >,
);

/** A chip shown with another word, which takes away its tooltip. */
export function reworded(name: ChipName, word: string): Chip {
  const chip = CHIPS[name];
  return word === chip.word ? chip : { ...chip, word, tooltip: null };
}

/** A snapshot, as far as whether listeners hear the room goes. */
export interface Reaching {
  mode?: string | null;
  desk?: { playout: { connected: boolean } };
}

/** The room reaches listeners: playout is connected and automation does not hold the air. */
export function roomReachesListeners(view: Reaching): boolean {
  return view.desk?.playout.connected === true && view.mode !== 'auto';
}

/** A snapshot, as far as the master lamp goes. */
export interface Lit extends Reaching {
  desk?: { reachable: boolean; playout: { connected: boolean } };
  sources?: readonly { on_air: boolean; mute: boolean }[];
}

/** An open strip is on air and not muted: something the room hears from it. */
export function isOpen(source: { on_air: boolean; mute: boolean }): boolean {
  return source.on_air && !source.mute;
}

export function openCount(view: Lit): number {
  let n = 0;
  for (const source of view.sources ?? []) if (isOpen(source)) n += 1;
  return n;
}

/** The master lamp's state once the desk has been seen. */
export type LitState = 'fault' | 'auto' | 'playout-down' | 'on-air' | 'standby';

export function lampState(view: Lit): LitState {
  if (view.desk?.reachable !== true) return 'fault';
  if (view.mode === 'auto') return 'auto';
  if (!view.desk.playout.connected) return 'playout-down';
  return openCount(view) > 0 ? 'on-air' : 'standby';
}

/** The chip the master lamp shows, on the desk and on the Screener tab's status bar. */
export const LAMP_CHIPS: Readonly<Record<LitState, Chip>> = {
  fault: CHIPS.fault,
  auto: CHIPS.auto,
  'playout-down': CHIPS['playout down'],
  'on-air': CHIPS['on air'],
  standby: CHIPS.standby,
};

/** The chips of a caller in the queue, the state first and then its warnings. */
export function callerChips(caller: QueueCaller, reaches: boolean): Chip[] {
  const dropped = caller.dropped_ms !== null;
  const chips: Chip[] = [];
  if (dropped) chips.push(CHIPS.dropped);
  else if (caller.on_air) chips.push(reaches ? CHIPS['on air'] : CHIPS.open);
  else if (caller.cue) chips.push(CHIPS.cue);
  else if (caller.state === 'screening') chips.push(CHIPS.screening);
  else if (caller.state === 'ready') chips.push(CHIPS.ready);
  else chips.push(CHIPS.waiting);
  if (caller.declined && !dropped) chips.push(CHIPS['desk busy']);
  if (!dropped && caller.present && !caller.linked) chips.push(CHIPS['link degraded']);
  if (caller.banned_before) chips.push(CHIPS['banned before']);
  return chips;
}

/** The automation explanation, shown beside the air button, in the end-show dialog and under the Auto lamp. */
export const AUTOMATION_EXPLANATION =
  'Automation is the station playing by itself. It plays the log: the music planned for this hour from the station’s library, with carts such as idents, stingers or adverts between the tracks. With nothing in the log, listeners hear the station’s fallback files, or the loop Tarnwell ships.';

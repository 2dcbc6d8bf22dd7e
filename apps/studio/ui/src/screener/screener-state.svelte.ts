// The Screener tab's state and its actions: the queue as the station sends
// it, the selected caller (kept in the window's navigation, so the desk's
// Drop reaches them too), the screening fields, and what the screener's
// keys and buttons do. The dispatcher has already refused what the step or
// a preparing window does not allow by the time an action arrives here.

import { untrack } from 'svelte';
import { PREPARING_TITLE } from '../core/desk-words';
import { held } from '../core/held.svelte';
import { nav } from '../core/navigation.svelte';
import { notes } from '../core/notes.svelte';
import type { ListenerDelay, QueueCaller, Seats, Snapshot } from '../core/snapshot';
import { offAt } from '../core/steps';
import { studio } from '../core/studio.svelte';
import { prepare } from '../core/window-mode.svelte';
import { SCREEN_TALK_KEY, talkPairs, type TalkPair } from '../core/talk-pairs';
import { dropped } from './caller-words';
import type { Notice } from './message-slot';
import { jumpedSelection, keptSelection, movedSelection } from './queue';
import { CHAT_MODES, post, saveNotes, screenerCommand, talk } from './screener-commands';
import { ScreeningFields } from './screening-fields.svelte';
import { SELECT_FIRST, sendButton } from './send-button';

export type ChatMode = 'slow' | 'hold_new' | 'links_trusted';

/** The chat's modes as the snapshot carries them. */
export interface ChatModes {
  influx?: boolean;
  influx_since_ms?: number | null;
  slow?: boolean;
  hold_new?: boolean;
  links_trusted?: boolean;
}

export interface ScreenerSnapshot extends Snapshot {
  callers?: QueueCaller[];
  seats?: Seats;
  chat?: ChatModes;
  show?: { title?: string };
  desk_taking_callers?: boolean;
  notices?: Notice[];
  listener_delay?: ListenerDelay;
  mode?: string | null;
  desk?: { reachable: boolean; playout: { connected: boolean } };
}

/** The snapshot in force, read with the screener's fields. */
export function screenerView(view: Snapshot | null): ScreenerSnapshot | null {
  return view as ScreenerSnapshot | null;
}

// A press of T: whom it talks to, and whether its key came up before the
// press had finished.
interface Press {
  caller: string;
  released: boolean;
}

class ScreenerState {
  readonly callers: QueueCaller[] = $derived(screenerView(studio.view)?.callers ?? []);
  readonly selected: QueueCaller | null = $derived(this.callers.find((c) => c.identity === nav.selected) ?? null);
  readonly fields = new ScreeningFields(saveNotes, (identity) => this.#queued(identity));
  #press: Press | null = null;

  readonly preparing: boolean = $derived(prepare.mode === 'preparing');

  /**
   * Why the buttons that change the air are off, as their title: a
   * preparing window, or a tab shown only because the window shows
   * everything. Null while they work.
   */
  readonly airOff: string | null = $derived(
    this.preparing ? PREPARING_TITLE : studio.stepInForce === 'full' ? null : offAt(studio.stepInForce),
  );

  #queued(identity: string): boolean {
    return this.callers.some((caller) => caller.identity === identity);
  }

  /** After each snapshot: the selection is kept or moves to the first caller, and the fields follow it. */
  follow(): void {
    nav.selected = keptSelection(this.callers, nav.selected);
    this.fields.show(this.callers.find((c) => c.identity === nav.selected) ?? null);
  }

  select(identity: string | null): void {
    nav.selected = identity;
    this.fields.show(this.selected);
  }

  queueMove(delta: number): void {
    this.select(movedSelection(this.callers, nav.selected, delta));
  }

  queueJump(n: number): void {
    this.select(jumpedSelection(this.callers, nav.selected, n));
  }

  /**
   * T held: talk to the selected caller off air, screening them first if
   * they are still waiting. The caller is fixed at the press, so the
   * release ends this talk even when the selection has moved meanwhile.
   */
  screenTalk(on: boolean): void {
    if (on) this.#talkPress();
    else this.#talkRelease();
  }

  #talkPress(): void {
    const caller = this.selected;
    const screener = screenerView(studio.view)?.seats?.screener ?? null;
    if (caller === null || screener === null) {
      notes.showNote('good', 'Nobody to talk to', caller === null ? SELECT_FIRST : 'Join the room as the screener.');
      return;
    }
    const press: Press = { caller: caller.identity, released: false };
    this.#press = press;
    const epoch = talkPairs.releasedAll;
    const pair: TalkPair = { op: 'talk_to', identity: screener, to: caller.identity };
    const sent = (async () => {
      if (caller.state === 'waiting' && !(await screenerCommand('screen', caller.identity))) return;
      // A key that came up, or a release of everything, while "screen" was
      // on its way leaves nothing to switch on.
      if (press.released || talkPairs.releasedAll !== epoch) return;
      talkPairs.remember(SCREEN_TALK_KEY, pair);
      held.talking = talkPairs.talking();
      if (!(await talk(pair, true)) && talkPairs.get(SCREEN_TALK_KEY) === pair) {
        talkPairs.take(SCREEN_TALK_KEY);
        held.talking = talkPairs.talking();
      }
    })();
    talkPairs.pressing(SCREEN_TALK_KEY, sent);
  }

  #talkRelease(): void {
    if (this.#press !== null) this.#press.released = true;
    this.#press = null;
    const before = talkPairs.pressOnItsWay(SCREEN_TALK_KEY) ?? Promise.resolve();
    void before.then(() => {
      const pair = talkPairs.take(SCREEN_TALK_KEY);
      held.talking = talkPairs.talking();
      if (pair !== null) void talk(pair, false);
    });
  }

  /** P, the Send button, and "Send {name} again": the button's blocks apply to all. */
  send(identity: string | null = nav.selected): void {
    if (identity !== nav.selected) this.select(identity);
    const caller = this.selected;
    const button = sendButton(caller);
    if (caller === null || button.off !== null) {
      notes.showNote('good', 'Not sent', button.off ?? SELECT_FIRST);
      return;
    }
    this.fields.flush();
    void screenerCommand('send', caller.identity);
  }

  back(): void {
    const caller = this.selected;
    if (caller === null) {
      notes.showNote('good', 'Nobody selected', SELECT_FIRST);
      return;
    }
    void screenerCommand('back', caller.identity);
  }

  /** ⇧C: the selected caller's held place, else the first dropped caller's; nothing without one. */
  releasePlace(): void {
    const chosen = this.selected !== null && dropped(this.selected) ? this.selected : this.callers.find(dropped);
    if (chosen !== undefined) void screenerCommand('release', chosen.identity);
  }

  focusName(): void {
    document.querySelector<HTMLInputElement>('[data-field="name_on_air"]')?.focus();
  }

  mode(mode: ChatMode): void {
    const chat = screenerView(studio.view)?.chat;
    void post(CHAT_MODES, { op: 'mode', mode, on: chat?.[mode] !== true });
  }

  influx(): void {
    const chat = screenerView(studio.view)?.chat;
    void post(CHAT_MODES, { op: 'influx', on: chat?.influx !== true });
  }
}

export const screener = new ScreenerState();

/** Keeps the selection and the fields in step with the snapshots; returns the stop function. */
export function startScreener(): () => void {
  return $effect.root(() => {
    $effect.pre(() => {
      void studio.view;
      untrack(() => screener.follow());
    });
  });
}

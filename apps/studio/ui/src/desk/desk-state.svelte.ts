// The desk's performer: it takes every action record, from a key, a button
// or the attention slot, asks the dispatcher for its decision and carries it
// out on the window and the station. It also keeps what the desk remembers
// between snapshots: the held talk pairs, whom the presenter chose to keep
// on through link trouble, and the lost places already dismissed.

import { applyCommandAnswer } from '../core/apply-snapshot';
import { held } from '../core/held.svelte';
import { layOutAhead } from '../core/lay-out-ahead';
import { registerReset } from '../core/leaving';
import { nav } from '../core/navigation.svelte';
import { notes } from '../core/notes.svelte';
import { loadSession, session } from '../core/session.svelte';
import { stepMenu } from '../core/step-menu.svelte';
import { cuedCartSounds, studioCarts } from '../core/studio-carts';
import { studio } from '../core/studio.svelte';
import { talkPairs, type TalkPair } from '../core/talk-pairs';
import { goToTab } from '../core/tabs';
import { prepare } from '../core/window-mode.svelte';
import { isRelease, type ActionType, type DeskAction } from './actions';
import { actionType, attention, type AttentionAct, type AttentionMessage } from './attention';
import { roleRefusal } from './desk-roles';
import { PREPARING_TITLE } from './desk-words';
import { declineCaller, sendRequest, type DeskRequest } from './desk-commands';
import { clockSeconds } from '../core/desk-time';
import { deskView } from './desk-view';
import { decide, type Decision, type DeskContext } from './dispatch';
import { escapeAct } from './escape';
import { releaseEverything } from './held-release';
import { KeyMap } from './key-map';
import { answersWithSnapshot, commandFailure, successNote } from './outcomes';
import { steady } from './stable';
import { ownSeatIdentity } from './strips';
import { pressArmable } from './two-press';

type Sending = Extract<Decision, { kind: 'send' }>;

/** Performers of actions that belong to surfaces other than the desk, set by those surfaces. */
export const performers: Partial<Record<ActionType, (action: DeskAction) => void>> = {};

class DeskState {
  readonly keys = new KeyMap();
  readonly pairs = talkPairs;
  /** People on air whose link trouble the presenter chose to ride out. */
  keptOn = $state.raw<ReadonlySet<string>>(new Set());
  /** Lost places whose message was dismissed. */
  lostDismissed = $state.raw<ReadonlySet<string>>(new Set());

  /** Station time to the second: what the desk's "ago" and "for" words count from. */
  readonly second: number = $derived(studio.second);

  readonly preparing: boolean = $derived(prepare.mode === 'preparing');

  /**
   * While the link is down, the time of the snapshot the desk still shows;
   * null while it is live. Every panel of station facts is then drawn stale.
   */
  readonly staleAsOf: string | null = $derived(
    studio.viewAt !== null && studio.link !== 'live' ? clockSeconds(studio.viewAt) : null,
  );

  readonly ownIdentity: string | null = $derived(
    session.me?.kind === 'staff' ? ownSeatIdentity('presenter', session.me.account?.id) : null,
  );

  /** This window user's own identity in the screener's seat, or null. */
  readonly ownScreenerIdentity: string | null = $derived(
    session.me?.kind === 'staff' ? ownSeatIdentity('screener', session.me.account?.id) : null,
  );

  /**
   * Why the control of an action that changes the air is off in this window,
   * as its title: a preparing window, else the station's rule for a role it
   * refuses. Null while the control works.
   */
  controlOff(type: ActionType): string | null {
    if (this.preparing) return PREPARING_TITLE;
    return roleRefusal(type, session.me);
  }

  /** The presenter is talking to the screener now. */
  readonly talkingToScreener: boolean = $derived.by(() => {
    const screener = deskView(studio.view)?.seats?.screener;
    return typeof screener === 'string' && held.talking.has(screener);
  });

  #steadyAttention = steady<AttentionMessage | null>();

  /** The one message of the attention slot; Escape acts on the same one. */
  readonly attention: AttentionMessage | null = $derived(
    this.#steadyAttention(
      attention({
        view: deskView(studio.view),
        stepNote: notes.offNote,
        note: notes.note,
        inForce: studio.stepInForce,
        preparing: this.preparing,
        stationTime: this.second,
        kept: null,
        lostDismissed: this.lostDismissed,
        keptOn: this.keptOn,
        dismissed: notes.dismissed,
        handover: { grace: null, late: null, arrived: null },
      }),
    ),
  );

  context(): DeskContext {
    return {
      view: deskView(studio.view),
      preparing: this.preparing,
      tab: nav.tab,
      inForce: studio.stepInForce,
      effective: nav.effectiveStep,
      selected: nav.selected,
      now: Date.now(),
      ownIdentity: this.ownIdentity,
      kept: null,
      nextHost: null,
      talk: this.pairs,
    };
  }

  /** The station's rule that refuses this session an action of the attention slot, as its title; null while it works. */
  actOff(act: AttentionAct): string | null {
    const type = actionType(act);
    return type === null ? null : roleRefusal(type, session.me);
  }

  /** Performs one action record, from wherever it came. */
  perform(action: DeskAction): void {
    // Any other action disarms: a second press must follow the first directly.
    if (action.type !== 'arm' && !isRelease(action)) held.armed = null;
    this.carryOut(action, decide(action, this.context()));
  }

  /** A click on an armable button: the first arms it, the second within 3 s performs it. */
  pressArmable(perform: Parameters<typeof pressArmable>[0]): void {
    this.perform(pressArmable(perform, held.armed, Date.now()));
  }

  carryOut(action: DeskAction, decision: Decision): void {
    switch (decision.kind) {
      case 'none':
        return;
      case 'step-off':
        this.#disarm();
        if (decision.note !== null) notes.tellStepOff(decision.note.kind, decision.note.title, decision.note.message);
        return;
      case 'preparing':
        this.#disarm();
        prepare.nudge();
        return;
      case 'note':
        notes.showNote(decision.note.tone, decision.note.title, decision.note.message, decision.note.ms);
        return;
      case 'arm':
        held.armed = decision.armed;
        if (decision.note !== null) notes.showNote(decision.note.tone, decision.note.title, decision.note.message, decision.note.ms);
        return;
      case 'disarm':
        this.#disarm();
        return;
      case 'send':
        this.#send(decision);
        return;
      case 'end-show':
        goToTab('desk');
        performers['end-show']?.(action);
        return;
      case 'let-place-go':
      case 'handover':
        performers.handover?.(action);
        return;
      case 'elsewhere':
        this.#elsewhere(decision.action);
        return;
    }
  }

  #disarm(): void {
    this.keys.disarm();
    held.armed = null;
  }

  #elsewhere(action: DeskAction): void {
    switch (action.type) {
      case 'tab':
        goToTab(action.tab === 'chat' ? 'screener' : action.tab);
        return;
      case 'escape':
        this.escape();
        return;
      case 'leave-field':
        leaveField();
        return;
      default:
        performers[action.type]?.(action);
    }
  }

  /** Sends a decision's request at once; what the answer means is settled when it comes. */
  #send(decision: Sending): void {
    const { remember, forget } = decision;
    const before = forget !== null ? this.pairs.pressOnItsWay(forget) : undefined;
    if (remember !== null) this.pairs.remember(remember.key, remember.pair);
    if (forget !== null) this.pairs.take(forget);
    held.talking = this.pairs.talking();
    const sent = before === undefined ? this.#request(decision) : before.then(() => this.#request(decision));
    if (remember !== null) this.pairs.pressing(remember.key, sent);
  }

  /** One request and its outcome; never rejects. */
  async #request(decision: Sending): Promise<void> {
    try {
      const answer = await sendRequest(decision.request);
      if (answersWithSnapshot(decision.then)) applyCommandAnswer(answer);
      const said = successNote(decision.then, answer, false);
      if (said !== null) notes.showNote(said.tone, said.title, said.message, said.ms);
    } catch (failure) {
      const { note, rereadSession } = commandFailure(failure);
      notes.showNote(note.tone, note.title, note.message, note.ms);
      if (decision.remember !== null) this.#forgetFailedPress(decision.remember.key, decision.remember.pair);
      if (rereadSession) void loadSession();
    }
    layOutAhead();
  }

  // A press the station refused began nothing, so its key no longer lights
  // anyone's Talk chip and its release has nothing to end.
  #forgetFailedPress(key: string, pair: TalkPair): void {
    if (this.pairs.get(key) !== pair) return;
    this.pairs.take(key);
    held.talking = this.pairs.talking();
  }

  /** Sends a request that is no key's action, such as declining a caller from the attention slot. */
  sendRequest(request: DeskRequest): void {
    this.#send({ kind: 'send', request, then: { kind: 'apply' }, remember: null, forget: null, clearSelected: false });
  }

  /**
   * Lets go of every held key and every talk held with the pointer. The
   * promise settles once each talk-off has been answered.
   */
  releaseAll(): Promise<unknown> {
    const pending = this.pairs.takePressing();
    const { requests, others } = releaseEverything(this.keys, this.pairs);
    held.armed = null;
    held.talking = this.pairs.talking();
    const settled = Promise.allSettled(pending).then(() => Promise.allSettled(requests.map((request) => this.#releaseOne(request))));
    for (const action of others) performers[action.type]?.(action);
    return settled;
  }

  async #releaseOne(request: DeskRequest): Promise<void> {
    try {
      await sendRequest(request);
    } catch (failure) {
      const { note } = commandFailure(failure);
      notes.showNote(note.tone, note.title, note.message, note.ms);
    }
  }

  /** Escape, when no field, dialog or armed key claims it. */
  escape(): void {
    // A button armed by a click cancels with Esc as a key armed does.
    if (held.armed !== null) {
      this.#disarm();
      return;
    }
    const act = escapeAct({
      tab: nav.tab,
      preparing: this.preparing,
      stepNote: notes.offNote !== null,
      note: notes.note !== null,
      chatToast: false,
      attention: this.attention,
      cuedCart: cuedCartSounds(studioCarts(studio.view)),
      view: deskView(studio.view),
      dismissed: notes.dismissed,
    });
    switch (act.do) {
      case 'clear-step-note':
        notes.offNote = null;
        return;
      case 'clear-note':
        notes.note = null;
        return;
      case 'attention':
        this.act(act.act);
        return;
      case 'dismiss-notice':
        notes.dismissed = new Set([...notes.dismissed, act.id]);
        return;
      case 'clear-chat-toast':
      case 'clear-cue':
      case 'schedule-close':
        performers.escape?.({ type: 'escape' });
        return;
      case 'nothing':
        return;
    }
  }

  /** What an action of the attention slot does. */
  act(act: AttentionAct): void {
    switch (act.do) {
      case 'step-menu':
        stepMenu.open();
        return;
      case 'dismiss-step-note':
        notes.offNote = null;
        return;
      case 'action':
        this.perform(act.action);
        return;
      case 'press-armable':
        this.pressArmable(act.perform);
        return;
      case 'decline':
        if (this.preparing) {
          prepare.nudge();
          return;
        }
        this.sendRequest(declineCaller(act.identity, act.reason));
        return;
      case 'keep-on':
        this.keptOn = new Set([...this.keptOn, act.identity]);
        return;
      case 'dismiss-lost':
        this.lostDismissed = new Set([...this.lostDismissed, act.key]);
        return;
      case 'let-place-go':
      case 'handover':
        performers.handover?.({ type: 'handover' });
        return;
    }
  }

  reset(): void {
    this.keys.releaseAll();
    this.keptOn = new Set();
    this.lostDismissed = new Set();
  }
}

/** The focus leaves a field for its panel's title, so that the desk's keys work again. */
function leaveField(): void {
  const field = document.activeElement;
  if (!(field instanceof HTMLElement)) return;
  const title = field.closest('[data-panel]')?.querySelector<HTMLElement>('h1, h2, h3');
  if (title) {
    if (!title.hasAttribute('tabindex')) title.tabIndex = -1;
    title.focus();
  } else field.blur();
}

export const desk = new DeskState();

registerReset('desk', () => desk.reset());

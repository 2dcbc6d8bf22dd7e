// How the Screener tab names callers and says what they are doing: the
// state word, the detail and line of a queue row, the consent and topic
// checks, the warnings and what the caller hears.

import { clockSeconds, duration } from '../core/desk-time';
import { firstName } from '../core/names';
import type { QueueCaller, Seats } from '../core/snapshot';

/** How long a dropped caller's place is kept, in the station's words. */
const PLACE_KEPT = 'Comes back here, not at the back, within 5 min.';

export function dropped(caller: QueueCaller): boolean {
  return caller.dropped_ms !== null;
}

/** "place held" for a dropped link; else "on air", "cued", or the station's state. */
export function stateWord(caller: QueueCaller): string {
  if (dropped(caller)) return 'place held';
  if (caller.on_air) return 'on air';
  if (caller.cue) return 'cued';
  return caller.state;
}

/** The name in a row: the name, else the identity. */
export function rowName(caller: QueueCaller): string {
  return caller.name.trim() || caller.identity;
}

/** The caller's first name, as the screener's sentences use it. */
export function callerFirst(caller: QueueCaller): string {
  return firstName(caller.name, caller.identity);
}

/** {name} in the screener's messages: the name on air, else the first name. */
export function messageName(caller: QueueCaller): string {
  return caller.name_on_air.trim() || callerFirst(caller);
}

/** The detail under a row's name: who the account is, and when the link dropped. */
export function rowDetail(caller: QueueCaller): string {
  const who = caller.banned_before ? `the account banned ${caller.banned_before.date}` : caller.identity;
  return caller.dropped_ms !== null ? `${who} · dropped ${clockSeconds(caller.dropped_ms)}` : who;
}

/** The time since they arrived, or since their link dropped. */
export function rowSince(caller: QueueCaller, stationTime: number): string {
  return duration(stationTime - (caller.dropped_ms ?? caller.arrived_ms));
}

/** A row's line: the ban before the screener's line or the caller's topic; a dropped caller's kept place. */
export function rowLine(caller: QueueCaller): string {
  if (dropped(caller)) return PLACE_KEPT;
  const said = caller.line?.trim() || caller.topic?.trim() || '';
  const ban = caller.banned_before ? `${caller.banned_before.reason}, ${caller.banned_before.date}.` : '';
  return [ban, said].filter((part) => part !== '').join(' ');
}

/** The presenter as the screener's words name them: the first name, else the identity, else "the presenter". */
export function presenterName(seats: Seats | undefined): string {
  const identity = seats?.presenter ?? null;
  const name = seats?.presenter_name?.trim() ?? '';
  if (name !== '') return firstName(name, identity ?? '');
  return identity ?? 'the presenter';
}

/** The consent check's words after "Consent to record · ", or the warning's title without consent. */
export function consentWords(caller: QueueCaller): string {
  const consent = caller.consent;
  if (consent === null) return 'No consent to record on file';
  const at = clockSeconds(consent.at_ms);
  return consent.by === 'caller' ? `accepted ${at} on the player page` : `given for them by the station ${at}`;
}

/** The topic check: who typed it, and when they consented. */
export function topicWords(caller: QueueCaller): string {
  const typed = `${callerFirst(caller)} typed on the player page`;
  return caller.consent === null ? typed : `${typed} · ${clockSeconds(caller.consent.at_ms)}`;
}

export interface Warning {
  title: string;
  message: string;
}

/** The screening panel's warnings: no consent, then banned before. */
export function warnings(caller: QueueCaller): Warning[] {
  const shown: Warning[] = [];
  const name = callerFirst(caller);
  if (caller.consent === null) {
    shown.push({
      title: 'No consent to record',
      message: `${name} did not agree to be recorded, so they cannot go to the desk. Screen them if you like, then drop them; they can call again from the player page.`,
    });
  }
  if (caller.banned_before) {
    shown.push({
      title: `Banned before, ${caller.banned_before.date}`,
      message: `${caller.banned_before.reason}. Nothing is on air yet: screen them or drop them.`,
    });
  }
  return shown;
}

/** What the caller hears, up to "; hold T to talk to them" when nobody talks to them. */
export function hearsWords(caller: QueueCaller, talkedTo: boolean): string {
  const first = callerFirst(caller);
  return talkedTo ? `${first} hears you and the programme` : `${first} hears the programme; hold T to talk to them`;
}

/**
 * How a declined caller stands, after the words that begin it ("Declined "
 * or "Maya declined "): when, why, and that they stay ready.
 */
export function declinedSentence(caller: QueueCaller, opening: string): string {
  const declined = caller.declined;
  const name = messageName(caller);
  if (!declined) return '';
  const reason = declined.reason.trim() === '' ? '' : `: “${declined.reason.trim()}”`;
  return `${opening}${name} at ${clockSeconds(declined.at_ms)}${reason}. ${name} stays ready and hears the programme.`;
}

/** The declined block: the warning's title and its sentence. */
export function declinedWords(caller: QueueCaller, presenter: string): Warning | null {
  if (!caller.declined) return null;
  return { title: `Desk busy: ${presenter} is not taking callers`, message: declinedSentence(caller, 'Declined ') };
}

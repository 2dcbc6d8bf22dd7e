// The callers panel, at the Callers step only: there is no screener, so the
// presenter sees the queue on the desk and takes the next caller to strip 4.

import { duration } from '../core/desk-time';
import type { DeskSnapshot, QueueCaller } from './desk-view';
import { nextCaller } from './dispatch';
import { CALLER_STRIP } from './strips';

/** How many waiting callers the panel lists before it counts the rest. */
export const CALLER_ROWS = 3;

export interface CallerRow {
  identity: string;
  number: number;
  name: string;
  topic: string;
  /** How long they have waited, or "link lost". */
  waited: string;
}

export interface CallersPanel {
  title: string;
  summary: string;
  rows: CallerRow[];
  more: string | null;
  /** The take button; `blocked` says why it is off while strip 4 holds someone. */
  take: { label: string; keys: string; blocked: string | null };
  empty: { title: string; text: string } | null;
}

function row(caller: QueueCaller, index: number, stationTime: number): CallerRow {
  return {
    identity: caller.identity,
    number: caller.ordinal ?? index + 1,
    name: caller.name_on_air || caller.name,
    topic: caller.topic || 'no topic given',
    waited: caller.dropped_ms !== null ? 'link lost' : duration(stationTime - caller.arrived_ms),
  };
}

export function callersPanel(view: DeskSnapshot, stationTime: number): CallersPanel {
  const callers = view.callers ?? [];
  const waiting = callers.filter((caller) => caller.slot === null);
  const holder = callers.find((caller) => caller.slot === CALLER_STRIP) ?? null;
  const taken = holder !== null;
  const next = nextCaller(view);
  return {
    title: 'Callers',
    summary: `${waiting.length} waiting · ${taken ? `strip ${CALLER_STRIP} taken` : 'lines open'}`,
    rows: waiting.slice(0, CALLER_ROWS).map((caller, i) => row(caller, i, stationTime)),
    more: waiting.length > CALLER_ROWS ? `and ${waiting.length - CALLER_ROWS} more waiting` : null,
    take: holder
      ? {
          label: `Strip ${CALLER_STRIP} is taken`,
          keys: 'P',
          blocked: `Strip ${CALLER_STRIP} holds ${holder.name_on_air || holder.name}. Put them on air or drop the call, then take the next.`,
        }
      : {
          label: next === null ? 'Take the next caller' : `Take ${next.name_on_air || next.name} to strip ${CALLER_STRIP}`,
          keys: 'P',
          blocked: null,
        },
    empty:
      waiting.length === 0
        ? {
            title: 'Nobody is waiting.',
            text: 'Listeners call from the player page; each one appears here with their name and what they want to talk about.',
          }
        : null,
  };
}

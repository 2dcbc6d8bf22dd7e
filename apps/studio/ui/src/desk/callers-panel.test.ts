import { describe, expect, it } from 'vitest';
import { callersPanel } from './callers-panel';
import { caller, NOW, onAir } from './desk-fixtures';

describe('the callers panel', () => {
  const queue = [
    caller({ identity: 'rosa', name: 'Rosa Delgado', ordinal: 1, topic: 'Roadworks', slot: 4, arrived_ms: NOW - 300_000 }),
    caller({ identity: 'kwame', name: 'Kwame Asante', ordinal: 2, topic: 'A song request', arrived_ms: NOW - 125_000 }),
    caller({ identity: 'tariq', name: 'Tariq Nasser', ordinal: 3, topic: '', arrived_ms: NOW - 65_000 }),
    caller({ identity: 'lena', name: 'Lena Vogel', ordinal: 4, dropped_ms: NOW - 10_000, arrived_ms: NOW - 90_000 }),
    caller({ identity: 'mei', name: 'Mei Lin', ordinal: 5, arrived_ms: NOW - 5_000 }),
  ];

  it('lists the first three waiting, counts the rest, and offers nobody to strip 4 while it is taken', () => {
    const panel = callersPanel(onAir({ callers: queue }), NOW);
    expect(panel.summary).toBe('4 waiting · strip 4 taken');
    expect(panel.rows.map((r) => [r.number, r.name, r.topic, r.waited])).toEqual([
      [2, 'Kwame Asante', 'A song request', '2:05'],
      [3, 'Tariq Nasser', 'no topic given', '1:05'],
      [4, 'Lena Vogel', 'no topic given', 'link lost'],
    ]);
    expect(panel.more).toBe('and 1 more waiting');
    expect(panel.take).toEqual({
      label: 'Strip 4 is taken',
      keys: 'P',
      blocked: 'Strip 4 holds Rosa Delgado. Put them on air or drop the call, then take the next.',
    });
    expect(panel.empty).toBeNull();
  });

  it('says the lines are open while strip 4 is free, and offers the next caller to it', () => {
    const panel = callersPanel(onAir({ callers: queue.slice(1, 3) }), NOW);
    expect(panel).toMatchObject({ summary: '2 waiting · lines open', more: null });
    expect(panel.take).toEqual({ label: 'Take Kwame Asante to strip 4', keys: 'P', blocked: null });
  });

  it('offers the next caller in general when nobody can be taken', () => {
    const panel = callersPanel(onAir({ callers: [caller({ identity: 'x', consent: null })] }), NOW);
    expect(panel.take.label).toBe('Take the next caller');
  });

  it('says how callers arrive when nobody waits', () => {
    expect(callersPanel(onAir({ callers: [] }), NOW).empty).toEqual({
      title: 'Nobody is waiting.',
      text: 'Listeners call from the player page; each one appears here with their name and what they want to talk about.',
    });
  });
});

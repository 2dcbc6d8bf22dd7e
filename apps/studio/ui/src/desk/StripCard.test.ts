import { render } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { runResets } from '../core/leaving';
import { studio } from '../core/studio.svelte';
import { onAir, playoutDown } from './desk-fixtures';
import StripCard from './StripCard.svelte';
import { layoutStrips, type Strip } from './strips';

const INPUTS = { inForce: 'full', kept: null, talking: new Set<string>(), ownIdentity: null } as const;

function stripOf(slot: number): Strip {
  const strip = layoutStrips(onAir(), INPUTS).find((each) => each.slot === slot);
  if (!strip) throw new Error(`no strip ${slot}`);
  return strip;
}

/** The strip's last lines, as a reader meets them. */
function lines(slot: number): string[] {
  const strip = document.querySelector(`[data-strip="${slot}"] .lines`);
  return [...(strip?.querySelectorAll('p') ?? [])].map((line) => (line.textContent ?? '').replace(/\s+/g, ' ').trim());
}

afterEach(() => runResets());

describe('the playout strip', () => {
  // The strip itself stays the same record while only the snapshot changes:
  // its lines must follow the snapshot all the same.
  it('follows the link to playout from one snapshot to the next', () => {
    studio.view = onAir();
    render(StripCard, { strip: stripOf(6) });
    expect(lines(6)).toEqual(['SRT connected 1:02:05']);

    studio.view = playoutDown(42_000);
    flushSync();
    expect(lines(6)).toEqual([
      'SRT link lost 0:42 ago · room alive',
      'Listeners hear nothing of the room until playout is back. Restart it with ⌃R twice.',
    ]);

    studio.view = onAir();
    flushSync();
    expect(lines(6)).toEqual(['SRT connected 1:02:05']);
  });

  it('is the only strip that tells of playout', () => {
    studio.view = playoutDown(42_000);
    render(StripCard, { strip: stripOf(2) });
    expect(lines(2).join(' ')).not.toMatch(/SRT|playout/);
  });
});

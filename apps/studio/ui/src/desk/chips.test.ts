import { describe, expect, it } from 'vitest';
import { CHIPS, reworded, type ChipName } from './chips';

describe('the chip catalogue', () => {
  const names = Object.keys(CHIPS) as ChipName[];

  it('holds 22 chips with a word each, none repeated', () => {
    expect(names).toHaveLength(22);
    expect(new Set(names.map((name) => CHIPS[name].word)).size).toBe(22);
  });

  it('explains every word but the seven that speak for themselves', () => {
    const bare = names.filter((name) => CHIPS[name].tooltip === null).map((name) => CHIPS[name].word);
    expect(bare).toEqual(['Screening', 'Waiting', 'Ready', 'Dropped', 'Default loop', 'Link lost', 'Not connected']);
  });

  it('fills only the states of sound', () => {
    const filled = names.filter((name) => CHIPS[name].filled).map((name) => CHIPS[name].word);
    expect(filled).toEqual(['On air', 'Open', 'Cue', 'Talk', 'Screening']);
  });

  it('draws only Not connected with a dashed outline', () => {
    expect(names.filter((name) => CHIPS[name].dashed)).toEqual(['not connected']);
  });

  it('cannot be changed by a surface', () => {
    expect(() => {
      (CHIPS['on air'] as { word: string }).word = 'Live';
    }).toThrow();
  });
});

describe('a reworded chip', () => {
  it('loses the tooltip of the word it replaced', () => {
    const chip = reworded('all good', 'Hearing the desk');
    expect([chip.word, chip.tone, chip.glyph, chip.tooltip]).toEqual(['Hearing the desk', 'good', 'g-good', null]);
  });

  it('keeps its tooltip when the word is its own', () => {
    expect(reworded('delay', 'Delay').tooltip).toBe(CHIPS.delay.tooltip);
  });
});

import { describe, expect, it } from 'vitest';
import { placeLabel, type Box } from './label-placement';

const screen: Box = { left: 0, top: 0, width: 1000, height: 800 };
const panel: Box = { left: 100, top: 100, width: 400, height: 300 };
const title: Box = { left: 110, top: 110, width: 100, height: 20 };
const size = { width: 120, height: 16 };

describe('placing a panel’s label', () => {
  it('goes beside the title when nothing is there', () => {
    expect(placeLabel(size, title, panel, [], screen)).toEqual({
      box: { left: 218, top: 112, ...size },
      over: false,
    });
  });

  it('moves to the panel’s corner when a control sits beside the title', () => {
    const button: Box = { left: 230, top: 105, width: 80, height: 30 };
    expect(placeLabel(size, title, panel, [button], screen)).toEqual({
      box: { left: 376, top: 104, ...size },
      over: false,
    });
  });

  it('keeps clear of labels already placed', () => {
    const beside: Box = { left: 218, top: 112, ...size };
    expect(placeLabel(size, title, panel, [], screen, [beside])?.box).toEqual({ left: 376, top: 104, ...size });
  });

  it('goes under a panel whose every corner holds a control, such as a bar of buttons', () => {
    const bar: Box = { left: 0, top: 0, width: 1000, height: 40 };
    const buttons: Box[] = [{ left: 0, top: 0, width: 1000, height: 40 }];
    expect(placeLabel(size, bar, bar, buttons, screen)).toEqual({ box: { left: 0, top: 44, ...size }, over: false });
  });

  it('reports a label that covers a control wherever it goes', () => {
    const everywhere: Box = { left: 0, top: 0, width: 1000, height: 800 };
    expect(placeLabel(size, title, panel, [everywhere], screen)).toMatchObject({ over: true });
  });

  it('finds no room for a panel off the screen', () => {
    const away: Box = { left: 2000, top: 2000, width: 300, height: 100 };
    expect(placeLabel(size, { ...away, height: 20 }, away, [], screen)).toBeNull();
  });
});

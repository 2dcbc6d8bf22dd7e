import { describe, expect, it } from 'vitest';
import { ARC_LENGTH, delayPanel, dumpButton } from './delay-panel';
import { auto, deskDown, onAir, playoutDown } from './desk-fixtures';
import type { Audience, Delay, DeskSnapshot } from './desk-view';
import { listenerPanel } from './listener-panel';
import { playoutPanel } from './playout-panel';

describe('the playout panel', () => {
  it.each<[string, DeskSnapshot, string, string, boolean]>([
    ['the desk not answering', deskDown(), 'Fault', 'the desk is not answering', false],
    ['playout up, live', onAir(), 'Standby', 'SRT connected 1:02:05', false],
    ['playout up under automation', auto(), 'On air', 'Auto · the log · SRT connected 1:02:05', false],
    ['playout lost', playoutDown(42_000), 'Playout down', 'SRT link lost 0:42 ago · room alive', true],
    ['playout never connected', playoutDown(null), 'Playout down', 'never connected · room alive', true],
  ])('%s', (_case, view, word, text, restart) => {
    const panel = playoutPanel(view);
    expect([panel.chip.word, panel.text, panel.restart]).toEqual([word, text, restart]);
    expect(panel.advice !== null).toBe(restart);
  });

  it('names the stock loop while the station has no fallback files', () => {
    expect(playoutPanel(onAir()).defaultLoop).toBeNull();
    const loop = playoutPanel(onAir({ default_fallback: true })).defaultLoop;
    expect(loop?.chip.word).toBe('Default loop');
    expect(loop?.text).toBe('on the stream');
  });
});

describe('the delay panel', () => {
  const withDelay = (delay: Delay | null) => {
    const view = onAir();
    return { ...view, desk: { ...view.desk!, delay } };
  };
  const dumpedAt = new Date(2026, 6, 1, 9, 29, 41).getTime();

  it.each<[string, Delay | null, Partial<ReturnType<typeof delayPanel>>]>([
    ['unknown', null, { heading: 'Delay', text: 'unknown · the desk is not answering', arc: null, dumpHasAudio: false }],
    [
      'off',
      { target_ms: 0, delay_ms: 0, rebuilding: false, dumps: 0, dumped_at_ms: null },
      { heading: 'Delay off', text: 'nothing is delayed', arc: null, dumpHasAudio: false },
    ],
    [
      'full',
      { target_ms: 15_000, delay_ms: 15_000, rebuilding: false, dumps: 2, dumped_at_ms: dumpedAt },
      { heading: 'Delay 15.0 s', chip: null, text: 'full · 15.0 s held', dumpHasAudio: true },
    ],
    [
      'building from the start',
      { target_ms: 15_000, delay_ms: 6_250, rebuilding: true, dumps: 0, dumped_at_ms: null },
      { heading: null, text: '6.3 of 15.0 s held · Dump throws it away', dumpHasAudio: true },
    ],
    [
      'rebuilding after a dump',
      { target_ms: 15_000, delay_ms: 0, rebuilding: true, dumps: 1, dumped_at_ms: dumpedAt },
      { heading: null, dumpedAt: '09:29:41', text: 'rebuilding · 0.0 s held', dumpHasAudio: false },
    ],
  ])('%s', (_case, delay, expected) => {
    expect(delayPanel(withDelay(delay))).toMatchObject(expected);
  });

  it('words the building chip its own way, which takes its tooltip', () => {
    const chip = delayPanel(withDelay({ target_ms: 10_000, delay_ms: 2_000, rebuilding: true, dumps: 0, dumped_at_ms: null })).chip;
    expect(chip?.word).toBe('Delay building');
    expect(chip?.tooltip).toBeNull();
  });

  it('draws the arc by the share held, as a warning only after a dump', () => {
    const building = delayPanel(withDelay({ target_ms: 10_000, delay_ms: 2_500, rebuilding: true, dumps: 0, dumped_at_ms: null }));
    expect(building.arc?.drawn).toBeCloseTo(ARC_LENGTH / 4);
    expect(building.arc?.warning).toBe(false);
    const dumped = delayPanel(withDelay({ target_ms: 10_000, delay_ms: 2_500, rebuilding: true, dumps: 3, dumped_at_ms: null }));
    expect(dumped.arc?.warning).toBe(true);
    expect(dumped.chip?.word).toBe('Dumped');
    expect(dumped.dumpedAt).toBeNull();
  });
});

describe('the Dump button', () => {
  const full = delayPanel(onAir());
  const empty = delayPanel({ ...onAir(), desk: { ...onAir().desk!, delay: { target_ms: 15_000, delay_ms: 0, rebuilding: true, dumps: 1, dumped_at_ms: null } } });
  const T = 1_000;

  it('looks live at Callers while the delay holds audio', () => {
    expect(dumpButton(full, 'callers', 'callers', null, T)).toEqual({ label: 'Dump', keys: 'Del Del', live: true, off: null, title: null });
    expect(dumpButton(empty, 'callers', 'callers', null, T).live).toBe(false);
  });

  it('is drawn switched off at Guests while the window shows everything, naming Guests and Callers', () => {
    expect(dumpButton(full, 'guests', 'full', null, T)).toMatchObject({
      live: false,
      off: 'off at Guests',
      title: 'Dump is off at Guests. It comes on at Callers.',
    });
  });

  it('reads Press again while a dump is armed', () => {
    expect(dumpButton(full, 'full', 'full', { what: 'dump', when: T }, T + 3_000).label).toBe('Press again');
    expect(dumpButton(full, 'full', 'full', { what: 'dump', when: T }, T + 3_001).label).toBe('Dump');
    expect(dumpButton(full, 'full', 'full', { what: 'drop', when: T }, T + 10).label).toBe('Dump');
  });
});

describe('the listener panel', () => {
  const withAudience = (audience: Audience | undefined, fields: Partial<DeskSnapshot> = {}) => {
    const view = onAir(fields);
    if (audience === undefined) delete view.audience;
    else view.audience = audience;
    return view;
  };

  it.each<[string, Audience | undefined, string, string]>([
    ['on a station too old to count', undefined, '—', 'This station’s control plane is too old to count listeners. Update it.'],
    ['before the first count', { listeners: null }, '—', 'Waiting for the first answer from the listener process.'],
    ['when counting failed', { listeners: null, error: 'icecast refused' }, '—', 'Not counted: icecast refused.'],
    ['with one listener', { listeners: 1, by_mount: [] }, '1 listener now', 'on the station’s stream'],
    [
      'by mount, grouped in thousands',
      { listeners: 12_345, by_mount: [{ mount: '/live', listeners: 12_000 }, { mount: '/low', listeners: 345 }] },
      '12,345 listeners now',
      'live 12,000 · low 345',
    ],
  ])('counts %s', (_case, audience, count, detail) => {
    const panel = listenerPanel(withAudience(audience));
    expect([panel.count, panel.detail]).toEqual([count, detail]);
  });

  it.each([
    ['under automation', auto(), 'On automation'],
    ['from the desk', onAir(), 'Hearing the desk'],
    ['nothing of the room', playoutDown(), 'Playout down'],
  ])('says what listeners hear %s', (_case, view, words) => {
    const hearing = listenerPanel(view).hearing;
    expect(typeof hearing === 'string' ? hearing : hearing.word).toBe(words);
  });

  it('says the count leaves out what edges carry', () => {
    expect(listenerPanel(withAudience({ listeners: 3, edges: true })).edgesNote).toMatch(/^Edges or a CDN are set up\./);
    expect(listenerPanel(withAudience({ listeners: 3, edges: false })).edgesNote).toBeNull();
  });

  describe('the video warning', () => {
    const picture = { mode: { mode: 'auto' }, shot: 'slate', identity: null, cameras: [] };
    const withVideo = (listeners: number, edges = false) => {
      const view = withAudience({ listeners, edges });
      return { ...view, desk: { ...view.desk!, picture } };
    };

    it('warns above 500 listeners with the picture on and no edges', () => {
      expect(listenerPanel(withVideo(501)).cdnWarning).toEqual({
        title: 'Video needs a CDN above about 500 viewers.',
        message:
          '501 people are connected and the picture is on, but this station has no CDN or edges set up. One server cannot carry video to that many. Set up a CDN or edges (the guide “Put Bunny in front of the station”), or switch video off.',
      });
    });

    it.each([
      ['at 500', withVideo(500)],
      ['with edges', withVideo(5000, true)],
      ['without video', withAudience({ listeners: 5000 })],
    ])('stays quiet %s', (_case, view) => {
      expect(listenerPanel(view).cdnWarning).toBeNull();
    });
  });
});

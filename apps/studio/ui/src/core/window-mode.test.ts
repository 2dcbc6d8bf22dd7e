import { beforeEach, describe, expect, it, vi } from 'vitest';
import { held } from './held.svelte';
import { runResets, setHeldKeysRelease } from './leaving';
import { notes } from './notes.svelte';
import { session, type SessionRecord } from './session.svelte';
import { showsList, type ShowEntry } from './shows-list.svelte';
import type { StepRecord } from './snapshot';
import { studio } from './studio.svelte';
import { prepare } from './window-mode.svelte';

const fetchMock = vi.fn<typeof fetch>();

const JOEL = 'acc-joel';
const shows: ShowEntry[] = [
  { slug: 'morning-tide', name: 'Morning Tide', presenter_account: 'acc-maya' },
  { slug: 'midday-mix', name: 'The Midday Mix', presenter_account: JOEL },
];

function staff(preparing: boolean, id = JOEL): SessionRecord {
  return { kind: 'staff', role: 'presenter', account: { id, name: 'Joel Brandt' }, preparing };
}

function onAir(slug: string | null): StepRecord {
  return {
    step: 'full',
    show: slug === null ? null : { name: slug === 'midday-mix' ? 'The Midday Mix' : 'Morning Tide', slug },
    on_air: slug !== null,
    may_change: false,
    next: null,
  };
}

// The station answers the mode change with the new session record.
function stationSwitches(): void {
  fetchMock.mockImplementation(async (_address, init) => {
    const { preparing } = JSON.parse(String(init?.body)) as { preparing: boolean };
    return Response.json(staff(preparing));
  });
}

function modeRequests(): unknown[] {
  return fetchMock.mock.calls
    .filter(([address]) => String(address) === '/api/v1/sessions/me/mode')
    .map(([, init]) => JSON.parse(String(init?.body)));
}

function arrive(me: SessionRecord | null, showOnAir: string | null, list: ShowEntry[] | 'failed' = shows): void {
  session.me = me;
  session.loaded = true;
  if (list === 'failed') showsList.state = 'failed';
  else {
    showsList.shows = list;
    showsList.state = 'loaded';
  }
  studio.view = { now_ms: 1, step: onAir(showOnAir) };
}

beforeEach(() => {
  vi.stubGlobal('fetch', fetchMock);
  history.replaceState(null, '', '/');
  sessionStorage.clear();
  runResets();
});

describe('the start-of-window decision', () => {
  it.each([
    ['another’s show is on air', 'morning-tide'],
    ['no show is on air', null],
  ])('starts a presenter’s window preparing when %s', async (_case, show) => {
    stationSwitches();
    arrive(staff(false), show);

    await prepare.decide();

    expect(modeRequests()).toEqual([{ preparing: true }]);
    expect(prepare.mode).toBe('preparing');
    expect(sessionStorage.getItem('tarnwell.prepare.settled')).toBe(JOEL);
  });

  it.each([
    ['their own show is on air', staff(false), 'midday-mix', shows],
    ['they present no show', staff(false, 'acc-noor'), 'morning-tide', shows],
    ['the window is already preparing', staff(true), 'morning-tide', shows],
  ])('keeps the mode and settles the question when %s', async (_case, me, show, list) => {
    arrive(me, show, list);
    await prepare.decide();
    expect(modeRequests()).toEqual([]);
    expect(sessionStorage.getItem('tarnwell.prepare.settled')).toBe(me.account?.id);
  });

  it('asks nothing when this tab has settled the question for the account', async () => {
    sessionStorage.setItem('tarnwell.prepare.settled', JOEL);
    arrive(staff(false), 'morning-tide');
    await prepare.decide();
    expect(modeRequests()).toEqual([]);
    expect(prepare.mode).toBe('live');
  });

  it('does nothing more when the shows could not be read', async () => {
    arrive(staff(false), 'morning-tide', 'failed');
    await prepare.decide();
    expect(modeRequests()).toEqual([]);
    expect(sessionStorage.getItem('tarnwell.prepare.settled')).toBeNull();
  });

  it('leaves the station key alone: it has no mode', async () => {
    arrive({ kind: 'station', role: 'admin' }, 'morning-tide');
    await prepare.decide();
    expect(prepare.mode).toBeNull();
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('is made once per window', async () => {
    stationSwitches();
    arrive(staff(false), 'morning-tide');
    await prepare.decide();
    session.me = staff(false);
    await prepare.decide();
    expect(modeRequests()).toHaveLength(1);
  });

  it('says so for 15 seconds when the window could not start preparing', async () => {
    fetchMock.mockResolvedValue(Response.json({ error: 'The station is busy.' }, { status: 503 }));
    arrive(staff(false), 'morning-tide');
    const before = Date.now();

    await prepare.decide();

    expect(prepare.mode).toBe('live');
    expect(notes.note).toMatchObject({
      tone: 'warning',
      title: 'This window could not start preparing',
      message: 'The station is busy. It is live: its keys and buttons change what is on air.',
    });
    expect(notes.note!.until - before).toBeGreaterThanOrEqual(15_000);
  });
});

describe('changing the window mode', () => {
  it('lets go of held keys and the armed action before preparing', async () => {
    stationSwitches();
    const release = vi.fn();
    setHeldKeysRelease(release);
    arrive(staff(false), 'morning-tide');
    held.armed = { what: 'dump', when: Date.now() };

    expect(await prepare.setMode(true)).toBe(true);

    expect(release).toHaveBeenCalledOnce();
    expect(held.armed).toBeNull();
    expect(prepare.mode).toBe('preparing');
  });

  it('keeps the mode and the station’s sentence when the change is refused', async () => {
    fetchMock.mockResolvedValue(Response.json({ error: 'Not now.' }, { status: 409 }));
    arrive(staff(true), 'morning-tide');
    prepare.openMenu('live');

    expect(await prepare.setMode(false)).toBe(false);

    expect(prepare.mode).toBe('preparing');
    expect(prepare.problem).toBe('Not now.');
    expect(prepare.menu).toBe(true);
  });
});

describe('whose show is on air', () => {
  it.each([
    ['midday-mix', 'mine'],
    ['morning-tide', 'other'],
    [null, 'none'],
  ])('with %s on air is %s', (show, whose) => {
    arrive(staff(false), show);
    expect(prepare.whose).toBe(whose);
  });
});

describe('nudging the banner', () => {
  it('marks it for 1200 ms after a refused action, counted from the latest', () => {
    vi.useFakeTimers();
    prepare.nudge();
    vi.advanceTimersByTime(1000);
    prepare.nudge();
    vi.advanceTimersByTime(1100);
    expect(prepare.nudged).toBe(true);
    vi.advanceTimersByTime(100);
    expect(prepare.nudged).toBe(false);
    vi.useRealTimers();
  });
});

import { describe, expect, it } from 'vitest';
import { wantedShow, type ShowOfAccount } from './cart-wanted-show';

const shows: ShowOfAccount[] = [
  { slug: 'late-shift', presenter_account: 'joel', next_on: { start: 2_000 } },
  { slug: 'morning-tide', presenter_account: 'maya', next_on: { start: 500 } },
  { slug: 'midday-mix', presenter_account: 'joel', next_on: { start: 1_000 } },
  { slug: 'archive', presenter_account: 'ada', next_on: null },
  { slug: 'retired', presenter_account: 'ada', next_on: null },
];

describe('the show whose carts a window wants', () => {
  it.each([
    ['a live window: the step’s show', false, 'maya', 'morning-tide'],
    ['preparing: the account’s show that comes on first', true, 'joel', 'midday-mix'],
    ['preparing, no show comes on: the account’s first', true, 'ada', 'archive'],
    ['preparing without a show of one’s own: the station’s banks alone', true, 'sam', null],
  ])('%s', (_, preparing, accountId, show) => {
    expect(wantedShow({ preparing, stepShow: 'morning-tide', accountId, shows })).toBe(show);
  });
});

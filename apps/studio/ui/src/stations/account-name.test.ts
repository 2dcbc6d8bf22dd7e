import { describe, expect, it } from 'vitest';
import { accountName } from './account-name';

describe('the name a window shows for its session', () => {
  it.each([
    [null, 'Station key', 'admin'],
    [{ kind: 'station', role: 'owner' }, 'Station key', 'admin'],
    [{ kind: 'staff', role: 'screener', account: { id: 's', name: 'Sam Whitlock' } }, 'Sam Whitlock', 'screener'],
    [{ kind: 'staff', role: 'producer', account: { id: 'n', name: '', username: 'noor' } }, 'noor', 'producer'],
    [{ kind: 'staff', role: 'admin' }, 'Signed in', 'admin'],
  ])('for %j is %s, %s', (me, name, role) => {
    expect(accountName(me)).toEqual({ name, role });
  });
});

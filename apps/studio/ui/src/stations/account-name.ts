// The name and role a window shows for its session.

import type { SessionRecord } from '../core/session.svelte';

const ROLES: Record<string, string> = {
  admin: 'Admin',
  producer: 'Producer',
  presenter: 'Presenter',
  screener: 'Screener',
};

/** The station key (or no record yet) shows as the station key, an admin. */
export function accountName(me: SessionRecord | null): { name: string; role: string } {
  if (!me || me.kind === 'station') return { name: 'Station key', role: 'admin' };
  const name = me.account?.name || me.account?.username || 'Signed in';
  return { name, role: (ROLES[me.role] ?? me.role).toLowerCase() };
}

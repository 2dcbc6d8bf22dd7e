// The station's shows as far as the frame needs them: which show each account
// presents, to tell whose show is on air.

import { plainCall } from './station-client';

export interface ShowEntry {
  slug: string;
  name: string;
  /** The id of the account that presents the show, or null. */
  presenter_account: string | null;
}

type Loading = 'waiting' | 'loaded' | 'failed';

function entries(answer: unknown): ShowEntry[] {
  // Stations answer with a bare list or with the list under `shows`.
  const list = Array.isArray(answer) ? answer : (answer as { shows?: unknown } | undefined)?.shows;
  return Array.isArray(list) ? (list as ShowEntry[]) : [];
}

class ShowsList {
  shows = $state.raw<ShowEntry[]>([]);
  state = $state<Loading>('waiting');

  /** Whether the account presents any show. */
  presentsAny(accountId: string | undefined): boolean {
    return accountId !== undefined && this.shows.some((show) => show.presenter_account === accountId);
  }

  /** Whether the account presents the show with this slug. */
  presents(accountId: string | undefined, slug: string): boolean {
    return accountId !== undefined && this.shows.some((show) => show.slug === slug && show.presenter_account === accountId);
  }

  async load(): Promise<void> {
    try {
      this.shows = entries(await plainCall('GET', '/api/v1/shows'));
      this.state = 'loaded';
    } catch {
      this.state = 'failed';
    }
  }

  reset(): void {
    this.shows = [];
    this.state = 'waiting';
  }
}

/** Reset with the window mode, whose start-of-window decision it serves. */
export const showsList = new ShowsList();

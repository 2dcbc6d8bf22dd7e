// Whose carts a window wants: in a live window the show whose step is in
// force; in a preparing one the show this account presents next, so its
// presenter can look over their own banks before going on.

export interface ShowOfAccount {
  slug: string;
  presenter_account: string | null;
  next_on?: { start?: unknown } | null;
}

export interface WantedShowInputs {
  preparing: boolean;
  /** The slug of the show whose step is in force, or null. */
  stepShow: string | null;
  accountId: string | null;
  shows: readonly ShowOfAccount[];
}

function nextStart(show: ShowOfAccount): number {
  const start = show.next_on?.start;
  return typeof start === 'number' && Number.isFinite(start) ? start : Infinity;
}

/** The account's show that comes on first, else its first show; the step's show in a live window. */
export function wantedShow(inputs: WantedShowInputs): string | null {
  if (!inputs.preparing) return inputs.stepShow;
  const own = inputs.shows.filter((show) => inputs.accountId !== null && show.presenter_account === inputs.accountId);
  let best: ShowOfAccount | null = null;
  for (const show of own) if (best === null || nextStart(show) < nextStart(best)) best = show;
  return best?.slug ?? null;
}

import { deskAnswers } from './desk.ts';
import { refuse, type Refusal } from './http.ts';
import { putOn, standingByHost } from './post.ts';
import { fadeMs, heldMs, playoutRestartMs, type Studio } from './studio.ts';

// POST /api/v1/playout/restart: playout drops its link to the desk and comes
// back a few seconds later, as the real engine does after a restart.
export function restartPlayout(studio: Studio): { words: string } | Refusal {
  studio.advance();
  const down = deskAnswers(studio);
  if (down) return down;
  const now = studio.now();
  const s = studio.state;
  s.desk.playout = { connected: false, since_ms: now };
  s.playout_back_at_ms = now + playoutRestartMs;
  return { words: 'Playout is restarting. Listeners hear the fallback for a few seconds, then the desk again.' };
}

// POST /api/v1/playout/mode: automation takes the air, or the desk takes it
// back. Nobody is taken off air either way.
export function playoutMode(studio: Studio, body: Record<string, unknown>): Refusal | null {
  studio.advance();
  const s = studio.state;
  if (s.mode === null) return refuse(422, 'This station has no playout layer, so there is no automation to hand the air to.');
  if (body.mode !== 'auto' && body.mode !== 'live') return refuse(400, 'The mode is “auto” or “live”.', 'mode');
  s.mode = body.mode;
  return null;
}

// POST /api/v1/show/end: everyone goes off air, the carts fade, and the air
// passes to the host standing by for the next show, or else goes to
// automation once the delay has played out. The show stays ended until its
// slot is over.
export function endShow(studio: Studio): { off_air: number; passed_to: string | null; automation_in_ms: number | null } {
  studio.advance();
  const s = studio.state;
  const now = studio.now();
  const next = standingByHost(studio);
  let offAir = 0;
  for (const p of s.people) {
    if (p.on_air) offAir += 1;
    p.on_air = false;
  }
  for (const c of s.callers) {
    if (c.on_air) offAir += 1;
    c.on_air = false;
  }
  s.talk = [];
  for (const e of s.sounding) {
    e.stopping = true;
    e.ends_ms = Math.min(e.ends_ms ?? Infinity, now + fadeMs);
  }
  const on = studio.airing();
  if (on) s.ended = { slug: on.show.slug, until_ms: on.end_ms };
  if (next) {
    // Nothing goes to automation: the air passes at once.
    putOn(studio, next);
    return { off_air: offAir, passed_to: s.post?.source_name ?? next.name, automation_in_ms: null };
  }
  let automationIn: number | null = null;
  if (s.mode !== null) {
    const held = s.desk.delay && s.desk.reachable ? Math.round(heldMs(s.desk.delay, now)) : 0;
    automationIn = s.mode === 'auto' ? 0 : held;
    s.mode = 'auto';
  }
  return { off_air: offAir, passed_to: null, automation_in_ms: automationIn };
}

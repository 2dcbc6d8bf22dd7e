import type { CartLibrary } from './cart-library.ts';
import { refuse, type Refusal } from './http.ts';
import { fadeMs, type Sounding, type Studio } from './studio.ts';

function stop(entry: Sounding, now: number): void {
  entry.stopping = true;
  entry.ends_ms = Math.min(entry.ends_ms ?? Infinity, now + fadeMs);
}

// A cart command from the desk or the Carts tab. The studio changes in place;
// the caller answers with the new snapshot.
export function cartCommand(studio: Studio, library: CartLibrary, body: Record<string, unknown>): Refusal | null {
  const s = studio.state;
  const now = studio.now();
  studio.advance();
  if (!s.desk.reachable) return refuse(503, `Carts cannot sound until the desk answers: ${s.desk.error ?? 'no reason given'}.`);
  const live = s.sounding.filter((e) => !e.stopping);
  switch (body.op) {
    case 'toggle':
    case 'cue': {
      const cue = body.op === 'cue';
      if (typeof body.cart !== 'string') return refuse(400, 'Which cart? The command names none.', 'cart');
      const cart = library.find(body.cart);
      if (!cart) return refuse(404, 'That cart is not in the station’s library.', 'cart');
      if (cart.file === null) return refuse(422, `“${cart.label}” has no file. Re-link it in the library.`);
      const playing = live.filter((e) => e.cart === cart.id && e.cue === cue);
      if (playing.length > 0) {
        for (const e of playing) stop(e, now);
        return null;
      }
      s.next_player += 1;
      s.sounding.push({
        cart: cart.id,
        cue,
        stopping: false,
        started_ms: now,
        ends_ms: cart.mode === 'bed' ? null : now + cart.duration_ms,
        player: s.next_player,
        pool: cue ? 'cue' : 'programme',
        label: cart.label,
      });
      return null;
    }
    case 'stop_last': {
      const last = live.filter((e) => !e.cue).at(-1);
      if (!last) return refuse(422, 'Nothing is sounding to stop.');
      stop(last, now);
      return null;
    }
    case 'fade_all':
      if (s.sounding.length === 0) return refuse(422, 'Nothing is sounding to fade.');
      for (const e of live) stop(e, now);
      return null;
    case 'clear_cue':
      s.sounding = s.sounding.filter((e) => !e.cue);
      return null;
    default:
      return refuse(400, 'That cart command is not one the station knows.', 'op');
  }
}

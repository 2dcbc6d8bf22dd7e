// The listener panel: how many people listen, on which mounts, and what they
// hear. The count comes from the station's own stream only, which the panel
// says when edges or a CDN carry more.

import { CHIPS, roomReachesListeners, reworded, type Chip } from '../core/chips';
import type { DeskSnapshot } from './desk-view';

/** Above this many listeners one server cannot carry the picture. */
export const VIDEO_CDN_ABOVE = 500;

const grouping = new Intl.NumberFormat('en-GB');

export interface ListenerPanel {
  title: string;
  count: string;
  detail: string;
  edgesNote: string | null;
  /** What listeners hear: words, or a chip. */
  hearing: string | Chip;
  cdnWarning: { title: string; message: string } | null;
}

function counted(view: DeskSnapshot): { count: string; detail: string; listeners: number | null } {
  const audience = view.audience;
  if (audience === undefined) {
    return { count: '—', detail: 'This station’s control plane is too old to count listeners. Update it.', listeners: null };
  }
  if (audience.listeners === null) {
    const detail = audience.error ? `Not counted: ${audience.error}.` : 'Waiting for the first answer from the listener process.';
    return { count: '—', detail, listeners: null };
  }
  const n = audience.listeners;
  const mounts = (audience.by_mount ?? []).map((m) => `${m.mount.replace(/^\/+/, '')} ${grouping.format(m.listeners)}`);
  return {
    count: `${grouping.format(n)} ${n === 1 ? 'listener' : 'listeners'} now`,
    detail: mounts.length > 0 ? mounts.join(' · ') : 'on the station’s stream',
    listeners: n,
  };
}

function hearing(view: DeskSnapshot): string | Chip {
  if (view.mode === 'auto' && view.desk?.reachable === true) return 'On automation';
  return roomReachesListeners(view) ? reworded('all good', 'Hearing the desk') : CHIPS['playout down'];
}

export function listenerPanel(view: DeskSnapshot): ListenerPanel {
  const { count, detail, listeners } = counted(view);
  const edges = view.audience?.edges === true;
  const videoOn = view.desk?.picture !== null && view.desk?.picture !== undefined;
  const cdnWarning =
    videoOn && !edges && listeners !== null && listeners > VIDEO_CDN_ABOVE
      ? {
          title: 'Video needs a CDN above about 500 viewers.',
          message: `${grouping.format(listeners)} people are connected and the picture is on, but this station has no CDN or edges set up. One server cannot carry video to that many. Set up a CDN or edges (the guide “Put Bunny in front of the station”), or switch video off.`,
        }
      : null;
  return {
    title: 'Listeners',
    count,
    detail,
    edgesNote: edges
      ? 'Edges or a CDN are set up. This counts this station’s own stream only: each edge counts as one, and the listeners on an edge are not added.'
      : null,
    hearing: hearing(view),
    cdnWarning,
  };
}

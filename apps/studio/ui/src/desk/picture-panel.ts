// The picture panel, from the Full step: what the programme picture shows,
// the cameras, and the station's slate picture.

import { CommandError, RequestError } from '../core/station-errors';
import type { DeskSnapshot } from './desk-view';
import { stripName } from './strips';

export const VIDEO_THUMBS = '/api/v1/video/thumbs';
export const VIDEO_STILL = '/api/v1/video/still';
/** How often the cameras' thumbnails are fetched again while the panel shows. */
export const THUMBS_EVERY_MS = 2000;

export interface Camera {
  identity: string;
  name: string;
  /** This camera is the programme picture now. */
  live: boolean;
}

export interface PicturePanel {
  mode: 'auto' | 'slate';
  /** What the picture shows: "Slate", or the person on camera. */
  shows: string;
  /** How the person got there: "follows the audio" or "held"; null for the slate. */
  how: string | null;
  cameras: Camera[];
}

export function picturePanel(view: DeskSnapshot): PicturePanel | null {
  const picture = view.desk?.picture ?? null;
  if (picture === null) return null;
  const mode = picture.mode.mode === 'slate' ? 'slate' : 'auto';
  const nameOf = (identity: string) => {
    const source = view.sources?.find((s) => s.identity === identity);
    return source ? stripName(source) : identity;
  };
  const person = picture.shot === 'person' && picture.identity ? picture.identity : null;
  return {
    mode,
    shows: person === null ? 'Slate' : nameOf(person),
    how: person === null ? null : mode === 'auto' ? 'follows the audio' : 'held',
    cameras: picture.cameras.map((identity) => ({ identity, name: nameOf(identity), live: identity === person })),
  };
}

/** The station's slate picture, as GET on the still answers. */
export interface Still {
  present: boolean;
  width?: number | null;
  height?: number | null;
}

export function stillLine(still: Still | null): string {
  if (still === null) return 'Slate picture: …';
  const size = typeof still.width === 'number' && typeof still.height === 'number' ? ` · ${still.width} × ${still.height}` : '';
  return `Slate picture: ${still.present ? 'set' : 'none'}${still.present ? size : ''}`;
}

export const STILL_TOO_LARGE = 'The picture is too large; the station takes up to 24 MB unless set otherwise.';

/** What a failed slate change says: the size limit for 413, else the failure's own sentence. */
export function stillFailure(failure: unknown): string {
  if ((failure instanceof CommandError || failure instanceof RequestError) && failure.status === 413) return STILL_TOO_LARGE;
  return failure instanceof Error ? failure.message : String(failure);
}

/** The content type a chosen picture is sent with. */
export function stillType(file: { type: string }): string {
  return file.type || 'application/octet-stream';
}

import type { IncomingMessage } from 'node:http';
import { refuse, type Refusal } from './http.ts';
import { hashText } from './prng.ts';
import type { Still, Studio } from './studio.ts';
import { cameraThumbs } from './thumbs.ts';

// The station takes slate pictures up to this size unless told otherwise.
export const stillLimit = 24 * 1024 * 1024;

export const sentences = {
  noVideo: 'This station runs without video, so there are no cameras to show.',
  tooLarge: 'The picture is too large; the station takes up to 24 MB unless set otherwise.',
  notPicture: 'The slate picture must be a PNG or a JPEG.',
} as const;

// GET /api/v1/video/thumbs: a small picture from each camera in the room.
export function thumbs(studio: Studio): Record<string, unknown> | Refusal {
  studio.advance();
  if (!studio.state.desk.picture) return refuse(404, sentences.noVideo);
  const out: Record<string, string> = {};
  for (const identity of studio.cameras()) out[identity] = cameraThumbs[hashText(identity) % cameraThumbs.length] ?? '';
  return { thumbs: out };
}

export function stillRecord(still: Still | null): Record<string, unknown> {
  if (!still) return { present: false, width: null, height: null, bytes: 0, set_at_ms: null };
  return { present: true, width: still.width, height: still.height, bytes: still.bytes, set_at_ms: still.set_at_ms };
}

// The size of a PNG (from its header chunk) or a baseline or progressive JPEG
// (from its first frame marker), or null for anything else.
export function pictureSize(bytes: Buffer): { width: number; height: number; type: Still['type'] } | null {
  const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (bytes.length >= 24 && bytes.subarray(0, 8).equals(png) && bytes.toString('latin1', 12, 16) === 'IHDR') {
    return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20), type: 'image/png' };
  }
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
  let at = 2;
  while (at + 9 < bytes.length) {
    if (bytes[at] !== 0xff) return null;
    const marker = bytes[at + 1] ?? 0;
    // Start-of-frame markers, leaving out DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      return { width: bytes.readUInt16BE(at + 7), height: bytes.readUInt16BE(at + 5), type: 'image/jpeg' };
    }
    at += 2 + bytes.readUInt16BE(at + 2);
  }
  return null;
}

// Reads an upload up to the limit. A body that is too large is drained rather
// than cut off, so the client reads the refusal instead of a broken pipe.
export async function readPicture(req: IncomingMessage): Promise<Buffer | Refusal> {
  const declared = Number(req.headers['content-length'] ?? NaN);
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req) {
    const piece = chunk as Buffer;
    size += piece.length;
    if (size <= stillLimit && !(declared > stillLimit)) chunks.push(piece);
  }
  if (size > stillLimit) return refuse(413, sentences.tooLarge);
  return Buffer.concat(chunks);
}

// PUT /api/v1/video/still: sets the station's slate picture.
export function setStill(studio: Studio, bytes: Buffer): Record<string, unknown> | Refusal {
  const size = pictureSize(bytes);
  if (!size || size.width === 0 || size.height === 0) return refuse(415, sentences.notPicture);
  studio.state.still = { width: size.width, height: size.height, bytes: bytes.length, set_at_ms: studio.now(), type: size.type };
  return stillRecord(studio.state.still);
}

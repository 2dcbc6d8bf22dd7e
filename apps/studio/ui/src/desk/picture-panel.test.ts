import { describe, expect, it } from 'vitest';
import { CommandError } from '../core/station-errors';
import { onAir } from './desk-fixtures';
import type { Picture } from './desk-view';
import { picturePanel, STILL_TOO_LARGE, stillFailure, stillLine, stillType } from './picture-panel';

function withPicture(picture: Picture | null) {
  const view = onAir();
  return { ...view, desk: { ...view.desk!, picture } };
}

describe('the picture panel', () => {
  it('has nothing to show on a station without video', () => {
    expect(picturePanel(withPicture(null))).toBeNull();
  });

  it.each<[string, Picture, string, string | null]>([
    ['the camera following the audio', { mode: { mode: 'auto' }, shot: 'person', identity: 'guest-tom', cameras: ['guest-tom'] }, 'Tom Reyes', 'follows the audio'],
    ['a person held on the picture', { mode: { mode: 'slate' }, shot: 'person', identity: 'guest-tom', cameras: ['guest-tom'] }, 'Tom Reyes', 'held'],
    ['the slate', { mode: { mode: 'slate' }, shot: 'slate', identity: null, cameras: ['guest-tom'] }, 'Slate', null],
  ])('names %s', (_case, picture, shows, how) => {
    const panel = picturePanel(withPicture(picture))!;
    expect([panel.shows, panel.how]).toEqual([shows, how]);
    expect(panel.cameras).toEqual([{ identity: 'guest-tom', name: 'Tom Reyes', live: picture.shot === 'person' }]);
  });

  it.each([
    [{ present: true, width: 1920, height: 1080 }, 'Slate picture: set · 1920 × 1080'],
    [{ present: false }, 'Slate picture: none'],
  ])('says whether a slate picture is set', (still, line) => {
    expect(stillLine(still)).toBe(line);
  });

  it('reads a refusal for size as the limit, and any other in its own words', () => {
    expect(stillFailure(new CommandError('Payload Too Large', 413))).toBe(STILL_TOO_LARGE);
    expect(stillFailure(new CommandError('Only PNG or JPEG pictures.', 415))).toBe('Only PNG or JPEG pictures.');
  });

  it('sends a file of unknown type as bytes', () => {
    expect(stillType({ type: 'image/png' })).toBe('image/png');
    expect(stillType({ type: '' })).toBe('application/octet-stream');
  });
});

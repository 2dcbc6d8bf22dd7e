import { isRefusal, json, noContent } from '../http.ts';
import { readPicture, setStill, stillRecord, thumbs } from '../video.ts';
import { change, type Route } from './route.ts';

// The cameras' thumbnails and the station's slate picture.
export const videoRoutes: Route[] = [
  {
    method: 'GET',
    path: /^\/api\/v1\/video\/thumbs$/,
    need: 'signed-in',
    handler: ({ world }) => {
      const answer = thumbs(world.studio);
      return isRefusal(answer) ? answer : json(answer);
    },
  },
  {
    method: 'GET',
    path: /^\/api\/v1\/video\/still$/,
    need: 'signed-in',
    handler: ({ world }) => json(stillRecord(world.studio.state.still)),
  },
  {
    method: 'PUT',
    path: /^\/api\/v1\/video\/still$/,
    need: 'desk',
    handler: change({
      // The body is the picture itself, not JSON.
      body: false,
      apply: async ({ world, req }) => {
        const bytes = await readPicture(req);
        return isRefusal(bytes) ? bytes : setStill(world.studio, bytes);
      },
      answer: (_ctx, record) => json(record),
    }),
  },
  {
    method: 'DELETE',
    path: /^\/api\/v1\/video\/still$/,
    need: 'desk',
    handler: change({
      body: false,
      apply: ({ world }) => {
        world.studio.state.still = null;
        return null;
      },
      answer: () => noContent,
    }),
  },
];

// A front before the simulated station for the benchmarks that read the
// station from the app's page with the page's own fetch. The station lets
// only pages on this computer's http origins read its answers across
// origins, and the app's page is on its own scheme. The front adds the
// cross-origin headers for the app's page, answers its preflights (kept for
// the whole run) and passes every other request through to the station
// unchanged. The relay is pointed at the same front, so both sides pay the
// same extra hop.

import { Agent, request, type IncomingMessage, type RequestListener, type ServerResponse } from 'node:http';

const APP_ORIGIN = 'tarnwell://studio.invalid';

// `own` may answer a request itself, and says so by answering true.
export function frontOf(
  station: string,
  own: (req: IncomingMessage, res: ServerResponse) => boolean = () => false,
): RequestListener {
  const target = new URL(station);
  const agent = new Agent({ keepAlive: true });
  return (req, res) => {
    if (req.headers.origin === APP_ORIGIN) {
      res.setHeader('Access-Control-Allow-Origin', APP_ORIGIN);
      res.setHeader('Access-Control-Allow-Headers', 'Authorization, Content-Type');
      res.setHeader('Access-Control-Max-Age', '600');
    }
    if (req.method === 'OPTIONS') {
      res.writeHead(204).end();
      return;
    }
    if (own(req, res)) return;
    const onward = request(
      { host: target.hostname, port: target.port, method: req.method, path: req.url, headers: req.headers, agent },
      (answer) => {
        res.writeHead(answer.statusCode ?? 502, answer.headers);
        answer.pipe(res);
      },
    );
    onward.on('error', () => res.writeHead(502).end());
    req.pipe(onward);
  };
}

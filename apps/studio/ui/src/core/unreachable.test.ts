import { describe, expect, it } from 'vitest';
import { unreachableSentence } from './unreachable';

const HOST = '127.0.0.1:33695';

describe('a failure to reach the station', () => {
  it.each([
    ['curl, refused', "Failed to connect to 127.0.0.1 port 33695 after 0 ms: Couldn't connect to server", `The station at ${HOST} cannot be reached.`],
    ['curl, reset', 'Recv failure: Connection reset by peer', `The station at ${HOST} cannot be reached.`],
    ['curl, timed out while connecting', 'Failed to connect to 10.9.9.9 port 443 after 10002 ms: Timeout was reached', `The station at ${HOST} does not answer: the connection timed out.`],
    ['curl, timed out', 'Connection timed out after 10001 milliseconds', `The station at ${HOST} does not answer: the connection timed out.`],
    ['curl, name not found', 'Could not resolve host: radio.invalid', `The station at ${HOST} cannot be found: no computer answers to that name.`],
    ['curl, a certificate refused', 'SSL certificate problem: self-signed certificate', `The station at ${HOST} cannot be reached safely: its certificate or encryption was not accepted.`],
    ['curl, a handshake failed', 'OpenSSL/3.0.15: error:0A000410:SSL routines::sslv3 alert handshake failure', `The station at ${HOST} cannot be reached safely: its certificate or encryption was not accepted.`],
    ['Chromium', 'Failed to fetch', `The station at ${HOST} cannot be reached.`],
    ['Firefox', 'NetworkError when attempting to fetch resource.', `The station at ${HOST} cannot be reached.`],
    ['WebKit', 'Load failed', `The station at ${HOST} cannot be reached.`],
  ])('says it in words for %s', (_case, failure, sentence) => {
    expect(unreachableSentence(failure, HOST)).toBe(sentence);
  });

  it.each([
    ['a closed stream', 'the control plane closed the stream'],
    ['a stalled stream', 'The station has sent nothing for 25 seconds.'],
    ['a refusal in the station’s own words', 'This station needs its key or a sign-in.'],
    ['a status line', '502 Bad Gateway'],
  ])('leaves %s as it is', (_case, failure) => {
    expect(unreachableSentence(failure, HOST)).toBeNull();
  });
});

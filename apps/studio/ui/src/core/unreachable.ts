// A failure to reach the station, in the words a presenter reads at a
// glance. The network library's own text (curl's in the app, the browser's in
// a tab) says what happened to the connection, not to the station; it stays
// with the sentence for whoever debugs the link.

interface Kind {
  /** How the library says it; the first kind that matches wins. */
  said: RegExp;
  sentence: (host: string) => string;
}

// A timeout is looked for before a refusal: curl says "Failed to connect …:
// Timeout was reached" for a connection that never got an answer.
const KINDS: readonly Kind[] = [
  {
    said: /could ?n[o']t resolve|ENOTFOUND|EAI_AGAIN|name or service not known|name not resolved|no address associated/i,
    sentence: (host) => `The station at ${host} cannot be found: no computer answers to that name.`,
  },
  {
    said: /\bSSL\b|\bTLS\b|certificate|handshake/i,
    sentence: (host) => `The station at ${host} cannot be reached safely: its certificate or encryption was not accepted.`,
  },
  {
    said: /timed? ?out|ETIMEDOUT/i,
    sentence: (host) => `The station at ${host} does not answer: the connection timed out.`,
  },
  {
    said: /could ?n[o']t connect|connection refused|ECONNREFUSED|failed to connect|ECONNRESET|connection reset/i,
    sentence: (host) => `The station at ${host} cannot be reached.`,
  },
  {
    said: /^failed to fetch$|NetworkError|^load failed$|network error|ERR_CONNECTION/i,
    sentence: (host) => `The station at ${host} cannot be reached.`,
  },
];

/** The sentence for a failure to reach the station at `host`, or null for any other failure. */
export function unreachableSentence(failure: string, host: string): string | null {
  const kind = KINDS.find((each) => each.said.test(failure));
  return kind ? kind.sentence(host) : null;
}

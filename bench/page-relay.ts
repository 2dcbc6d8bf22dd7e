// The relay client the benchmarks put into the app's page, made by hand
// exactly as the interface's relay client makes it: a channel registered on
// the bridge's delivery hook, the raw bridge call with the relay headers, the
// head, then the body chunks, decoded as the bridge decodes them and handed
// to a stream that the caller reads as an ordinary Response.
//
// It is page source text: a script puts it inside its own function, where it
// defines `relayed(stationId, path)`.
export const PAGE_RELAY = `
  // The bridge's own decoder: the engine's where it has one.
  const decode = Uint8Array.fromBase64
    ? (text) => Uint8Array.fromBase64(text)
    : (text) => {
        const binary = atob(text);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
        return bytes;
      };
  const mine = new Map();
  // Far above the interface's own channel numbers, which count up from 1.
  let nextChannel = 2000000000;
  let hooked = null;
  // The bridge installs its hook when it loads; the relay's channels are
  // taken from it there, every other message passed on.
  const hook = () => {
    if (hooked === window.__tarnwell) return;
    hooked = window.__tarnwell;
    const platformDeliver = hooked.deliver;
    hooked.deliver = (id, kind, data) => {
      const take = mine.get(Number(id));
      if (!take) return platformDeliver(id, kind, data);
      take(kind, data);
      return true;
    };
  };

  async function relayed(stationId, path) {
    hook();
    const id = nextChannel++;
    let controller;
    const waiting = [];
    let head = null;
    const handle = (kind, data) => {
      if (kind === 'bytes') return controller.enqueue(decode(data));
      mine.delete(id);
      const end = JSON.parse(data);
      if (end.error) controller.error(new Error(end.error));
      else controller.close();
    };
    mine.set(id, (kind, data) => (head ? handle(kind, data) : waiting.push([kind, data])));
    const answer = await fetch('/ipc/station_fetch', {
      method: 'POST',
      headers: {
        'x-station-id': stationId,
        'x-station-method': 'GET',
        'x-station-path': path,
        'x-station-channel': '__CHANNEL__:' + id,
      },
      body: new Uint8Array(0),
    });
    const text = await answer.text();
    if (answer.status !== 200) throw new Error(text);
    head = JSON.parse(text);
    const body = new ReadableStream({ start: (c) => { controller = c; } });
    for (const [kind, data] of waiting.splice(0)) handle(kind, data);
    const headers = new Headers();
    if (head.content_type) headers.set('content-type', head.content_type);
    return new Response(body, { status: head.status, statusText: head.status_text, headers });
  }
`;

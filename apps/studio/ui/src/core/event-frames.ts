// The framing of the studio event stream: server-sent events whose lines end
// with a single line feed. A frame ends at a blank line; of its lines only
// the "data:" ones count, joined with line feeds. A frame with no data (a
// comment or a keep-alive) gives nothing.

const FRAME_END = '\n\n';
const DATA = 'data:';

/** Collects decoded text and gives back the data of each completed frame. */
export class FrameReader {
  #buffer = '';

  push(text: string): string[] {
    this.#buffer += text;
    const payloads: string[] = [];
    let end = this.#buffer.indexOf(FRAME_END);
    while (end !== -1) {
      const data = dataOf(this.#buffer.slice(0, end));
      if (data !== '') payloads.push(data);
      this.#buffer = this.#buffer.slice(end + FRAME_END.length);
      end = this.#buffer.indexOf(FRAME_END);
    }
    return payloads;
  }
}

function dataOf(frame: string): string {
  return frame
    .split('\n')
    .filter((line) => line.startsWith(DATA))
    .map((line) => line.slice(DATA.length).trimStart())
    .join('\n');
}

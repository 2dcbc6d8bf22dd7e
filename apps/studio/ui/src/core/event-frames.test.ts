import { describe, expect, it } from 'vitest';
import { FrameReader } from './event-frames';

describe('FrameReader', () => {
  it('gives a frame once, when its blank line arrives', () => {
    const frames = new FrameReader();
    expect(frames.push('data: {"now_ms":')).toEqual([]);
    expect(frames.push('1}\n')).toEqual([]);
    expect(frames.push('\ndata: {"now_ms":2}\n\ndata: {')).toEqual(['{"now_ms":1}', '{"now_ms":2}']);
    expect(frames.push('}\n\n')).toEqual(['{}']);
  });

  it.each([
    ['a comment', ': keep-alive\n\n', []],
    ['data lines of one frame', 'data: {"a":\ndata:   [1,\ndata:2]}\n\n', ['{"a":\n[1,\n2]}']],
    ['event and id lines', 'event: studio\nid: 7\ndata: {}\n\n', ['{}']],
    ['a carriage return, which is not a line end', 'data: {}\r\n\r\n', []],
    ['a field that only looks like data', 'database: x\ndata: 1\n\n', ['1']],
  ])('reads %s', (_case, text, payloads) => {
    expect(new FrameReader().push(text)).toEqual(payloads);
  });
});

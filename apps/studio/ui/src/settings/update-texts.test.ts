import { describe, expect, it } from 'vitest';
import { checkedText, failureText, megabytes, progressText, releasedText } from './update-texts';

describe('the download’s progress text', () => {
  it.each([
    ['nothing in yet', { done: 0, total: 40_000_000 }, '0.0 MB of 40.0 MB (0 %)'],
    ['a third, rounded down', { done: 12_345_678, total: 40_000_000 }, '12.3 MB of 40.0 MB (30 %)'],
    ['one byte short of the whole', { done: 39_999_999, total: 40_000_000 }, '40.0 MB of 40.0 MB (99 %)'],
    ['everything', { done: 40_000_000, total: 40_000_000 }, '40.0 MB of 40.0 MB (100 %)'],
    ['more than the size announced', { done: 50_000_000, total: 40_000_000 }, '50.0 MB of 40.0 MB (100 %)'],
    ['no size announced', { done: 12_345_678, total: null }, '12.3 MB'],
    ['no size and nothing in', { done: 0, total: null }, '0.0 MB'],
  ])('reads %s', (_case, progress, text) => {
    expect(progressText(progress)).toBe(text);
  });

  it.each([
    [999_999, '1.0 MB'],
    [1_049_999, '1.0 MB'],
    [1_050_001, '1.1 MB'],
    [123_456_789, '123.5 MB'],
  ])('counts %i bytes as %s, in megabytes of a million bytes', (bytes, text) => {
    expect(megabytes(bytes)).toBe(text);
  });
});

describe('dates and times', () => {
  it('writes the release day with its month in words', () => {
    // 1 December 2026, 10:00 UTC: the same day everywhere from UTC−10 to UTC+13.
    const text = releasedText(1_796_119_200);
    const month = new Date(1_796_119_200_000).toLocaleString(undefined, { month: 'long' });
    expect(text).toMatch(/^Released .*2026\.$/);
    expect(text).toContain(month);
    expect(text).not.toMatch(/\d+\/\d+/);
  });

  it('gives the time of the answer without the date', () => {
    const at = new Date(2026, 11, 1, 14, 5).getTime();
    const text = checkedText(at);
    expect(text).toMatch(/^Checked .*\.$/);
    expect(text).toMatch(/05/);
    expect(text).not.toContain('2026');
  });
});

describe('failure sentences', () => {
  it.each([
    ['a plain string', 'the update has not been downloaded', 'the update has not been downloaded'],
    ['an error', new Error('network is down'), 'network is down'],
    ['an object with a message', { message: 'no update has been found; check first' }, 'no update has been found; check first'],
    ['anything else', 42, '42'],
  ])('takes %s as it is', (_case, failure, text) => {
    expect(failureText(failure)).toBe(text);
  });
});

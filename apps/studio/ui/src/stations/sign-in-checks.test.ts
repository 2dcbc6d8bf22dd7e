import { beforeEach, describe, expect, it } from 'vitest';
import { checkAddress, checkCode, checkEmail, cleanCode, markTailscaleSeen, tailscaleNoteFor } from './sign-in-checks';

const PLAIN = /^Plain http:\/\/ is only for this computer and private networks/;

describe('the station address check', () => {
  it.each([
    ['', 'Enter the station’s address.'],
    ['radio.example.org', /^The address starts with http:\/\/ or https:\/\//],
    ['https://radio.example.org/studio', /^The address is only the station’s/],
    ['https://radio.example.org/?a=1', /^The address is only the station’s/],
    ['https://radio.example.org#top', /^The address is only the station’s/],
    ['https://maya@radio.example.org', /^The address is only the station’s/],
  ])('refuses %j', (text, message) => {
    const check = checkAddress(text);
    expect(check.ok).toBe(false);
    if (!check.ok) expect(check.message).toMatch(message);
  });

  it('takes a trailing slash off and keeps the letter case as typed', () => {
    expect(checkAddress('  HTTPS://Radio.Example.org//  ')).toEqual({ ok: true, address: 'HTTPS://Radio.Example.org' });
  });

  it.each([
    '127.0.0.1',
    '10.1.2.3',
    '172.31.0.1',
    '192.168.1.20:8080',
    '169.254.1.1',
    '100.64.0.1',
    '[::1]',
    '[fd00::1]',
    '[fe80::1]',
    '[::ffff:192.168.1.1]',
    'localhost',
  ])('accepts plain http to the private host %s', (host) => {
    expect(checkAddress(`http://${host}`).ok).toBe(true);
  });

  it.each(['172.32.0.1', '100.128.0.1', '[2001:db8::1]', '[::ffff:8.8.8.8]', 'radio.example.org'])(
    'refuses plain http to the public host %s',
    (host) => {
      const check = checkAddress(`http://${host}`);
      expect(check.ok ? '' : check.message).toMatch(PLAIN);
    },
  );

  it('accepts https to any host', () => {
    expect(checkAddress('https://203.0.113.9').ok).toBe(true);
  });
});

describe('the Tailscale note', () => {
  beforeEach(() => localStorage.clear());

  it('shows for a Tailscale address and not for another private one', () => {
    expect(tailscaleNoteFor('http://100.100.1.1')).toBe(true);
    expect(tailscaleNoteFor('http://192.168.1.20')).toBe(false);
    expect(tailscaleNoteFor('https://100.100.1.1')).toBe(false);
  });

  it('stops showing for an address once a sign-in through it succeeded', () => {
    markTailscaleSeen('http://100.100.1.1');
    expect(tailscaleNoteFor('http://100.100.1.1/')).toBe(false);
    expect(tailscaleNoteFor('http://100.100.1.2')).toBe(true);
  });

  it('counts unreadable storage as an empty list', () => {
    localStorage.setItem('tarnwell.tailscaleNoteSeen', '{"not":"a list"}');
    expect(tailscaleNoteFor('http://100.100.1.1')).toBe(true);
    markTailscaleSeen('http://100.100.1.1');
    expect(JSON.parse(localStorage.getItem('tarnwell.tailscaleNoteSeen') ?? '')).toEqual(['http://100.100.1.1']);
  });
});

describe('the code and e-mail checks', () => {
  it.each([
    ['123 456', null],
    ['12345', 'The code is six digits.'],
    ['12a456', 'The code is six digits.'],
    ['   ', 'Enter the code from the email.'],
  ])('checks the code %j', (code, message) => {
    expect(checkCode(code)).toBe(message);
  });

  it('sends the code without its spaces', () => {
    expect(cleanCode(' 123 456 ')).toBe('123456');
  });

  it.each([
    [' maya@example.org ', null],
    ['', 'Enter your email address.'],
    ['@example.org', 'Enter an email address, like you@example.org.'],
    ['maya@example', 'Enter an email address, like you@example.org.'],
    ['maya@.example.org', 'Enter an email address, like you@example.org.'],
    ['maya smith@example.org', 'Enter an email address, like you@example.org.'],
    ['<maya@example.org>', 'Enter an email address, like you@example.org.'],
  ])('checks the e-mail %j', (email, message) => {
    expect(checkEmail(email)).toBe(message);
  });
});

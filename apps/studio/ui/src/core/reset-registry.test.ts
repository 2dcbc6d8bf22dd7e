import { beforeEach, expect, it, vi } from 'vitest';

let registry: typeof import('./reset-registry');

beforeEach(async () => {
  vi.resetModules();
  registry = await import('./reset-registry');
});

it('runs every reset in registration order, past one that throws', () => {
  const order: string[] = [];
  registry.registerReset('api', () => order.push('api'));
  registry.registerReset('studio', () => {
    order.push('studio');
    throw new Error('studio reset failed');
  });
  registry.registerReset('chat', () => order.push('chat'));

  expect(() => registry.runResets()).not.toThrow();
  expect(order).toEqual(['api', 'studio', 'chat']);
});

it('replaces a reset registered again under the same name, in the same place', () => {
  const order: string[] = [];
  const first = vi.fn();
  registry.registerReset('api', first);
  registry.registerReset('studio', () => order.push('studio'));
  registry.registerReset('api', () => order.push('api again'));

  registry.runResets();

  expect(first).not.toHaveBeenCalled();
  expect(order).toEqual(['api again', 'studio']);
});

import { beforeEach, expect, it, vi } from 'vitest';

let registry: typeof import('./teardown-registry');

beforeEach(async () => {
  vi.resetModules();
  registry = await import('./teardown-registry');
});

it('runs every stop function in registration order, past one that throws', () => {
  const order: string[] = [];
  registry.registerTeardown('studio events', () => {
    order.push('studio events');
    throw new Error('already closed');
  });
  registry.registerTeardown('chat', () => order.push('chat'));

  expect(() => registry.runTeardowns()).not.toThrow();
  expect(order).toEqual(['studio events', 'chat']);
});

it('unregisters its own function', () => {
  const stop = vi.fn();
  const unregister = registry.registerTeardown('chat', stop);

  unregister();
  registry.runTeardowns();

  expect(stop).not.toHaveBeenCalled();
});

it('leaves a newer function under the same name in place', () => {
  const old = vi.fn();
  const newer = vi.fn();
  const unregisterOld = registry.registerTeardown('chat', old);
  registry.registerTeardown('chat', newer);

  unregisterOld();
  registry.runTeardowns();

  expect(old).not.toHaveBeenCalled();
  expect(newer).toHaveBeenCalledOnce();
});

// The one way the interface calls native commands. The bridge's core module
// is loaded on the first call, never at start, so a browser tab that never
// calls a command does not load it at all.

export type { Channel } from './bridge-core';

type BridgeCore = typeof import('./bridge-core');

let loading: Promise<BridgeCore> | null = null;

/**
 * The bridge's core module, loaded once and shared. Code that needs more than
 * a command call (raw calls, progress channels) takes it from here.
 * Rejects with a sentence when the module cannot be loaded.
 */
export function loadBridge(): Promise<BridgeCore> {
  loading ??= import('./bridge-core').catch(() => {
    // Forgetting the failed load lets a later call try again.
    loading = null;
    throw 'The command bridge of the app could not be loaded.';
  });
  return loading;
}

/**
 * Invokes one native command with named arguments. Resolves with its result;
 * rejects with the failure's sentence as a string.
 */
export async function invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T> {
  const bridge = await loadBridge();
  return bridge.invoke<T>(name, args);
}

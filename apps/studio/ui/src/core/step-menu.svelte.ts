// The step menu's working state: the step chosen but not yet confirmed, the
// change under way, and the name of the show's presenter for the words that
// say who may change the step.

import { nav } from './navigation.svelte';
import { session } from './session.svelte';
import type { StepRecord } from './snapshot';
import { plainCall } from './station-client';
import { lockedTitle } from './step-texts';
import { STEPS, stepOf, stepPlace, type Step } from './steps';
import { studio } from './studio.svelte';

// A step this window just changed is in force before the next snapshot says so.
function replaceStep(step: StepRecord): void {
  if (!studio.view) return;
  studio.view = { ...studio.view, step: { ...step, may_change: true } };
  if (stepOf(step.step) === 'full') nav.showAll = false;
  nav.checkTab();
}

function messageOf(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

class StepMenuState {
  /** The step chosen in the menu, when it differs from the one in force. */
  choice = $state<Step | null>(null);
  busy = $state(false);
  problem = $state('');
  presenter = $state<string | null>(null);
  /** Opens the show set-up, once the schedule offers one. */
  openShowSetup = $state<(() => void) | null>(null);

  readonly locked: string | null = $derived(lockedTitle(studio.view?.step, this.presenter));

  open(): void {
    this.choice = null;
    this.problem = '';
    nav.stepMenu = true;
    const record = studio.view?.step;
    if (record?.show && !record.may_change) void this.#readPresenter(record.show.slug);
  }

  close(): void {
    this.choice = null;
    nav.stepMenu = false;
  }

  pick(step: Step): void {
    if (this.locked !== null) return;
    this.choice = step === studio.stepInForce ? null : step;
    this.problem = '';
  }

  /** Moves the choice one step down the list (1) or up it (−1). */
  move(direction: 1 | -1): void {
    const from = stepPlace(this.choice ?? studio.stepInForce) - 1;
    const to = STEPS[Math.min(STEPS.length - 1, Math.max(0, from + direction))];
    if (to) this.pick(to);
  }

  /** Staff without a show set one up; anyone else is pointed at the schedule. */
  get setsUpShow(): boolean {
    return session.me?.kind === 'staff' && this.openShowSetup !== null;
  }

  async confirm(): Promise<void> {
    const slug = studio.view?.step?.show?.slug;
    const step = this.choice;
    if (this.busy || step === null || slug === undefined) return;
    this.busy = true;
    this.problem = '';
    try {
      const answer = await plainCall<{ station?: StepRecord }>('PUT', `/api/v1/shows/${encodeURIComponent(slug)}/step`, {
        step,
      });
      if (answer?.station) replaceStep(answer.station);
      this.close();
    } catch (failure) {
      this.problem = messageOf(failure);
    } finally {
      this.busy = false;
    }
  }

  async #readPresenter(slug: string): Promise<void> {
    try {
      const detail = await plainCall<{ show?: { presenter?: unknown } }>('GET', `/api/v1/shows/${encodeURIComponent(slug)}`);
      const presenter = detail?.show?.presenter;
      this.presenter = typeof presenter === 'string' && presenter !== '' ? presenter : null;
    } catch {
      // The words then name "the show’s presenter" instead.
    }
  }
}

export const stepMenu = new StepMenuState();

// The sign-in screen's form: its three ways in (password, e-mailed code,
// station key), their checks, and what a successful sign-in leads to. The
// secret fields are emptied as soon as the native side has what it keeps.

import { tick } from 'svelte';
import { nav } from '../core/navigation.svelte';
import { reloadPage } from '../core/reload';
import { askCode, checkStation, finishCode, lastStation, saveStation, signIn } from '../core/station-calls';
import type { StationInfo } from '../core/station-records';
import { placeFailure } from './field-error';
import { startLeave } from './leave';
import {
  checkAddress,
  checkCode,
  checkEmail,
  checkKey,
  checkPassword,
  checkUsername,
  cleanCode,
  markTailscaleSeen,
} from './sign-in-checks';
import { refreshStations, stations } from './stations.svelte';

export type SignInMode = 'password' | 'code' | 'key';
export type SignInField = 'address' | 'username' | 'password' | 'email' | 'code' | 'key';

/** The order in which the first failing field takes the focus. */
const FIELD_ORDER: SignInField[] = ['address', 'username', 'password', 'email', 'code', 'key'];

type Errors = Partial<Record<SignInField, string>>;

function statusFailure(failure: unknown): string {
  if (typeof failure === 'string' && failure !== '') return failure;
  if (failure instanceof Error && failure.message !== '') return failure.message;
  return 'No station answered at that address.';
}

class SignInForm {
  address = $state('');
  username = $state('');
  password = $state('');
  email = $state('');
  code = $state('');
  key = $state('');
  mode = $state<SignInMode>('password');
  asked = $state(false);
  busy = $state(false);
  errors = $state<Errors>({});
  formError = $state('');
  /** The username and e-mail the code was asked for, used to finish. */
  #askedFor = { username: '', email: '' };

  /** Moves focus to one field, once the screen shows it. */
  async focus(field: SignInField): Promise<void> {
    await tick();
    document.getElementById(`si-${field}`)?.focus();
  }

  /** The field that takes the focus when the screen opens or the mode changes. */
  startField(): SignInField {
    if (this.mode === 'key') return 'key';
    return this.address.trim() !== '' ? 'username' : 'address';
  }

  async open(): Promise<void> {
    if (this.address === '' && !nav.addingStation) this.address = (await lastStation()) ?? '';
    void this.focus(this.address.trim() !== '' ? 'username' : 'address');
    void refreshStations();
  }

  setMode(mode: SignInMode): void {
    this.mode = mode;
    this.asked = false;
    this.code = '';
    this.errors = {};
    this.formError = '';
    this.busy = false;
    void this.focus(this.startField());
  }

  // Shows every failed check and focuses the first; answers whether all passed.
  #checked(found: Errors): boolean {
    this.errors = found;
    const first = FIELD_ORDER.find((field) => found[field] !== undefined);
    if (first) void this.focus(first);
    return first === undefined;
  }

  #clear(): void {
    this.errors = {};
    this.formError = '';
  }

  #fail(failure: unknown, fields: SignInField[]): void {
    const placed = placeFailure(failure, fields);
    if (placed.field) {
      this.errors = { [placed.field]: placed.message };
      void this.focus(placed.field);
    } else {
      this.formError = placed.message;
    }
    this.busy = false;
  }

  #address(found: Errors): string | null {
    const check = checkAddress(this.address);
    if (check.ok) return check.address;
    found.address = check.message;
    return null;
  }

  async submitPassword(): Promise<void> {
    if (this.busy) return;
    this.#clear();
    const found: Errors = {};
    const address = this.#address(found);
    if (address !== null) {
      const username = checkUsername(this.username);
      const password = checkPassword(this.password);
      if (username) found.username = username;
      if (password) found.password = password;
    }
    if (!this.#checked(found) || address === null) return;
    this.busy = true;
    try {
      const signedIn = await signIn(address, this.username.trim(), this.password);
      markTailscaleSeen(address);
      this.password = '';
      await this.#arrive(signedIn.station);
    } catch (failure) {
      this.#fail(failure, ['username', 'password']);
    }
  }

  async askCode(): Promise<void> {
    if (this.busy) return;
    this.#clear();
    const found: Errors = {};
    const address = this.#address(found);
    const username = checkUsername(this.username);
    const email = checkEmail(this.email);
    if (username) found.username = username;
    if (email) found.email = email;
    if (!this.#checked(found) || address === null) return;
    this.busy = true;
    try {
      await askCode(address, this.username.trim(), this.email.trim());
      this.#askedFor = { username: this.username.trim(), email: this.email.trim() };
      this.asked = true;
      this.code = '';
      this.busy = false;
      void this.focus('code');
    } catch (failure) {
      this.#fail(failure, ['email']);
    }
  }

  async finishCode(): Promise<void> {
    if (this.busy) return;
    this.#clear();
    const found: Errors = {};
    const address = this.#address(found);
    const code = checkCode(this.code);
    if (code) found.code = code;
    if (!this.#checked(found) || address === null) return;
    this.busy = true;
    try {
      const signedIn = await finishCode(address, this.#askedFor.username, this.#askedFor.email, cleanCode(this.code));
      markTailscaleSeen(address);
      this.code = '';
      await this.#arrive(signedIn.station);
    } catch (failure) {
      this.#fail(failure, ['code']);
    }
  }

  /** "Use a different address": back to the first step of the code sign-in. */
  differentAddress(): void {
    this.asked = false;
    this.code = '';
    this.#clear();
    void this.focus('email');
  }

  async submitKey(): Promise<void> {
    if (this.busy) return;
    this.#clear();
    const found: Errors = {};
    const address = this.#address(found);
    const key = checkKey(this.key);
    if (key) found.key = key;
    if (!this.#checked(found) || address === null) return;
    this.busy = true;
    const trimmed = this.key.trim();
    let status: number;
    try {
      status = await checkStation(address, trimmed);
    } catch (failure) {
      this.formError = statusFailure(failure);
      this.busy = false;
      return;
    }
    if (status === 401 || status === 403) {
      this.errors = { key: 'The station refused that key.' };
      this.busy = false;
      void this.focus('key');
      return;
    }
    if (status < 200 || status > 299) {
      this.formError = `The station answered ${status}.`;
      this.busy = false;
      return;
    }
    let saved: StationInfo;
    try {
      saved = await saveStation(address, trimmed);
    } catch (failure) {
      this.formError = `The key could not be kept on this computer: ${placeFailure(failure, []).message}`;
      this.busy = false;
      return;
    }
    markTailscaleSeen(address);
    this.key = '';
    await this.#arrive(saved);
  }

  // A station added while the window stays on another is switched to by the
  // leave rules; otherwise the whole interface starts afresh on it.
  async #arrive(station: StationInfo): Promise<void> {
    if (station.current === false) {
      this.busy = false;
      nav.addingStation = false;
      await refreshStations();
      await startLeave('switch', station.id);
      return;
    }
    reloadPage();
  }

  /** Empties the whole form, as the screen first shows it. */
  reset(): void {
    this.address = '';
    this.username = '';
    this.password = '';
    this.email = '';
    this.code = '';
    this.key = '';
    this.mode = 'password';
    this.asked = false;
    this.busy = false;
    this.errors = {};
    this.formError = '';
    this.#askedFor = { username: '', email: '' };
  }
}

export const signInForm = new SignInForm();

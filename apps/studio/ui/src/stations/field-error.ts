// The field-or-form rule by which every form of these screens shows a
// failure: under the field the station named when it is one of the form's
// own, else above the submit button.

import { CommandError, RequestError } from '../core/station-errors';

export const SOMETHING_WRONG = 'Something went wrong. Try again.';

export interface Placed<F extends string> {
  /** The form's field the failure belongs under, or null for the form. */
  field: F | null;
  message: string;
}

export function placeFailure<F extends string>(failure: unknown, fields: readonly F[]): Placed<F> {
  if (failure instanceof RequestError) {
    const field = fields.find((name) => name === failure.field) ?? null;
    return { field, message: failure.message || SOMETHING_WRONG };
  }
  // The native commands reject with their sentence as a plain string.
  if (typeof failure === 'string' && failure !== '') return { field: null, message: failure };
  if (failure instanceof CommandError || failure instanceof Error) {
    return { field: null, message: failure.message || SOMETHING_WRONG };
  }
  return { field: null, message: SOMETHING_WRONG };
}

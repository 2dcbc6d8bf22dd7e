// The one place that reloads the page, so that the leave and the sign-out
// can be followed in tests without a real reload.

export function reloadPage(): void {
  location.reload();
}

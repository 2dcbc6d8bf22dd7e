#!/usr/bin/env bash
# The key store against the desktop's real secret store (gnome-keyring on a
# session bus of its own), with no session bus at all, with a store that
# refuses to keep anything, and with a store that never answers.
# Usage: keychain.sh KEYCHAIN_TEST_BINARY
set -uo pipefail
tests=$1
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The store's files and sockets live in the test's own folders, never in the
# home of whoever runs it.
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
export XDG_RUNTIME_DIR="$work/run"
unset DISPLAY WAYLAND_DISPLAY

run() {  # run NAME COMMAND...
  local name=$1
  shift
  if timeout 120 "$@" >"$work/out" 2>&1; then
    echo "ok: $name ($(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$work/out" | head -1))"
  else
    echo "FAILED: $name"
    cat "$work/out"
    failures=$((failures + 1))
  fi
}

# A real store, unlocked with a password given on standard input.
run "an unlocked desktop store" dbus-run-session -- bash -c \
  'echo -n test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$0" --gtest_filter="RealSecretService.*"' \
  "$tests"

# No session bus: none named, and none to be found or started.
run "no session bus" env -u DBUS_SESSION_BUS_ADDRESS "$tests" --gtest_filter='NoSecretService.*'
run "a session bus address that leads nowhere" \
  env DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$tests" --gtest_filter='NoSecretService.*'

# The bus starts the desktop store on demand, but with no keyring unlocked
# and no one to answer its prompt it refuses to keep anything.
run "a store that refuses to keep a key" dbus-run-session -- "$tests" --gtest_filter='RefusingSecretService.*'

# The test itself holds the store's name and never answers.
run "a store that never answers" dbus-run-session -- "$tests" --gtest_filter='HungSecretService.*'

[ $failures -eq 0 ]

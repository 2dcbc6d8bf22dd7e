#!/usr/bin/env bash
# The programs as a user and a script meet them: the version query, the
# start-up failure without a display, and tarnwell-invoke's line protocol.
set -uo pipefail
studio=$1
invoke=$2
failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1"; echo "  expected: $2"; echo "  actual:   $3"
    failures=$((failures + 1))
  fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The version query, anywhere among the arguments, opens no window: with no
# display at all the program would otherwise fail.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$studio" --version; echo "status $?")
check "--version" $'tarnwell-studio 1.1.0\nstatus 0' "$out"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$studio" --something "$(printf '\xff\xfe')" -V; echo "status $?")
check "-V after other arguments, some not valid text" $'tarnwell-studio 1.1.0\nstatus 0' "$out"

# Other letter cases are not the query: the program tries to open its window.
for word in --Version -v; do
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$studio" "$word" 2>&1 >/dev/null; echo "status $?")
  check "$word is not the version query" "the studio app could not start: no display could be opened"$'\nstatus 1' "$err"
done

# tarnwell-invoke: answers in call order, an unknown command changes
# nothing, and bad lines get a sentence instead of ending the run.
mkdir -p "$work/bin" "$work/config"
printf '#!/bin/sh\nprintf "%%s" "$1" > "%s/opened"\n' "$work" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
out=$(printf '%s\n' \
  '{"command":"open_link","args":{"url":" HTTPS://Station.Example.org "}}' \
  '{"command":"no_such_command","args":{}}' \
  '{"sleep_ms":5}' \
  '{"command":"open_link","args":{"url":"mailto:x@example.org"}}' \
  '{"command":"open_link","args":{}}' \
  'this is not json' \
  | PATH="$work/bin:$PATH" XDG_CONFIG_HOME="$work/config" "$invoke"; echo "status $?")
check "invoke protocol" '{"ok":null}
{"error":"unknown command: no_such_command"}
{"error":"only http and https addresses are opened"}
{"error":"missing argument url"}
{"error":"not a call: this is not json"}
status 0' "$out"
for _ in $(seq 100); do [ -f "$work/opened" ] && break; sleep 0.05; done
check "the opener got the normalised address" "https://station.example.org/" "$(cat "$work/opened" 2>/dev/null)"
check "an unknown command wrote nothing" "" "$(ls -A "$work/config")"

[ $failures -eq 0 ]

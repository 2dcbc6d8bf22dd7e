#!/usr/bin/env bash
# The station book commands as the interface meets them, through
# tarnwell-invoke, with the book file on disk checked byte for byte.
# Usage: book.sh TARNWELL_INVOKE
set -uo pipefail
invoke=$1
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
export XDG_CONFIG_HOME="$work/config"
book="$work/config/org.tarnwell.studio"
# No secret store answers on this bus, so keys go to key files and the
# results do not depend on the desktop the test runs on.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"

calls() { printf '%s\n' "$@" | "$invoke"; }
# The file's exact bytes, with a marker so that a final newline would show.
bytes() { cat "$1" 2>/dev/null; printf '|'; }

# A computer that never had the program: an empty book, and nothing written.
out=$(calls '{"command":"stations_list","args":{}}' '{"command":"station_info","args":{}}' \
            '{"command":"station_last","args":{}}')
check "the book of a new computer" '{"ok":{"app_version":"1.1.0","current":null,"stations":[]}}
{"title":"Tarnwell"}
{"ok":null}
{"ok":null}' "$out"
check "a look at the book writes nothing" "no book folder" "$([ -e "$book" ] && echo "a book folder" || echo "no book folder")"

# Addresses that the rules refuse, and an empty key, change nothing.
out=$(calls '{"command":"station_save","args":{"url":"https://station.example.org/desk","key":"k"}}' \
            '{"command":"station_save","args":{"url":"http://8.8.8.8","key":"k"}}' \
            '{"command":"station_save","args":{"url":"https://station.example.org","key":"  "}}')
check "refused saves" '{"error":"The address is only the station'"'"'s, like https://station.example.org, with no path."}
{"error":"Plain http:// is only for this computer and private networks, like http://192.168.1.20:8080. For a station on the internet, use https://, like https://station.example.org."}
{"error":"The key is empty."}' "$out"
check "refused saves write no book" "" "$(ls -A "$book" 2>/dev/null)"

# Two stations kept, the second while the window is signed in at the first.
out=$(calls '{"command":"station_save","args":{"url":"  HTTPS://Station.Example.org/ ","key":" tw_first \n"}}' \
            '{"command":"station_save","args":{"url":"http://0x7f.1:8080","key":"tw_second"}}' \
            '{"command":"stations_rename","args":{"id":"s2","label":"  Studio \t B  "}}' \
            '{"command":"stations_note","args":{"id":"s1","name":"Radio Tärnwell","who":" ada ","version":null}}' \
            '{"command":"stations_note","args":{"id":"s2","name":"Other"}}' \
            '{"command":"stations_switch","args":{"id":"s2"}}' \
            '{"command":"stations_switch","args":{"id":"s7"}}' \
            '{"command":"station_info","args":{}}')
check "save, rename, note and switch" '{"ok":{"id":"s1","url":"HTTPS://Station.Example.org","kept":"file","current":true}}
{"ok":{"id":"s2","url":"http://0x7f.1:8080","kept":"file","current":false}}
{"title":"Tarnwell"}
{"ok":{"app_version":"1.1.0","current":"s1","stations":[{"id":"s1","url":"HTTPS://Station.Example.org","label":null,"name":null,"who":null,"version":null,"kept":"file"},{"id":"s2","url":"http://0x7f.1:8080","label":"Studio B","name":null,"who":null,"version":null,"kept":"file"}]}}
{"title":"Radio Tärnwell · Tarnwell"}
{"ok":{"app_version":"1.1.0","current":"s1","stations":[{"id":"s1","url":"HTTPS://Station.Example.org","label":null,"name":"Radio Tärnwell","who":"ada","version":null,"kept":"file"},{"id":"s2","url":"http://0x7f.1:8080","label":"Studio B","name":null,"who":null,"version":null,"kept":"file"}]}}
{"error":"This window has moved to another station."}
{"title":"Studio B · Tarnwell"}
{"ok":{"app_version":"1.1.0","current":"s2","stations":[{"id":"s1","url":"HTTPS://Station.Example.org","label":null,"name":"Radio Tärnwell","who":"ada","version":null,"kept":"file"},{"id":"s2","url":"http://0x7f.1:8080","label":"Studio B","name":null,"who":null,"version":null,"kept":"file"}]}}
{"error":"That station is not in the list."}
{"title":"Studio B · Tarnwell"}
{"ok":{"id":"s2","url":"http://0x7f.1:8080","kept":"file","current":true}}' "$out"

check "the book file" '{
  "next": 3,
  "current": "s2",
  "stations": [
    {
      "id": "s1",
      "url": "HTTPS://Station.Example.org",
      "label": null,
      "name": "Radio Tärnwell",
      "who": "ada",
      "version": null,
      "kept": "file"
    },
    {
      "id": "s2",
      "url": "http://0x7f.1:8080",
      "label": "Studio B",
      "name": null,
      "who": null,
      "version": null,
      "kept": "file"
    }
  ]
}|' "$(bytes "$book/stations.json")"
check "the key files" "tw_first|tw_second|" "$(bytes "$book/keys/s1.key")$(bytes "$book/keys/s2.key")"
check "only the owner reads keys" "700 600 600" "$(stat -c %a "$book/keys" "$book/keys/s1.key" "$book/keys/s2.key" | xargs)"
check "no temporary file is left" "keys stations.json stations.lock" "$(ls "$book" | xargs)"

# A station that is signed out stays current: its name stays in the title
# and its address is offered again.
cat > "$book/stations.json" <<'BOOK'
{"next": 3, "current": "s1", "stations": [
  {"id": "s1", "url": "https://station.example.org", "name": "Radio Tarn", "kept": null}]}
BOOK
out=$(calls '{"command":"station_info","args":{}}' '{"command":"station_last","args":{}}')
check "a signed-out station" '{"title":"Radio Tarn · Tarnwell"}
{"ok":null}
{"ok":"https://station.example.org"}' "$out"

# A broken book reads as empty and is left alone; the next store keeps it
# beside the new book.
printf '{"stations": [{"id": "s1"}]}' > "$book/stations.json"
out=$(calls '{"command":"stations_list","args":{}}')
check "a broken book reads as empty" '{"ok":{"app_version":"1.1.0","current":null,"stations":[]}}' "$out"
check "a broken book is left as it is" '{"stations": [{"id": "s1"}]}|' "$(bytes "$book/stations.json")"
out=$(calls '{"command":"station_save","args":{"url":"https://station.example.org","key":"tw_new"}}')
check "a save over a broken book" '{"ok":{"id":"s1","url":"https://station.example.org","kept":"file","current":true}}' "$out"
check "the broken book is kept aside" '{"stations": [{"id": "s1"}]}|' "$(bytes "$book/stations.json.broken")"

# The older single-station files are taken over once.
rm -rf "$book"
mkdir -p "$book"
printf '{"url": "http://192.168.1.20:8080", "kept": "file"}' > "$book/station.json"
printf 'tw_old\n' > "$book/station.key"
out=$(calls '{"command":"station_info","args":{}}')
check "migration" '{"title":"Tarnwell"}
{"ok":{"id":"s1","url":"http://192.168.1.20:8080","kept":"file","current":true}}' "$out"
check "migrated files" "keys stations.json stations.lock" "$(ls "$book" | xargs)"
check "the migrated key file" "tw_old
|" "$(bytes "$book/keys/s1.key")"

# Two copies of the app saving at the same moment lose nothing.
rm -rf "$book"
for copy in a b c; do
  for i in $(seq 15); do
    echo '{"command":"station_save","args":{"url":"https://'$copy$i'.example.org","key":"k"}}'
  done | "$invoke" > "$work/copy-$copy" &
done
wait
check "every save of three copies answered" 45 "$(cat "$work"/copy-* | grep -c '"ok":{"id"')"
out=$(calls '{"command":"stations_list","args":{}}' | grep -o '"url":"[^"]*"' | sort -u | wc -l)
check "three copies saving at once lose nothing" 45 "$out"
check "the ids of three copies" "46" "$(grep -o '"next": [0-9]*' "$book/stations.json" | grep -o '[0-9]*$')"

[ $failures -eq 0 ]

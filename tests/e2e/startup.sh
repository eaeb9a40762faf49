#!/usr/bin/env bash
# The real program on a virtual display: the splash window goes away before the main window
# appears, an unknown option changes nothing, a run without -d writes nothing to standard
# output, and a close request from the window manager ends the program with status 0.
set -euo pipefail
program=$1
probe=$2/tests/XWindowProbe
work=$(mktemp -d)
watcher=
app=
cleanup() {
  [ -z "$app" ] || kill "$app" 2>/dev/null || true
  [ -z "$watcher" ] || kill "$watcher" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- window events"; cat "$work/events"
  echo "--- program output"; cat "$work/stdout" "$work/stderr" 2>/dev/null || true
  exit 1
}

# wait_for PATTERN SECONDS: until a window event line matches.
wait_for() {
  for ((i = 0; i < $2 * 10; i++)); do
    grep -q -- "$1" "$work/events" && return 0
    [ -z "$app" ] || kill -0 "$app" 2>/dev/null || fail "the program ended before a window event matching '$1'"
    sleep 0.1
  done
  fail "no window event matching '$1' within $2 s"
}

line_of() { grep -n -m1 -- "$1" "$work/events" | cut -d: -f1; }

export XDG_CONFIG_HOME=$work/config
"$probe" watch >"$work/events" &
watcher=$!
wait_for '^ready$' 10

(cd "$work" && exec "$program" --frobnicate stray) >"$work/stdout" 2>"$work/stderr" &
app=$!
wait_for '^map 950x600 Qor :: Ferolux2$' 60
xwininfo -name "Qor :: Ferolux2" >/dev/null || fail "xwininfo does not find the main window"

splash_mapped=$(line_of '^map 800x524 Ferolux2$')
splash_unmapped=$(line_of '^unmap Ferolux2$')
main_mapped=$(line_of '^map 950x600 Qor :: Ferolux2$')
[ -n "$splash_mapped" ] || fail "the splash window never appeared"
[ -n "$splash_unmapped" ] || fail "the splash window never went away"
[ "$splash_mapped" -lt "$splash_unmapped" ] && [ "$splash_unmapped" -lt "$main_mapped" ] ||
  fail "the splash window did not go away before the main window appeared"

"$probe" close "Qor :: Ferolux2" || fail "could not send the close request"
for ((i = 0; i < 300; i++)); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app" 2>/dev/null && fail "the program is still running 30 s after the close request"
status=0
wait "$app" || status=$?
app=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
[ ! -s "$work/stdout" ] || fail "a run without -d wrote to standard output"
echo "startup: splash before main window, clean exit on close"

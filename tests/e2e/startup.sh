#!/usr/bin/env bash
# The real program on a virtual display: the splash window goes away before the main window
# appears, an unknown option changes nothing, a run without -d writes nothing to standard
# output, and a close request from the window manager ends the program with status 0.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"

line_of() { grep -n -m1 -- "$1" "$work/events" | cut -d: -f1; }

export XDG_CONFIG_HOME=$work/config
start_watcher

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
expect_clean_exit "the close request"
[ ! -s "$work/stdout" ] || fail "a run without -d wrote to standard output"
echo "startup: splash before main window, clean exit on close"

#!/usr/bin/env bash
# A plugins folder holding a pipe and a link to /dev/zero named like descriptions, beside a real one:
# the program starts, shows its window with the real plugin listed, and a close request ends it cleanly.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"

mkdir -p "$work/app/plugins" "$work/home"
cp "$program" "$(dirname "$program")/flformats.ini" "$work/app/"
cp "$(dirname "$0")/../data/plugins/example_tools."{ini,pas} "$work/app/plugins/"
mkfifo "$work/app/plugins/stuck.ini"
ln -s /dev/zero "$work/app/plugins/endless.ini"
program=$work/app/ferolux2

export XDG_CONFIG_HOME=$work/config
start_watcher
start_in_home "$work/home"
window=$(xdotool search --name '^Qor :: Ferolux2$' | head -1)
[ -n "$window" ] || fail "no main window"
[ -p "$work/app/plugins/stuck.ini" ] || fail "the pipe was replaced"
grep -q "Skipped.*stuck.ini.*not a regular file" "$work/stderr" || fail "the pipe was not logged as skipped"

"$probe" close "Qor :: Ferolux2" || fail "could not send the close request"
expect_clean_exit "the close request"
no_sanitizer_report
echo "pluginfolder: a pipe and a /dev/zero link among the descriptions, the window shows, clean exit"

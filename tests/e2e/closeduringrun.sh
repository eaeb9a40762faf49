#!/usr/bin/env bash
# Closing the main window while an outside program runs: the explorer starts the metadata tool for the
# picture selected, the tool would run 30 s, and a close request 1 s into its run ends the program within
# 5 s with status 0 and no sanitizer report.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"

export XDG_CONFIG_HOME=$work/config
mkdir -p "$work/home" "$work/bin"
/usr/bin/convert -size 60x40 xc:'rgb(0,0,255)' "$work/home/blue.png"
cat >"$work/bin/exiftool" <<STUB
#!/bin/sh
touch "$work/started"
sleep 30
STUB
chmod +x "$work/bin/exiftool"
export PATH=$work/bin:$PATH
start_watcher
start_in_home "$work/home"
select_first_entry

for ((i = 0; i < 100; i++)); do
  [ -e "$work/started" ] && break
  sleep 0.1
done
[ -e "$work/started" ] || fail "selecting the picture did not start the metadata tool"
sleep 1
"$probe" close "Qor :: Ferolux2" || fail "could not send the close request"
for ((i = 0; i < 50; i++)); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app" 2>/dev/null && fail "the program is still running 5 s after the close request"
status=0
wait "$app" || status=$?
app=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
no_sanitizer_report
echo "closeduringrun: the program ended within 5 s of the close request while the tool ran"

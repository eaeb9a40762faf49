#!/usr/bin/env bash
# The windows on a display of two monitors made with xrandr, a 640 x 480 one at the origin beside the
# 1600 x 1000 primary one: the main window opens centred on the primary monitor; parked at that monitor's
# right edge, it opens the QR window wholly on the monitor; moved onto the small monitor, which is then
# taken away, it opens the batch window on the primary monitor; dragged by its own top bar until it hangs
# below the monitor, it stays under the pointer and ends wholly on the monitor.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"

# A display of its own, wide enough for both monitors; without -noreset the server would drop the monitors
# each time its last client leaves.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 2240x1000x24 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'cleanup; kill "$xvfb" 2>/dev/null || true' EXIT
for ((i = 0; i < 100; i++)); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "the display of two monitors did not start"
export DISPLAY=":$(cat "$work/display")"
xrandr --setmonitor small 640/169x480/127+0+0 none
xrandr --setmonitor '*primary' 1600/423x1000/265+640+0 screen >/dev/null

# top_left NAME: "X Y" of the window of that name on the screen.
top_left() {
  local info
  info=$(xwininfo -name "$1") || fail "xwininfo does not find '$1'"
  echo "$(echo "$info" | sed -n 's/^ *Absolute upper-left X: *//p') $(echo "$info" | sed -n 's/^ *Absolute upper-left Y: *//p')"
}

# expect_at NAME X Y: the window of that name has its top-left corner there, within 2 s.
expect_at() {
  for ((i = 0; i < 20; i++)); do
    [ "$(top_left "$1")" = "$2 $3" ] && return 0
    sleep 0.1
  done
  fail "'$1' is at $(top_left "$1"), not at $2 $3"
}

export XDG_CONFIG_HOME=$work/config
mkdir -p "$work/home"
start_watcher
start_in_home "$work/home"
main='Qor :: Ferolux2'
window=$(xdotool search --name "^$main\$" | head -1)
expect_at "$main" 965 200

# Half the main window past the right edge of the desktop: the QR window, centred on it, is moved back onto
# the monitor. The QR button is the third 30-wide page button after the 58-wide File button.
xdotool windowmove "$window" 1800 300
expect_at "$main" 1800 300
xdotool mousemove --window "$window" 132 17 click 1
wait_for '^map 657x398 Ferolux QR Generator$' 20
expect_at 'Ferolux QR Generator' 1583 401
"$probe" close 'Ferolux QR Generator' || fail "could not close the QR window"
wait_for '^unmap Ferolux QR Generator$' 10

# The main window on the small monitor, which goes away: of what is left, the primary monitor shows most
# of the main window, and the batch window, too large to centre on the main window there, opens at the
# monitor's left edge. File, then "Batch Rename/Conversion", the second 36-high command from the bottom
# of the 263-high File panel below the 34-high top bar.
xdotool windowmove "$window" 0 0
expect_at "$main" 0 0
xrandr --delmonitor small
sleep 1
xdotool mousemove --window "$window" 29 17 click 1
sleep 0.5
xdotool mousemove --window "$window" 100 $((34 + 263 - 36 - 18)) click 1
wait_for 'map [0-9]*x[0-9]* Qor :: Ferolux2 :: BatchConverter$' 20
expect_at 'Qor :: Ferolux2 :: BatchConverter' 640 0
"$probe" close 'Qor :: Ferolux2 :: BatchConverter' || fail "could not close the batch window"
wait_for '^unmap Qor :: Ferolux2 :: BatchConverter$' 10

# Without a window manager the program moves the window itself, 10 pixels above the pointer all the way;
# let go with its lower part below the monitor, it moves up onto it.
xdotool windowmove "$window" 965 200
expect_at "$main" 965 200
xdotool mousemove 1365 210 mousedown 1
for y in 400 600 800 950; do
  xdotool mousemove 1365 $y
  expect_at "$main" 965 $((y - 10))
done
xdotool mouseup 1
expect_at "$main" 965 400

"$probe" close "$main" || fail "could not send the close request"
expect_clean_exit "the close request"
no_sanitizer_report
echo "monitors: main window centred on the primary monitor, QR and batch windows on the main window's monitor, the drag ends on the monitor"

#!/usr/bin/env bash
# The main window on a virtual display: its size, the colours of the top bar and the status line, and
# File then Close ending the program with status 0 while the QR window is open.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"

map_count() { grep -c '^map ' "$work/events" || true; }

# pixel X Y: the colour at screen position X, Y as "R,G,B".
pixel() {
  import -window root "$work/screen.png"
  local channel=
  for c in r g b; do channel+="%[fx:round(255*p{$1,$2}.$c)],"; done
  /usr/bin/convert "$work/screen.png" -format "${channel%,}" info:
}

export XDG_CONFIG_HOME=$work/config
start_watcher

(cd "$work" && exec "$program") >"$work/stdout" 2>"$work/stderr" &
app=$!
wait_for '^map 950x600 Qor :: Ferolux2$' 60

info=$(xwininfo -name "Qor :: Ferolux2") || fail "xwininfo does not find the main window"
field() { echo "$info" | sed -n "s/^ *$1: *//p"; }
[ "$(field Width)" = 950 ] && [ "$(field Height)" = 600 ] || fail "xwininfo reports $(field Width) x $(field Height)"
left=$(field 'Absolute upper-left X')
top=$(field 'Absolute upper-left Y')
window=$(xdotool search --name '^Qor :: Ferolux2$' | head -1)

# Away from every button and label: the empty right part of the top bar and of the status line.
colour=$(pixel $((left + 600)) $((top + 17)))
[ "$colour" = "23,23,32" ] || fail "the top bar is $colour"
colour=$(pixel $((left + 600)) $((top + 588)))
[ "$colour" = "53,53,53" ] || fail "the status line is $colour"

# The QR button is the third 30-wide page button after the 58-wide File button.
maps=$(map_count)
xdotool mousemove --window "$window" 132 17 click 1
for ((i = 0; i < 100 && $(map_count) <= maps; i++)); do sleep 0.1; done
[ "$(map_count)" -gt "$maps" ] || fail "no window appeared after a click on the QR button"

# Without a window manager the new window stays above the main window, so the user's click that would
# bring the main window forward is done by hand.
xdotool windowraise "$window"
xdotool mousemove --window "$window" 29 17 click 1
sleep 0.5
# The File panel opens below the 34-high top bar; Close is its second 36-high command.
xdotool mousemove --window "$window" 100 $((34 + 36 + 18)) click 1
expect_clean_exit "File > Close"
echo "mainwindow: 950x600, top bar and status colours, File > Close ends the program with the QR window open"

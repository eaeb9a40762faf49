#!/usr/bin/env bash
# The QR code window on a virtual display: the QR title button shows it, a text typed into its memo
# becomes the code shown once "Create QR Code" is pressed, and a screenshot of the window reads back
# as that text.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"

export XDG_CONFIG_HOME=$work/config
mkdir -p "$work/home"
start_watcher
start_in_home "$work/home"
window=$(xdotool search --name '^Qor :: Ferolux2$' | head -1)

# The QR button is the third 30-wide page button after the 58-wide File button.
xdotool mousemove --window "$window" 132 17 click 1
wait_for '^map 657x398 Ferolux QR Generator$' 20
sleep 1
qr=$(xdotool search --name '^Ferolux QR Generator$' | head -1)

text='Ferolux e2e 42'
# Without a window manager the window gets the keyboard only when asked.
xdotool windowraise "$qr"
xdotool windowfocus "$qr"
xdotool mousemove --window "$qr" 150 150 click 1
xdotool type --delay 20 "$text"
# "Create QR Code" at 21, 352, 128 x 22.
xdotool mousemove --window "$qr" 85 363 click 1
sleep 1

import -window "$qr" "$work/qr.png"
# zbarimg ends its output with one newline, which the comparison drops.
read_back=$(zbarimg --raw -q -Sbinary "$work/qr.png" 2>/dev/null || true)
[ "$read_back" = "$text" ] || fail "the window's code reads '$read_back'"

"$probe" close "Qor :: Ferolux2" || fail "could not send the close request"
expect_clean_exit "the close request"
no_sanitizer_report
echo "qrwindow: the code made from a typed text reads back from a screenshot"

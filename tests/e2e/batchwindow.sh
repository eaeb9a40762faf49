#!/usr/bin/env bash
# The batch window on a virtual display: File, "Batch Rename/Conversion" shows it at its minimum size or
# larger; then closing the main window while a batch tool (a stand-in exiftool sorting a folder) would run
# 30 s ends the program within 5 s with status 0 and no sanitizer report.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"

export XDG_CONFIG_HOME=$work/config
mkdir -p "$work/home" "$XDG_CONFIG_HOME/Qor/Ferolux2"
printf '[BatchConverter]\nBatchMode=3\n' >"$XDG_CONFIG_HOME/Qor/Ferolux2/Ferolux2.cfg"
install_slow_exiftool
start_watcher
start_in_home "$work/home"

window=$(xdotool search --name '^Qor :: Ferolux2$' | head -1)
xdotool mousemove --window "$window" 29 17 click 1
sleep 0.5
# The File panel opens below the 34-high top bar, 263 high; "Batch Rename/Conversion" is the second 36-high
# command from its bottom.
xdotool mousemove --window "$window" 100 $((34 + 263 - 36 - 18)) click 1
wait_for 'map [0-9]*x[0-9]* Qor :: Ferolux2 :: BatchConverter$' 20

info=$(xwininfo -name "Qor :: Ferolux2 :: BatchConverter") || fail "xwininfo does not find the batch window"
width=$(echo "$info" | sed -n 's/^ *Width: *//p')
height=$(echo "$info" | sed -n 's/^ *Height: *//p')
[ "$width" -ge 900 ] && [ "$height" -ge 700 ] || fail "the batch window is $width x $height"

# Start lies below two 30-high rows of modes, 8 + 2 x (30 + 6) pixels below the window's top, 30 high, its
# right edge 8 + 90 + 6 pixels left of the window's right edge, 90 wide.
batch=$(xdotool search --name '^Qor :: Ferolux2 :: BatchConverter$' | head -1)
xdotool mousemove --window "$batch" $((width - 8 - 90 - 6 - 45)) $((8 + 2 * (30 + 6) + 15)) click 1
close_during_run "Start"
echo "batchwindow: shown at ${width}x${height}; closing during a tool run ended the program within 5 s"

#!/usr/bin/env bash
# The image view on a virtual display, started in a folder without a format table: a picture larger than the
# window is shrunk to fit and centred, a small one is shown at its own size in the middle.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"

export XDG_CONFIG_HOME=$work/config
/usr/bin/convert -size 2000x1000 xc:'rgb(255,0,0)' "$work/big.png"
/usr/bin/convert -size 120x80 xc:'rgb(0,255,0)' "$work/small.png"
[ ! -e "$work/flformats.ini" ] || fail "the scratch folder has a format table"
start_watcher

show big.png
# The tool rows above the view and the status line below it bound the view.
bars=$(box 'rgb(23,23,32)')
status=$(box 'rgb(53,53,53)')
view_top=$(echo "$bars" | awk -F'[x+]' '{print $2 + $4}')
view_bottom=$(echo "$status" | awk -F'[x+]' '{print $4}')
view_height=$((view_bottom - view_top))
picture=$(box 'rgb(255,0,0)')
read -r width height x y < <(echo "$picture" | awk -F'[x+]' '{print $1, $2, $3, $4}')
[ "$width" -eq 950 ] && [ "$x" -eq 0 ] || fail "the big picture spans $picture, not the window's width"
[ $((height * 2 - width)) -ge -2 ] && [ $((height * 2 - width)) -le 2 ] || fail "the big picture is $picture: not 2:1"
above=$((y - view_top))
below=$((view_bottom - y - height))
[ $((above - below)) -ge -1 ] && [ $((above - below)) -le 1 ] || fail "the big picture is not centred: $above above, $below below"
stop

show small.png
picture=$(box 'rgb(0,255,0)')
read -r width height x y < <(echo "$picture" | awk -F'[x+]' '{print $1, $2, $3, $4}')
[ "$width" -eq 120 ] && [ "$height" -eq 80 ] || fail "the small picture is shown as $picture"
[ "$x" -eq $(((950 - 120) / 2)) ] || fail "the small picture starts at x $x"
[ $((y - view_top)) -eq $(((view_height - 80) / 2)) ] || fail "the small picture starts at y $y in a view from $view_top to $view_bottom"
stop
echo "imageview: big.png shrunk to ${view_height}-high view and centred, small.png at 120x80 in the middle"

#!/usr/bin/env bash
# The image view on a virtual display, started in a folder without a format table: a picture larger than the
# window is shrunk to fit and centred, a small one is shown at its own size in the middle, MNG and JNG
# files open through the imaging kit, and an SVG drawing is drawn at the preview's size on grey; the tool
# row shows the SVG pictures of the turning buttons.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"

export XDG_CONFIG_HOME=$work/config
/usr/bin/convert -size 2000x1000 xc:'rgb(255,0,0)' "$work/big.png"
/usr/bin/convert -size 120x80 xc:'rgb(0,255,0)' "$work/small.png"
/usr/bin/convert -size 90x70 xc:'rgb(17,200,99)' "$work/first.png"
/usr/bin/convert -size 40x30 xc:'rgb(200,17,99)' "$work/second.png"
/usr/bin/convert "$work/first.png" "$work/second.png" "$work/two.mng"
# A flat grey survives JPEG coding exactly.
/usr/bin/convert -size 60x50 xc:'rgb(128,128,128)' -quality 100 "$work/grey.jng"
cat >"$work/drawing.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" viewBox="0 0 2 1"><rect width="2" height="1" fill="red"/></svg>
SVG
[ ! -e "$work/flformats.ini" ] || fail "the scratch folder has a format table"
start_watcher

show big.png
# The tool rows above the view and the status line below it bound the view.
bars=$(box 'rgb(23,23,32)')
view_top=$(echo "$bars" | awk -F'[x+]' '{print $2 + $4}')
# The status line is looked for in the window's bottom rows only: the tool buttons' pictures stand on its colour.
status=$(/usr/bin/convert "$work/screen.png" -crop "950x60+$left+$((top + 540))" +repage -fill black \
  +opaque 'rgb(53,53,53)' -format '%@' info:)
view_bottom=$(echo "$status" | awk -F'[x+]' '{print 540 + $4}')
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
# MNG and JNG go through the imaging kit; an MNG shows its first image.
for file in two.mng:'rgb(17,200,99)':90x70 grey.jng:'rgb(128,128,128)':60x50; do
  IFS=: read -r name colour size <<<"$file"
  show "$name"
  picture=$(box "$colour")
  [ "${picture%%+*}" = "$size" ] || fail "$name is shown as $picture in $colour, not $size"
  stop
done
show drawing.svg
# The 2:1 drawing fills the width of a 264 x 200 grey picture, shown at its size in the middle of the view:
# a 264 x 132 red band with 34 grey rows above and below.
red=$(box 'rgb(255,0,0)')
read -r width height x y < <(echo "$red" | awk -F'[x+]' '{print $1, $2, $3, $4}')
[ "$width" -eq 264 ] && [ "$height" -eq 132 ] || fail "the drawing is shown as $red"
[ "$x" -eq $(((950 - 264) / 2)) ] && [ $((y - 34 - view_top)) -eq $(((view_height - 200) / 2)) ] ||
  fail "the drawing is at $red in a view from $view_top to $view_bottom"
colour_at() {
  /usr/bin/convert "$work/screen.png" -format \
    "%[fx:round(255*p{$((left + $1)),$((top + $2))}.r)],%[fx:round(255*p{$((left + $1)),$((top + $2))}.g)],%[fx:round(255*p{$((left + $1)),$((top + $2))}.b)]" info:
}
for row in $((y - 34)) $((y - 1)) $((y + 132)) $((y + 165)); do
  [ "$(colour_at $((x + 132)) "$row")" = 192,192,192 ] || fail "row $row of the drawing's picture is not grey"
done
for row in $((y - 35)) $((y + 166)); do
  [ "$(colour_at $((x + 132)) "$row")" != 192,192,192 ] || fail "the grey bands reach row $row"
done
# The turning buttons' pictures: grounds of the status line's grey in the tool row, with the icons' ink on them.
import -window root "$work/screen.png"
grounds=$(/usr/bin/convert "$work/screen.png" -crop "950x32+$left+$((top + view_top - 32))" +repage -fill black \
  +opaque 'rgb(53,53,53)' -format '%@' info:)
read -r width height x y < <(echo "$grounds" | awk -F'[x+]' '{print $1, $2, $3, $4}')
[ "$height" -eq 22 ] && [ "$width" -ge $((3 * 32 + 22)) ] || fail "the tool row's picture grounds span $grounds"
ink=$(/usr/bin/convert "$work/screen.png" -crop "${grounds%%+*}+$((left + x))+$((top + view_top - 32 + y))" +repage \
  -fill black +opaque 'rgb(225,225,225)' -fill white -opaque 'rgb(225,225,225)' -format '%[fx:mean]' info:)
awk -v ink="$ink" 'BEGIN { exit !(ink > 0.02) }' || fail "no icon ink on the tool row's picture grounds ($ink)"
stop
echo "imageview: big.png shrunk to ${view_height}-high view and centred, small.png at 120x80 in the middle, MNG and JNG at their size, drawing.svg at 264x200, turning buttons drawn"

#!/usr/bin/env bash
# The explorer on a virtual display: with one picture in the home folder, selecting it in the file list
# shows it in the preview, enlarged to the preview's width with its aspect ratio kept.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"

export XDG_CONFIG_HOME=$work/config
mkdir -p "$work/home"
/usr/bin/convert -size 60x40 xc:'rgb(0,0,255)' "$work/home/blue.png"
start_watcher
start_in_home "$work/home"
select_first_entry

# The preview is the left column's top, 264 wide below the 34-high top bar and the 56-high tool strip.
for ((i = 0; i < 50; i++)); do
  import -window root "$work/screen.png"
  picture=$(/usr/bin/convert "$work/screen.png" -crop "950x600+$left+$top" +repage -fill black \
    +opaque 'rgb(0,0,255)' -format '%@' info: 2>/dev/null)
  [ "${picture%%x*}" -gt 200 ] 2>/dev/null && break
  sleep 0.2
done
read -r width height x y < <(echo "$picture" | awk -F'[x+]' '{print $1, $2, $3, $4}')
[ "$x" -eq 0 ] && [ "$width" -ge 262 ] && [ "$width" -le 264 ] || fail "the preview shows the picture at $picture"
[ $((height * 3 - width * 2)) -ge -3 ] && [ $((height * 3 - width * 2)) -le 3 ] || fail "the preview is $picture: not 3:2"
[ "$y" -ge 90 ] && [ $((y + height)) -le 290 ] || fail "the preview lies at $picture, outside its box"

"$probe" close "Qor :: Ferolux2" || fail "could not send the close request"
expect_clean_exit "the close request"
no_sanitizer_report
echo "explorer: blue.png selected in the list and previewed at $picture"

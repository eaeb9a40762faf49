#!/usr/bin/env bash
# Save-as on a virtual display: the save button, a name typed into the real save dialog with its JPEG entry,
# the JPEG options confirmed, gives a JPEG of the picture's size; saving again under that name asks whether to
# replace the file, and No leaves it as it was.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"

# window_geometry TITLE: sets wx, wy, ww, wh to the window's place and size on the screen.
window_geometry() {
  local info
  info=$(xwininfo -name "$1") || fail "xwininfo does not find the window \"$1\""
  wx=$(echo "$info" | sed -n 's/^ *Absolute upper-left X: *//p')
  wy=$(echo "$info" | sed -n 's/^ *Absolute upper-left Y: *//p')
  ww=$(echo "$info" | sed -n 's/^ *Width: *//p')
  wh=$(echo "$info" | sed -n 's/^ *Height: *//p')
}

# new_window_after COUNT: waits for a window mapped after the first COUNT map events; sets `title`.
new_window_after() {
  for ((i = 0; i < 300; i++)); do
    title=$(grep -a '^map ' "$work/events" | tail -n +$(($1 + 1)) | grep -v ' Qor :: Ferolux2$' | tail -1 | cut -d' ' -f3-) || true
    [ -n "$title" ] && return 0
    kill -0 "$app" 2>/dev/null || fail "the program ended while waiting for a dialog"
    sleep 0.1
  done
  fail "no dialog appeared"
}

maps() { grep -ac "^map .*${1:-}" "$work/events" || true; }

# Keys go to the window under the pointer, as no window manager moves the focus.
type_into() {
  window_geometry "$1"
  xdotool mousemove $((wx + ww / 2)) $((wy + wh / 2))
  sleep 0.5
  xdotool key --delay 50 ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Return
}

click_save_button() {
  window_geometry "Qor :: Ferolux2"
  # The save button is the second of the image page's 32-high tool row, below the 34-high top bar.
  xdotool mousemove $((wx + 82)) $((wy + 50)) click 1
}

export XDG_CONFIG_HOME=$work/config
/usr/bin/convert -size 120x80 xc:'rgb(0,128,255)' "$work/picture.png"
start_watcher
(cd "$work" && exec "$program" -f picture.png) >"$work/stdout" 2>"$work/stderr" &
app=$!
wait_for '^map 950x600 Qor :: Ferolux2$' 60
sleep 1

before=$(maps)
click_save_button
new_window_after "$before"
type_into "$title" "$work/out.png"

new_window_after "$before"
for ((i = 0; i < 300; i++)); do
  [ "$title" = "JPEG Settings" ] && break
  sleep 0.1
  new_window_after "$before"
done
[ "$title" = "JPEG Settings" ] || fail "the JPEG options did not appear (last window: $title)"
sleep 0.5
# Transient for the main window that opened them, the options stay above it under a window manager.
main_id=$(xwininfo -name "Qor :: Ferolux2" | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
owner_id=$(xprop -name "JPEG Settings" WM_TRANSIENT_FOR | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
[ -n "$owner_id" ] && [ $((owner_id)) -eq $((main_id)) ] ||
  fail "the JPEG options are transient for ${owner_id:-no window}, not for the main window $main_id"
window_geometry "JPEG Settings"
# OK is the first of the two 90-wide buttons at the dialog's bottom right.
xdotool mousemove $((wx + ww - 150)) $((wy + wh - 24)) click 1
for ((i = 0; i < 300; i++)); do [ -s "$work/out.png" ] && break; sleep 0.1; done
[ -s "$work/out.png" ] || fail "nothing was written"
format=$(/usr/bin/identify -format '%m %wx%h' "$work/out.png") || fail "identify cannot read the saved file"
[ "$format" = "JPEG 120x80" ] || fail "the saved file is $format"
sum=$(md5sum <"$work/out.png")

before=$(maps)
jpeg_dialogs=$(maps 'JPEG Settings$')
click_save_button
new_window_after "$before"
file_dialog=$title
type_into "$file_dialog" "$work/out.png"
for ((i = 0; i < 300; i++)); do
  new_window_after "$before"
  [ "$title" != "$file_dialog" ] && break
  sleep 0.1
done
question=$title
[ "$question" != "JPEG Settings" ] || fail "the options came before the replace question"
window_geometry "$question"
xdotool mousemove $((wx + ww / 2)) $((wy + wh / 2))
# Escape answers No in a Yes/No question.
xdotool key Escape
closed=no
for ((i = 0; i < 100; i++)); do
  if [ "$(grep -ac "^unmap $question\$" "$work/events" || true)" -gt 0 ]; then closed=yes; break; fi
  sleep 0.1
done
[ "$closed" = yes ] || fail "the question stayed open"
sleep 1
[ "$(maps 'JPEG Settings$')" = "$jpeg_dialogs" ] || fail "the options were asked after No"
[ "$(md5sum <"$work/out.png")" = "$sum" ] || fail "No changed the file"
kill "$app"
wait "$app" 2>/dev/null || true
app=
no_sanitizer_report
echo "saveas: $format written through the dialogs; No to the replace question kept it"

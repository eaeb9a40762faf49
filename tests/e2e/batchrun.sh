#!/usr/bin/env bash
# A conversion run in the batch window on a virtual display: 20 photographs added with "Add All" and
# converted to PNG; a click on Start and one on Back while the run lasts are dropped, so the run's log is
# the only one (an "OK" line per file, none "replaced"), the log page stays and no output is written twice.
# Then a second run into another folder is stopped by closing the main window: the program ends within 5 s
# with status 0, before every file is written, and without a sanitizer report.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"

files=20
export XDG_CONFIG_HOME=$work/config
mkdir -p "$work/home" "$XDG_CONFIG_HOME/Qor/Ferolux2"
printf '[BatchConverter]\nBatchMode=5\nImageFormat_Save=2\nBatch_Resize_Mode=4\nBatch_Resize_PWidth=50\nBatch_Resize_PHeight=50\n' \
  >"$XDG_CONFIG_HOME/Qor/Ferolux2/Ferolux2.cfg"
/usr/bin/convert -size 1000x750 plasma:red-blue -quality 90 "$work/photo.jpg"
for ((i = 0; i < files; i++)); do cp "$work/photo.jpg" "$work/home/photo$(printf %02d "$i").jpg"; done

start_watcher
start_in_home "$work/home"
main=$(xdotool search --name '^Qor :: Ferolux2$' | head -1)
xdotool mousemove --window "$main" 29 17 click 1
sleep 0.5
# The File panel opens below the 34-high top bar, 263 high; "Batch Rename/Conversion" is the second 36-high
# command from its bottom.
xdotool mousemove --window "$main" 100 $((34 + 263 - 36 - 18)) click 1
wait_for 'map [0-9]*x[0-9]* Qor :: Ferolux2 :: BatchConverter$' 20
sleep 1
batch=$(xdotool search --name '^Qor :: Ferolux2 :: BatchConverter$' | head -1)
info=$(xwininfo -id "$batch")
width=$(echo "$info" | sed -n 's/^ *Width: *//p')
height=$(echo "$info" | sed -n 's/^ *Height: *//p')

click() {
  xdotool mousemove --window "$batch" "$1" "$2" click 1
  sleep 0.3
}
# The rows above the pages: two rows of modes and the output row, each 30 high with 6 between them, 8 from
# the window's edge. Start is 90 wide, its right edge 8 + 90 + 6 left of the window's right edge.
run_row=$((8 + 2 * (30 + 6) + 15))
start_x=$((width - 8 - 90 - 6 - 45))
set_output_folder() {
  click 250 "$run_row"
  xdotool key --window "$batch" ctrl+a
  xdotool type --window "$batch" "$1"
  sleep 0.3
}
# The list buttons stand between the browser and the batch list; "Add All", the second, is centred 607
# pixels from the window's left edge and 163 below its top at the default size.
click 607 163
xdotool mousemove --window "$batch" $((width / 2)) $((height / 2))
sleep 0.3
import -window "$batch" "$work/explorer.png"
set_output_folder "$work/out/"
click "$start_x" "$run_row"

for ((i = 0; i < 300; i++)); do
  [ -n "$(ls "$work/out" 2>/dev/null)" ] && break
  sleep 0.1
done
[ -n "$(ls "$work/out" 2>/dev/null)" ] || fail "Start did not convert a file"
# The log page's Back button lies at its bottom left, centred 57 pixels from the left edge and 29 above the
# bottom. The pointer then rests on the log, so that no button shows it hovering in the screenshots.
click "$start_x" "$run_row"
click 57 $((height - 29))
xdotool mousemove --window "$batch" $((width / 2)) $((height / 2))

for ((i = 0; i < 1200; i++)); do
  [ "$(ls "$work/out" | wc -l)" -eq "$files" ] && break
  sleep 0.1
done
[ "$(ls "$work/out" | wc -l)" -eq "$files" ] || fail "the run wrote $(ls "$work/out" | wc -l) of $files files"
sleep 1
first_written=$(stat -c '%y %n' "$work/out"/*)
# A run started by a held-back click would begin now and write the files again.
sleep 4
[ "$(stat -c '%y %n' "$work/out"/*)" = "$first_written" ] || fail "the files were written again"

# The log, copied from the memo of the log page, which is still shown.
click $((width / 2)) $((height / 2))
xdotool key --window "$batch" ctrl+a ctrl+c
sleep 0.5
log=$(xclip -o -selection clipboard)
[ "$(grep -c -- ' - OK$' <<<"$log")" -eq "$files" ] || fail "the log holds $(grep -c -- ' - OK$' <<<"$log") OK lines: $log"
! grep -q replaced <<<"$log" || fail "the log tells of replaced files: $log"

# Its bottom strip differs from the file page's until Back, now taking clicks, shows the file page again.
# The strip leaves out the folder tree, where folders that others make in /tmp meanwhile show.
strip() {
  local area="$((width - 240))x32+240+$((height - 40))"
  import -window "$batch" "$work/screen.png"
  /usr/bin/convert "$work/screen.png" -crop "$area" +repage "$work/$1"
  /usr/bin/convert "$work/explorer.png" -crop "$area" +repage "$work/explorer-strip.png"
  /usr/bin/compare -metric AE "$work/$1" "$work/explorer-strip.png" null: 2>&1 || true
}
[ "$(strip after.png)" != "0" ] || fail "the file page was shown when the run ended"
click 57 $((height - 29))
xdotool mousemove --window "$batch" $((width / 2)) $((height / 2))
sleep 0.3
[ "$(strip back.png)" = "0" ] || fail "Back did not show the file page after the run"

# A second run, into another folder, stopped by closing the main window.
set_output_folder "$work/again/"
click "$start_x" "$run_row"
for ((i = 0; i < 300; i++)); do
  [ -n "$(ls "$work/again" 2>/dev/null)" ] && break
  sleep 0.1
done
[ -n "$(ls "$work/again" 2>/dev/null)" ] || fail "the second Start did not convert a file"
"$probe" close "Qor :: Ferolux2" || fail "could not send the close request"
expect_clean_exit "the close request" 5
no_sanitizer_report
written=$(ls "$work/again" | wc -l)
[ "$written" -lt "$files" ] || fail "closing the main window did not stop the run"
echo "batchrun: $files files converted once with clicks during the run dropped; closing stopped a run after $written files"

# Shared by the end-to-end scripts that find widgets by name: the program is started with the widget
# dump (WidgetDump.cpp) loaded, which lists on request where each widget and each caption is on the screen.
# Sourced after x11session.bash.
widget_dump=$2/tests/libWidgetDump.so
caption_contrast=$2/tests/CaptionContrast
[ -e "$widget_dump" ] || fail "no widget dump library at $widget_dump"

# start_with_dump [ARGUMENTS...]: starts the program in $work with the dump loaded and waits for its window.
# The sanitizers' runtime then no longer comes first among the libraries, which it would otherwise refuse.
start_with_dump() {
  (cd "$work" && LD_PRELOAD=$widget_dump FEROLUX_WIDGET_DUMP=$work/dump \
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 exec "$program" "$@") \
    >"$work/stdout" 2>"$work/stderr" &
  app=$!
  wait_for_main_window
}

# dump ROOT: writes into $work/dump the widgets below the widget named ROOT as they are now.
dump() {
  rm -f "$work/dump"
  # Moved into place whole, so that the program never reads a request half written.
  echo "$1" >"$work/dump.request.part"
  mv "$work/dump.request.part" "$work/dump.request"
  for ((i = 0; i < 100; i++)); do
    [ -e "$work/dump.request" ] || break
    sleep 0.1
  done
  [ -e "$work/dump" ] || fail "the program wrote no widget dump for $1"
}

# centre NAME: "X Y", the screen position of the middle of the widget NAME in the last dump.
centre() {
  awk -F'\t' -v name="$1" '$1 == "widget" && $2 == name { split($4, r, " "); print r[1] + int(r[3] / 2), r[2] + int(r[4] / 2); exit }' "$work/dump"
}

# caption_centre TEXT: "X Y", the middle of the first caption showing TEXT in the last dump.
caption_centre() {
  awk -F'\t' -v text="$1" '$1 == "caption" && $5 == text { split($4, r, " "); print r[1] + int(r[3] / 2), r[2] + int(r[4] / 2); exit }' "$work/dump"
}

# click_at "X Y": a left click at that screen position, once the pointer has arrived there.
click_at() {
  [ -n "$1" ] || fail "nothing to click"
  # shellcheck disable=SC2086
  xdotool mousemove $1
  sleep 0.3
  xdotool click 1
  sleep 0.7
}

# click_widget NAME: clicks the middle of the widget NAME of the main window, waiting up to 5 s for it to show.
click_widget() {
  local at=
  for ((i = 0; i < 25; i++)); do
    dump AppFrm
    at=$(centre "$1")
    [ -n "$at" ] && break
    sleep 0.2
  done
  [ -n "$at" ] || fail "no visible widget $1"
  click_at "$at"
}

# click_until NAME SHOWN: clicks the widget NAME until the widget SHOWN is visible, at most three times: a
# click that comes early after start-up can go unseen.
click_until() {
  for ((n = 0; n < 3; n++)); do
    click_widget "$1"
    for ((i = 0; i < 15; i++)); do
      dump AppFrm
      [ -z "$(centre "$2")" ] || return 0
      sleep 0.2
    done
  done
  fail "$2 did not show after clicking $1"
}

# screenshot: the whole screen into $work/screen.png, after the last paints.
screenshot() {
  sleep 0.5
  import -window root "$work/screen.png"
}

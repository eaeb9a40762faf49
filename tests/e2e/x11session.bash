# Shared by the end-to-end scripts: a scratch folder, the window watcher, failure reports and waits.
# Sourced with $1 = path of ferolux2 and $2 = build dir; the caller sets `app` to the program's process id.
program=$1
probe=$2/tests/XWindowProbe
work=$(mktemp -d)
watcher=
app=
cleanup() {
  [ -z "$app" ] || kill "$app" 2>/dev/null || true
  [ -z "$watcher" ] || kill "$watcher" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- window events"; cat "$work/events"
  echo "--- program output"; cat "$work/stdout" "$work/stderr" 2>/dev/null || true
  exit 1
}

# wait_for PATTERN SECONDS: until a window event line matches.
wait_for() {
  for ((i = 0; i < $2 * 10; i++)); do
    grep -q -- "$1" "$work/events" && return 0
    [ -z "$app" ] || kill -0 "$app" 2>/dev/null || fail "the program ended before a window event matching '$1'"
    sleep 0.1
  done
  fail "no window event matching '$1' within $2 s"
}

# Starts recording window events into $work/events.
start_watcher() {
  "$probe" watch >"$work/events" &
  watcher=$!
  wait_for '^ready$' 10
}

# expect_clean_exit WHAT [SECONDS]: the program ends within SECONDS (30 unless given) of WHAT, with status 0.
expect_clean_exit() {
  local seconds=${2:-30}
  for ((i = 0; i < seconds * 10; i++)); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app" 2>/dev/null && fail "the program is still running $seconds s after $1"
  local status=0
  wait "$app" || status=$?
  app=
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# install_slow_exiftool: puts first on PATH a stand-in exiftool that creates $work/started and then
# runs 30 s, for close_during_run.
install_slow_exiftool() {
  mkdir -p "$work/bin"
  cat >"$work/bin/exiftool" <<STUB
#!/bin/sh
touch "$work/started"
sleep 30
STUB
  chmod +x "$work/bin/exiftool"
  export PATH=$work/bin:$PATH
}

# close_during_run WHAT: waits up to 10 s for the stand-in tool to create $work/started (else fails with
# "WHAT did not start the tool"); 1 s later a close request to the main window must end the program within
# 5 s, with status 0 and no sanitizer report.
close_during_run() {
  for ((i = 0; i < 100; i++)); do
    [ -e "$work/started" ] && break
    sleep 0.1
  done
  [ -e "$work/started" ] || fail "$1 did not start the tool"
  sleep 1
  "$probe" close "Qor :: Ferolux2" || fail "could not send the close request"
  expect_clean_exit "the close request" 5
  no_sanitizer_report
}

# start_in_home HOME: starts the program with HOME as the user's home folder, which the explorer shows, and
# waits until its main window is up; sets `left` and `top` to the window's position on the screen.
start_in_home() {
  (cd "$work" && HOME=$1 exec "$program") >"$work/stdout" 2>"$work/stderr" &
  app=$!
  wait_for_main_window
}

# wait_for_main_window: waits until the main window is up and painted; sets `left` and `top` to its position
# on the screen.
wait_for_main_window() {
  wait_for '^map 950x600 Qor :: Ferolux2$' 60
  local info
  info=$(xwininfo -name "Qor :: Ferolux2") || fail "xwininfo does not find the main window"
  left=$(echo "$info" | sed -n 's/^ *Absolute upper-left X: *//p')
  top=$(echo "$info" | sed -n 's/^ *Absolute upper-left Y: *//p')
  sleep 1
}

# select_first_entry: clicks the first entry of the explorer's file list, whose report view starts below
# the 34-high top bar, the 56-high tool strip and its column header.
select_first_entry() {
  local window
  window=$(xdotool search --name '^Qor :: Ferolux2$' | head -1)
  xdotool mousemove --window "$window" 600 123 click 1
}

# no_sanitizer_report: the program's error output holds no report of the address or behaviour sanitizers.
no_sanitizer_report() {
  ! grep -qE 'ERROR: [A-Za-z]+Sanitizer|runtime error:' "$work/stderr" || fail "the sanitizers reported an error"
}

# box COLOUR: the bounding box "WxH+X+Y" of the pixels of exactly that colour inside the main window.
box() {
  local others=black
  [ "$1" != 'rgb(0,0,0)' ] || others=white
  import -window root "$work/screen.png"
  /usr/bin/convert "$work/screen.png" -crop "950x600+$left+$top" +repage -fill $others +opaque "$1" -format '%@' info:
}

# show FILE: starts the program on FILE and waits until its window is up and painted.
show() {
  (cd "$work" && exec "$program" -f "$1") >"$work/stdout" 2>"$work/stderr" &
  app=$!
  wait_for_main_window
}

# stop: ends the program and forgets the window events seen so far.
stop() {
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=
  : >"$work/events"
}

# expect_shown FILE COLOUR WIDTH HEIGHT: the file opens with a WIDTH x HEIGHT area of exactly that colour.
expect_shown() {
  show "$1"
  local picture
  picture=$(box "$2")
  [ "${picture%%+*}" = "$3x$4" ] || fail "$1 is shown as $picture in $2, not $3x$4"
  stop
}

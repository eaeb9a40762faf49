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

# expect_clean_exit WHAT: the program ends within 30 s of WHAT, with status 0.
expect_clean_exit() {
  for ((i = 0; i < 300; i++)); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app" 2>/dev/null && fail "the program is still running 30 s after $1"
  local status=0
  wait "$app" || status=$?
  app=
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

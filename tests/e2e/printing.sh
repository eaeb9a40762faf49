#!/usr/bin/env bash
# Printing through a real print service on a virtual display: a private CUPS scheduler with three queues whose
# backend keeps every job's document. Prints from the print page, with printer, paper and orientation
# changed between them: each job goes to the queue chosen on the page at that moment, on its paper and in its
# orientation (read from the kept documents with pdfinfo). The print dialog's printer properties open on the
# page's paper, and a paper chosen there is the one printed. The third queue refuses jobs: the page says so
# and the program goes on.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"
source "$(dirname "$0")/widgets.bash"

if ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null; then
  echo "SKIP: printing needs CUPS (cupsd and lpadmin, packages cups-daemon and cups-client)"
  exit 0
fi

# The scheduler runs from its own folders and listens only on a socket of its own, so the system's print
# service (if any) is neither used nor changed. Its programs folder is the system's, but for the backend.
cups=$work/cups
scheduler=
stop_scheduler() {
  [ -z "$scheduler" ] || kill "$scheduler" 2>/dev/null || true
  [ -z "$scheduler" ] || wait "$scheduler" 2>/dev/null || true
  scheduler=
}
trap 'stop_scheduler; cleanup' EXIT

mkdir -p "$cups"/{spool,cache,state,log,tmp,jobs,options,serverbin/backend}
for part in filter daemon cgi-bin notifier monitor driver; do
  [ ! -e "/usr/lib/cups/$part" ] || ln -s "/usr/lib/cups/$part" "$cups/serverbin/$part"
done
# Private to the scheduler's user (mode 700), so that it runs the backend as that user.
cat >"$cups/serverbin/backend/keep" <<BACKEND
#!/bin/sh
[ \$# -eq 0 ] && { echo 'direct keep "Unknown" "Job keeper"'; exit 0; }
echo "\$5" >"$cups/options/\$PRINTER-\$1.pdf"
if [ \$# -ge 6 ]; then cp "\$6" "$cups/jobs/\$PRINTER-\$1.pdf"; else cat >"$cups/jobs/\$PRINTER-\$1.pdf"; fi
BACKEND
chmod 700 "$cups/serverbin/backend/keep"
cat >"$cups/cups-files.conf" <<CONF
ServerRoot $cups
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/state
TempDir $cups/tmp
ServerBin $cups/serverbin
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
CONF
cat >"$cups/cupsd.conf" <<CONF
Listen $cups/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
export CUPS_SERVER=$cups/cups.sock
chmod 755 "$work"
cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" >"$cups/log/cupsd" 2>&1 &
scheduler=$!
for ((i = 0; i < 100; i++)); do
  timeout 5 lpstat -r 2>/dev/null | grep -q 'is running' && break
  kill -0 "$scheduler" 2>/dev/null || fail "the scheduler ended: $(cat "$cups/log/cupsd" "$cups/log/error_log" 2>&1)"
  sleep 0.1
done
# Three queues on the job keeper, each taking A4, A5 and Letter (a PDF goes to the backend unchanged); the
# last one refuses every job.
for queue in KeepA KeepB Refuse; do
  timeout 20 lpadmin -p "$queue" -E -v keep:/ -P "$(dirname "$0")/../data/printing/keepjobs.ppd" 2>/dev/null ||
    fail "lpadmin could not add $queue: $(tail -5 "$cups/log/error_log" 2>&1)"
done
timeout 20 cupsreject Refuse || fail "the queue Refuse does not refuse"
timeout 20 lpstat -p KeepA -p KeepB -p Refuse >/dev/null || fail "the queues are not there"

export XDG_CONFIG_HOME=$work/config HOME=$work/home
mkdir -p "$work/home"
convert -size 64x48 xc:'rgb(200,60,40)' "$work/home/picture.png"
start_watcher
start_with_dump -f "$work/home/picture.png"
click_until ImageView_sb_Printing PrintingPage

# choose LIST TEXT: opens the drop-down list LIST of the print page and picks the entry starting with TEXT.
choose() {
  click_widget "$1"
  xdotool type --delay 50 "$2"
  xdotool key Return
  sleep 0.7
  dump PrintingPage
}

# choose_in_properties PAPER: opens the print dialog's printer properties and confirms them, with the paper
# whose name starts with PAPER chosen there first unless PAPER is "-".
choose_in_properties() {
  dump PrintDialog1
  click_at "$(centre properties)"
  local at=
  for ((i = 0; i < 50; i++)); do
    dump pageSizeCombo
    at=$(centre pageSizeCombo)
    [ -n "$at" ] && break
    sleep 0.1
  done
  [ -n "$at" ] || fail "the printer properties showed no paper list"
  if [ "$1" != - ]; then
    click_at "$at"
    xdotool type --delay 50 "$1"
    xdotool key Return
    sleep 0.7
  fi
  # Their OK is the default button.
  xdotool key Return
  sleep 1
}

# submit QUEUE PAPER ORIENTATION [PROPERTIES]: chooses them on the print page, prints and confirms the print
# dialog; with PROPERTIES, after choose_in_properties PROPERTIES.
submit() {
  choose cbPrinterLst "$1"
  choose cbPrinterPaperLst "$2"
  # A radio button takes clicks on its mark and caption only.
  dump PrintingPage
  click_at "$(caption_centre "$3")"
  local dialogs
  dialogs=$(grep -ac '^map .* Print$' "$work/events" || true)
  click_widget Print_btnPrint
  for ((i = 0; i < 200; i++)); do
    [ "$(grep -ac '^map .* Print$' "$work/events" || true)" -gt "$dialogs" ] && break
    sleep 0.1
  done
  [ "$(grep -ac '^map .* Print$' "$work/events" || true)" -gt "$dialogs" ] || fail "no print dialog appeared"
  sleep 1
  [ $# -lt 4 ] || choose_in_properties "$4"
  dump PrintDialog1
  local button
  button=$(caption_centre '&Print')
  [ -n "$button" ] || fail "no Print button in the print dialog: $(cat "$work/dump")"
  click_at "$button"
}

# print_as QUEUE PAPER ORIENTATION [PROPERTIES]: submits a job and waits for it; sets `job` to its kept document.
print_as() {
  local before
  before=$(ls "$cups/jobs" | wc -l)
  submit "$@"
  for ((i = 0; i < 300; i++)); do
    [ "$(ls "$cups/jobs" | wc -l)" -gt "$before" ] && break
    sleep 0.1
  done
  job=$(ls -t "$cups/jobs" | head -1)
  [ "$(ls "$cups/jobs" | wc -l)" -gt "$before" ] || fail "no job arrived for $1 $2 $3: $(tail -20 "$cups/log/error_log")"
}

# expect_job QUEUE SHORT LONG ORIENTATION: the job went to QUEUE on a paper of SHORT x LONG points in that
# orientation (the page's size with its rotation turned in).
expect_job() {
  [[ $job == "$1"-* ]] || fail "the job went to ${job%%-*}, not $1"
  local info width height rotation
  info=$(pdfinfo "$cups/jobs/$job") || fail "pdfinfo cannot read $job"
  read -r width height < <(echo "$info" | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\).*/\1 \2/p')
  rotation=$(echo "$info" | sed -n 's/^Page rot: *//p')
  if [ "$((${rotation:-0} % 180))" -ne 0 ]; then read -r width height <<<"$height $width"; fi
  local w=${width%.*} h=${height%.*} orientation=Portrait
  [ "$w" -le "$h" ] || orientation=Landscape
  local short=$((w < h ? w : h)) long=$((w < h ? h : w))
  [ "$orientation" = "$4" ] || fail "$job is printed $orientation (${w}x$h pt), not $4 (options: $(cat "$cups/options/$job"))"
  [ $((short - $2)) -ge -2 ] && [ $((short - $2)) -le 2 ] && [ $((long - $3)) -ge -2 ] && [ $((long - $3)) -le 2 ] ||
    fail "$job is on ${w}x$h pt, not ${2}x$3"
  echo "$job: $1, ${w}x$h pt, $orientation"
}

print_as KeepB A5 Landscape
expect_job KeepB 420 595 Landscape
print_as KeepA A4 Portrait
expect_job KeepA 595 842 Portrait
print_as KeepB A5 Portrait
expect_job KeepB 420 595 Portrait
# The properties open on the page's paper, not the printer's default, and what is chosen there is printed.
print_as KeepA A5 Portrait -
expect_job KeepA 420 595 Portrait
print_as KeepA A5 Portrait US
expect_job KeepA 612 792 Portrait

jobs=$(ls "$cups/jobs" | wc -l)
submit Refuse A4 Portrait
refusal=
for ((i = 0; i < 100; i++)); do
  dump qt_msgbox_label
  refusal=$(awk -F'\t' '$1 == "caption" { print $5 }' "$work/dump" | grep -a 'did not accept the job' || true)
  [ -n "$refusal" ] && break
  sleep 0.2
done
[ -n "$refusal" ] || fail "no message about the job the queue Refuse refused: $(tail -5 "$cups/log/error_log")"
[[ $refusal == *'"Refuse"'* ]] || fail "the message does not name the queue: $refusal"
echo "refused: $refusal"
xdotool key Return
sleep 0.5
[ "$(ls "$cups/jobs" | wc -l)" -eq "$jobs" ] || fail "a job arrived from the queue that refuses jobs"

"$probe" close "Qor :: Ferolux2" || fail "could not send the close request"
expect_clean_exit "the close request"
no_sanitizer_report
echo "printing: every job carries the queue, paper and orientation chosen on the print page or in the printer properties; a refused one is reported"

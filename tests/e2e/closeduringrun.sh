#!/usr/bin/env bash
# Closing the main window while an outside program runs: the explorer starts the metadata tool for the
# picture selected, the tool would run 30 s, and a close request 1 s into its run ends the program within
# 5 s with status 0 and no sanitizer report.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"

export XDG_CONFIG_HOME=$work/config
mkdir -p "$work/home"
/usr/bin/convert -size 60x40 xc:'rgb(0,0,255)' "$work/home/blue.png"
install_slow_exiftool
start_watcher
start_in_home "$work/home"
select_first_entry

close_during_run "selecting the picture"
echo "closeduringrun: the program ended within 5 s of the close request while the tool ran"

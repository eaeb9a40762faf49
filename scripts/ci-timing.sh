#!/usr/bin/env bash
# Times CI as a small submitting machine runs it: a fresh clone of the committed tree, .ci/run on the
# given processors only (default 0,1: two cores) and without ccache, so that every source compiles.
#   ci-timing.sh [cpu-list]      e.g. ci-timing.sh 0-7 for all eight cores of a larger machine
# Prints the wall time, the processor time and the load average before and after: other work on the
# machine slows the run, so a figure is only comparable with one taken under the same load.
set -euo pipefail
cd "$(dirname "$0")/.."

cpus=${1:-0,1}
clone=$(mktemp -d /tmp/ferolux-ci-timing.XXXXXX)
log=$clone.log
git clone --quiet --no-hardlinks . "$clone"
echo "clone of $(git rev-parse --short HEAD) in $clone, processors $cpus, log $log"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
start=$(date +%s)
status=0
CCACHE_DISABLE=1 /usr/bin/time -f 'user %U s, system %S s' -o "$clone.time" \
  taskset -c "$cpus" "$clone/.ci/run" >"$log" 2>&1 || status=$?
end=$(date +%s)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo ".ci/run ended with status $status after $(((end - start) / 60)) min $(((end - start) % 60)) s; $(cat "$clone.time")"
exit "$status"

#!/usr/bin/env bash
# Peak resident memory of the viewer showing one 48-megapixel JPEG, next to the viewer with nothing open.
# Run by hand on the optimised build (scripts/build.sh release): the sanitizer build's shadow memory would
# swamp the figure. bench/viewer-memory.sh [BUILD_DIR] [SECONDS_PER_RUN] [RUNS]
set -euo pipefail
build=$(realpath "${1:-build}")
seconds=${2:-20}
runs=${3:-3}
viewer=$build/app/ferolux2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# 8000 x 6000 pixels: 192,000,000 bytes as RGBA. Only the size matters to memory, so a gradient will do.
picture=$scratch/big.jpg
convert -size 8000x6000 gradient:navy-orange -quality 90 "$picture"

# The viewer stays open until its time is up; `time` reports its peak when it is stopped (so the exit status,
# that of a stopped program, says nothing).
peak_kib() {
  { HOME=$scratch/home QT_QPA_PLATFORM=offscreen timeout -s INT "$seconds" /usr/bin/time -v "$viewer" "$@" \
    2>&1 >/dev/null || true; } | sed -n 's/.*Maximum resident set size (kbytes): //p'
}

mkdir -p "$scratch/home"
for ((run = 1; run <= runs; ++run)); do
  base=$(peak_kib)
  shown=$(peak_kib -f "$picture")
  awk -v b="$base" -v s="$shown" 'BEGIN {
    rgba = 192000000 / 1048576
    printf "base %.0f MiB, with the picture %.0f MiB: %.2f x the RGBA size above base\n",
           b / 1024, s / 1024, (s - b) / 1024 / rgba }'
done

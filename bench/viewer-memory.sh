#!/usr/bin/env bash
# Peak resident memory of the viewer showing one 48-megapixel JPEG, next to the viewer with nothing open, and of
# its main window stepping from that picture to another as large, as a click in the folder strip does.
# Run by hand on the optimised build (scripts/build.sh release): the sanitizer build's shadow memory would
# swamp the figure. The step needs the benchmarks built too (cmake -DFEROLUX_BENCH=ON).
# bench/viewer-memory.sh [BUILD_DIR] [SECONDS_PER_RUN] [RUNS]
set -euo pipefail
build=$(realpath "${1:-build}")
seconds=${2:-20}
runs=${3:-3}
viewer=$build/app/ferolux2
stepper=$build/bench/viewer_step
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# 8000 x 6000 pixels: 192,000,000 bytes as RGBA. Only the size matters to memory, so a gradient will do.
picture=$scratch/big.jpg
convert -size 8000x6000 gradient:navy-orange -quality 90 "$picture"
second=$scratch/big2.jpg
convert -size 8000x6000 gradient:orange-navy -quality 90 "$second"

# The viewer stays open until its time is up; `time` reports its peak when it is stopped (so the exit status,
# that of a stopped program, says nothing).
peak_kib() {
  { HOME=$scratch/home QT_QPA_PLATFORM=offscreen timeout -s INT "$seconds" /usr/bin/time -v "$viewer" "$@" \
    2>&1 >/dev/null || true; } | sed -n 's/.*Maximum resident set size (kbytes): //p'
}

# The window shows the files in turn and ends; run in the program's folder, whose format table it reads.
step_peak_kib() {
  (cd "$build/app" && HOME=$scratch/home QT_QPA_PLATFORM=offscreen /usr/bin/time -v "$stepper" "$@" 2>&1 >/dev/null) |
    sed -n 's/.*Maximum resident set size (kbytes): //p'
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

[ -x "$stepper" ] || { echo "no $stepper: the step is measured with the benchmarks built"; exit 0; }
# The view lets go of the picture it shows before it decodes the next, so the step should need about one
# picture, not two, over the first one shown.
for ((run = 1; run <= runs; ++run)); do
  one=$(step_peak_kib "$picture")
  step=$(step_peak_kib "$picture" "$second")
  awk -v o="$one" -v s="$step" 'BEGIN {
    rgba = 192000000 / 1048576
    printf "one picture shown %.0f MiB, stepping to the next %.0f MiB: the step %.2f x the RGBA size above one\n",
           o / 1024, s / 1024, (s - o) / 1024 / rgba }'
done

#!/usr/bin/env bash
# Whole-process decoding times of `decodeimg` next to the reference tools (djpeg, pngtopam, giftopnm,
# tifftopnm) and ImageMagick, on the same 3840 x 2160 photo-like pictures, each writing its pixels to
# /dev/null. Run by hand on the optimised build (scripts/build.sh release).
# bench/decode-process.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "${1:-build}")
runs=${2:-7}
decodeimg=$build/tools/decodeimg
source "$here/process-times.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Plasma has a photo's smooth areas and noise, so the coders meet realistic data.
convert -size 3840x2160 -seed 7 plasma: -depth 8 "$scratch/photo.ppm"
convert "$scratch/photo.ppm" -alpha set -channel A -fx 'i/w' +channel -define png:color-type=6 "$scratch/photo.png"
convert "$scratch/photo.ppm" -colors 256 "$scratch/photo.gif"
convert "$scratch/photo.ppm" -compress lzw -define tiff:predictor=2 "$scratch/photo.tif"
convert "$scratch/photo.ppm" -quality 90 "$scratch/photo.jpg"
convert -size 1x1 xc:white "$scratch/dot.png"

times=$(median_times "$decodeimg" "$scratch/dot.png")
read -r base_cpu base_wall <<<"$times"
printf 'decodeimg of a 1 x 1 PNG (start-up: libraries, Qt, the format tables): %.3f s CPU, %.3f s wall\n' \
  "$base_cpu" "$base_wall"
printf '%-6s %-26s %9s %9s %14s\n' format peer "ours CPU" "peer CPU" "ours / peer"

compare() {
  local format=$1 picture=$2 peer_name=$3
  shift 3
  times=$(median_times "$decodeimg" "$picture")
  read -r ours_cpu ours_wall <<<"$times"
  times=$(median_times "$@")
  read -r peer_cpu peer_wall <<<"$times"
  awk -v f="$format" -v p="$peer_name" -v o="$ours_cpu" -v q="$peer_cpu" -v b="$base_cpu" 'BEGIN {
    printf "%-6s %-26s %9.3f %9.3f %6.2f (%.2f without our start-up)\n", f, p, o, q, o / q, (o - b) / q }'
}

for format in png gif tif jpg; do
  picture=$scratch/photo.$format
  case $format in
    png) compare png "$picture" "pngtopam -alphapam" pngtopam -alphapam "$picture" ;;
    gif) compare gif "$picture" giftopnm giftopnm "$picture" ;;
    tif) compare tiff "$picture" tifftopnm tifftopnm "$picture" ;;
    jpg) compare jpeg "$picture" djpeg djpeg "$picture" ;;
  esac
  compare "$format" "$picture" "ImageMagick (pam)" convert "$picture" pam:-
done

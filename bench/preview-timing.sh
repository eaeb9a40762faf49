#!/usr/bin/env bash
# How long the explorer's preview of a large JPEG takes to decode: the reduced decode the preview makes
# (`decodeimg --preview`, libjpeg's smallest scale that covers the box) next to the whole decode the preview
# made before, and next to djpeg at the same scale (the entropy decoding, which no scale skips, is the floor).
# Whole processes, so the program's start-up (a 1 x 1 picture) is measured and taken off; bench/benchmarks'
# jpeg_preview cases compare the same reduced decode with libjpeg's inside one process.
# Run by hand on the optimised build (scripts/build.sh release).
# bench/preview-timing.sh [BUILD_DIR] [RUNS] [BOX]
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "${1:-build}")
runs=${2:-7}
box=${3:-400x300}
decodeimg=$build/tools/decodeimg
source "$here/process-times.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Noise over a gradient keeps the entropy coder as busy as a camera's picture does: 2.3 bits per pixel, the
# low end of a photo's 2 to 4 at quality 90 (ImageMagick keeps full-size colour at that quality). The smooth
# picture, with colour at half size as cameras store it, shows a lighter file (1.3 bits per pixel): the
# entropy decoding, and so the preview, takes time in proportion to the compressed bits.
convert -size 8000x6000 gradient:navy-orange -attenuate 0.3 +noise Gaussian -quality 90 "$scratch/48mp.jpg"
convert -size 4000x3000 gradient:navy-orange -attenuate 0.3 +noise Gaussian -quality 90 "$scratch/12mp.jpg"
convert -size 8000x6000 -seed 7 plasma: -quality 90 -sampling-factor 2x2 "$scratch/48mp-smooth.jpg"
convert -size 1x1 xc:white "$scratch/dot.jpg"

times=$(median_times "$decodeimg" --preview "$box" "$scratch/dot.jpg")
read -r base_cpu base_wall <<<"$times"
printf 'start-up (1 x 1 JPEG): %.3f s CPU, %.3f s wall; preview box %s; medians of %d runs\n' \
  "$base_cpu" "$base_wall" "$box" "$runs"
for picture in 48mp 12mp 48mp-smooth; do
  times=$(median_times "$decodeimg" "$scratch/$picture.jpg")
  read -r whole_cpu whole_wall <<<"$times"
  times=$(median_times "$decodeimg" --preview "$box" "$scratch/$picture.jpg")
  read -r reduced_cpu reduced_wall <<<"$times"
  "$decodeimg" --preview "$box" "$scratch/$picture.jpg" "$scratch/preview.pam"
  reduced_width=$(sed -n 's/^WIDTH //p;/^ENDHDR/q' "$scratch/preview.pam")
  read -r whole_width whole_height sampling <<<"$(identify -format '%w %h %[jpeg:sampling-factor]' "$scratch/$picture.jpg")"
  bits_per_pixel=$(awk -v s="$(stat -c %s "$scratch/$picture.jpg")" -v p=$((whole_width * whole_height)) 'BEGIN { printf "%.2f", s * 8 / p }')
  scale=1/$((whole_width / reduced_width))
  times=$(median_times djpeg -scale "$scale" "$scratch/$picture.jpg")
  read -r djpeg_cpu djpeg_wall <<<"$times"
  awk -v p="$picture" -v w="$whole_cpu" -v r="$reduced_cpu" -v b="$base_cpu" -v s="$scale" -v d="$djpeg_cpu" \
      -v bpp="$bits_per_pixel" -v f="$sampling" 'BEGIN {
    printf "%s (%s bits per pixel, sampling %s): whole decode %4.0f ms CPU, preview decode %4.0f ms CPU", p, bpp, f,
           (w - b) * 1000, (r - b) * 1000
    printf " (start-up taken off); djpeg -scale %s %4.0f ms\n", s, d * 1000 }'
done

#!/usr/bin/env bash
# Installs everything needed to build, run and test the viewer on Debian 12.
# One list serves scripts/run.sh and scripts/test.sh.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  # the compositor that the layer tests and benchmarks compare with
  libpixman-1-dev
  qt6-base-dev libgl-dev
  zlib1g-dev libdeflate-dev libjpeg62-turbo-dev libpng-dev libtiff-dev libpugixml-dev libzip-dev libqrencode-dev
  libspng-dev libgif-dev libx11-dev libmpv-dev libfribidi-dev libicu-dev
  # the SVG library and the drawing library the benchmarks compare with
  librsvg2-dev libcairo2-dev
  # libraries loaded at run time
  libraw20 libfreeimage3 libwebp7 libavif15 libmediainfo0v5 libmpv2
  # outside programs the viewer starts
  libimage-exiftool-perl mpv xdg-utils
  # running under a display server in tests
  xvfb xauth x11-utils xdotool xclip fonts-dejavu-core fonts-dejavu-extra locales
  # monitors of a virtual display
  x11-xserver-utils
  # reference renderers of the drawing tests
  librsvg2-bin libxml2-utils libharfbuzz-bin
  # real drawings by others that the SVG comparison draws: the theme's scalable icons
  adwaita-icon-theme
  # reading back the QR codes the QR window makes
  zbar-tools
  # reading back the pages the printing tests write as PDF
  poppler-utils
  # the print service the printing check starts on its own, and its queue commands
  cups-daemon cups-client
  # reference decoders used by the tests
  imagemagick netpbm libtiff-tools webp libavif-bin gifsicle icoutils apngdis libjpeg-turbo-progs
  libpng-tools libraw-bin ffmpeg pngcheck libstb-dev pfstools libsquish-dev libnvtt-bin
  # listing the archives the OpenRaster writer makes
  unzip
  # the hostile-inputs check and its file generators
  python3
  # peak memory of a run, measured by hand on the optimised build
  time
  # compresses the chunks of the Paint.NET documents the tests put together
  gzip
  # a camera card's FAT file system, made and mounted through FUSE by the tests of names that fold case
  fusefat dosfstools
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Tests check that numbers, dates and names read alike in the user's locale: German and French
# write "1,5", Turkish lower-cases "I" to a dotless i (in UTF-8 and in ISO-8859-9), Catalan and
# Persian write a time without a marker for its half of the day.
LOCALES=("de_DE.UTF-8 UTF-8" "fr_FR.UTF-8 UTF-8" "tr_TR.UTF-8 UTF-8" "tr_TR ISO-8859-9" "ca_ES.UTF-8 UTF-8"
  "fa_IR UTF-8")
available=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '-')
wanted=()
for entry in "${LOCALES[@]}"; do
  name=$(echo "${entry%% *}" | tr 'A-Z' 'a-z' | tr -d '-')
  grep -qx "$name" <<<"$available" || wanted+=("$entry")
done
if ((${#wanted[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  for entry in "${wanted[@]}"; do
    $SUDO sed -i "s/^# *$entry\$/$entry/" /etc/locale.gen
    grep -qx "$entry" /etc/locale.gen || echo "$entry" | $SUDO tee -a /etc/locale.gen >/dev/null
  done
  $SUDO locale-gen >/dev/null
fi

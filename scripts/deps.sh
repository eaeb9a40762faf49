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

# Tests check that metadata texts do not depend on the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

#!/usr/bin/env bash
# Makes headless Chromium's screenshots of the drawings in this folder, under the pinned fonts of the
# tests and with hinting off. Run by hand on a Debian 12 machine with the package chromium installed;
# see README.md.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed "s#@FEROLUX_FONT_CACHE@#$work/font-cache#" "$here/../../../support/fonts.conf.in" >"$work/fonts.conf"
for drawing in "$here"/*.svg; do
  size=$(sed -n "s/.*<svg [^>]*width='\([0-9]*\)' height='\([0-9]*\)'.*/\1,\2/p" "$drawing" | head -1)
  # Without a session bus Chromium waits minutes for one; it needs none for a screenshot.
  FONTCONFIG_FILE="$work/fonts.conf" DBUS_SESSION_BUS_ADDRESS=disabled: \
    chromium --headless --no-sandbox --disable-gpu --force-device-scale-factor=1 --hide-scrollbars \
    --font-render-hinting=none --window-size="$size" --screenshot="${drawing%.svg}.png" \
    "file://$drawing" 2>/dev/null
done

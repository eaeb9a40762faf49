#!/usr/bin/env bash
# Layered paint-program documents on the viewer's road: each committed sample decodes by content to the
# same picture under any name, and the viewer shows it.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"
decodeimg=$2/tools/decodeimg
data=$(cd "$(dirname "$0")/../data" && pwd)

# same_decode FILE: decodeimg gives one picture for the file and for a copy with an unknown extension.
same_decode() {
  cp "$data/$1" "$work/picture.bin"
  "$decodeimg" "$data/$1" "$work/named.pam" >/dev/null || fail "decodeimg cannot read $1"
  "$decodeimg" "$work/picture.bin" "$work/unnamed.pam" >/dev/null || fail "decodeimg cannot read $1 as .bin"
  cmp -s "$work/named.pam" "$work/unnamed.pam" || fail "$1 decodes differently under another name"
}

# shown_copy SAMPLE NAME COLOUR: the sample copied as NAME opens as a 120x80 picture of that colour.
shown_copy() {
  cp "$data/$1" "$work/$2"
  expect_shown "$2" "$3" 120 80
}

export XDG_CONFIG_HOME=$work/config
start_watcher

for sample in lzp/blue-rle.lzp lzp/red-chunks.lzp lzp/older-variant.lzp lzp/palette.lzp oxo/doc.oxo \
              pdn/poster.pdn pdn/small-chunked.pdn ora/doc.ora ora/merged.ora; do
  same_decode "$sample"
done

shown_copy lzp/blue-rle.lzp picture.lzp 'rgb(0,0,255)'
shown_copy oxo/doc.oxo doc.oxo 'rgb(0,255,0)'
shown_copy pdn/poster.pdn doc.pdn 'rgb(255,0,0)'
# The red layer above the green one is hidden: a shown red would cut into the green box.
shown_copy ora/doc.ora doc.ora 'rgb(0,255,0)'
echo "layered: samples decode alike under any name; picture.lzp shows its blue, doc.oxo and doc.ora their green, doc.pdn its red"

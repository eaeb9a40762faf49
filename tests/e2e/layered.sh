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

export XDG_CONFIG_HOME=$work/config
start_watcher

for sample in lzp/blue-rle.lzp lzp/red-chunks.lzp lzp/older-variant.lzp lzp/palette.lzp oxo/doc.oxo \
              pdn/poster.pdn pdn/small-chunked.pdn ora/doc.ora ora/merged.ora; do
  same_decode "$sample"
done

cp "$data/lzp/blue-rle.lzp" "$work/picture.lzp"
show picture.lzp
picture=$(box 'rgb(0,0,255)')
[ "${picture%%+*}" = "120x80" ] || fail "the LazPaint picture is shown as '$picture', not 120x80 of blue"
stop

cp "$data/oxo/doc.oxo" "$work/doc.oxo"
show doc.oxo
picture=$(box 'rgb(0,255,0)')
[ "${picture%%+*}" = "120x80" ] || fail "the PhoXo document is shown as '$picture', not 120x80 of green"
stop

cp "$data/pdn/poster.pdn" "$work/doc.pdn"
show doc.pdn
picture=$(box 'rgb(255,0,0)')
[ "${picture%%+*}" = "120x80" ] || fail "the Paint.NET document is shown as '$picture', not 120x80 of red"
stop

# The red layer above the green one is hidden: a shown red would cut into the green box.
cp "$data/ora/doc.ora" "$work/doc.ora"
show doc.ora
picture=$(box 'rgb(0,255,0)')
[ "${picture%%+*}" = "120x80" ] || fail "the OpenRaster document is shown as '$picture', not 120x80 of green"
stop
echo "layered: samples decode alike under any name; picture.lzp shows its blue, doc.oxo and doc.ora their green, doc.pdn its red"

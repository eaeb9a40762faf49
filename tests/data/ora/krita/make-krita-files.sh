#!/usr/bin/env bash
# Run by hand on a machine with Krita (Debian package krita) and Xvfb; CI only reads the results.
# Builds layers.ora (ImageMagick layers, Python's zipfile, "mimetype" first and stored), then has
# Krita export it as a PNG (layers-krita.png) and save it as its own OpenRaster document
# (krita-saved.ora). Run from this folder.
set -euo pipefail
here=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 60x80 gradient:'rgb(250,200,40)-rgb(20,60,200)' -rotate 90 "PNG24:$work/base.png"
convert -size 40x30 gradient:'rgb(230,120,30)-rgb(40,200,190)' "PNG24:$work/warm.png"
convert -size 30x40 gradient:'rgb(60,90,220)-rgb(240,240,120)' -rotate 90 "PNG24:$work/cool.png"
convert -size 24x24 xc:'rgb(200,30,160)' "PNG24:$work/magenta.png"
convert -size 50x20 xc:'rgb(20,220,60)' "PNG24:$work/green.png"

python3 - "$work" <<'PY'
import sys, zipfile
work = sys.argv[1]
layers = [  # top first
    '<stack visibility="hidden" name="Hidden group">'
    '<layer name="Hidden in group" src="data/magenta.png" x="0" y="0"/></stack>',
    '<layer name="Hidden" src="data/green.png" x="5" y="40" visibility="hidden"/>',
    '<layer name="Half" src="data/magenta.png" x="60" y="-8" opacity="0.5"/>',
    '<layer name="Difference" src="data/cool.png" x="45" y="25" composite-op="svg:difference"/>',
    '<layer name="Lighten" src="data/green.png" x="-10" y="48" composite-op="svg:lighten"/>',
    '<layer name="Darken" src="data/magenta.png" x="30" y="2" composite-op="svg:darken"/>',
    '<layer name="Screen" src="data/cool.png" x="2" y="25" composite-op="svg:screen"/>',
    '<layer name="Multiply" src="data/warm.png" x="-6" y="-4" composite-op="svg:multiply"/>',
    # Krita composes a group on its own before placing it: a visible group holds normal layers only.
    '<stack name="Group"><layer name="Normal" src="data/green.png" x="20" y="12" composite-op="svg:src-over"/>'
    '<layer name="Corner" src="data/magenta.png" x="66" y="46"/></stack>',
    '<layer name="Base" src="data/base.png"/>',
]
with zipfile.ZipFile("layers.ora", "w") as z:
    z.writestr(zipfile.ZipInfo("mimetype"), "image/openraster", compress_type=zipfile.ZIP_STORED)
    z.writestr(zipfile.ZipInfo("stack.xml"),
               '<?xml version="1.0" encoding="UTF-8"?>\n<image w="80" h="60"><stack>' + "".join(layers) +
               "</stack></image>\n", compress_type=zipfile.ZIP_DEFLATED)
    for name in ["base", "warm", "cool", "magenta", "green"]:
        z.writestr(zipfile.ZipInfo(f"data/{name}.png"), open(f"{work}/{name}.png", "rb").read(),
                   compress_type=zipfile.ZIP_DEFLATED)
PY

krita_export() {
  HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
    xvfb-run -a krita --nosplash --export --export-filename "$2" "$1"
}
mkdir -p "$work/home"
krita_export "$here/layers.ora" "$here/layers-krita.png"
krita_export "$here/layers.ora" "$here/krita-saved.ora"
echo "made layers.ora, layers-krita.png and krita-saved.ora"

#!/usr/bin/env bash
# Builds the committed OpenRaster samples with ImageMagick and Python's zipfile ("mimetype" first and
# stored, as the format asks): doc.ora holds a green 120 x 80 layer under a hidden red one and no
# merged picture, so readers compose it; merged.ora holds its merged picture and a stack that names
# layers it does not contain. Run from this folder.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 120x80 xc:'rgb(0,255,0)' "PNG32:$work/green.png"
convert -size 30x20 xc:'rgb(255,0,0)' "PNG32:$work/red.png"
convert -size 6x4 xc:'rgba(0,0,255,0.5)' "PNG32:$work/merged.png"
python3 - "$work" <<'PY'
import sys, zipfile
work = sys.argv[1]
def archive(name, members):
    with zipfile.ZipFile(name, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "image/openraster", compress_type=zipfile.ZIP_STORED)
        for member, data in members:
            z.writestr(zipfile.ZipInfo(member), data, compress_type=zipfile.ZIP_DEFLATED)
read = lambda n: open(f"{work}/{n}", "rb").read()
archive("doc.ora", [
    ("stack.xml", '<?xml version="1.0" encoding="UTF-8"?>\n<image w="120" h="80"><stack>'
                  '<layer name="Red" src="data/red.png" x="10" y="10" visibility="hidden"/>'
                  '<layer name="Green" src="data/green.png" composite-op="svg:src-over" opacity="1.000"/>'
                  '</stack></image>\n'),
    ("data/green.png", read("green.png")),
    ("data/red.png", read("red.png")),
])
archive("merged.ora", [
    ("stack.xml", '<image w="6" h="4"><stack><layer src="data/gone.png"/><layer src="data/lost.png"/></stack></image>'),
    ("mergedimage.png", read("merged.png")),
])
PY

#!/usr/bin/env bash
# The imaging kit's formats in the image view on a virtual display: portable maps made by netpbm and a Radiance
# picture open at their own size in their colours, content decides the format whatever the extension says (a PNG
# or a GIF named .pnm opens through the kit's class for it), and decodeimg gives the same pixels.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"
decodeimg=$2/tools/decodeimg

# expect_decoded FILE COLOUR: decodeimg gives the file's first pixel in that colour.
expect_decoded() {
  "$decodeimg" "$work/$1" "$work/decoded.pam" || fail "decodeimg cannot read $1"
  local pixel
  pixel=$(/usr/bin/convert "$work/decoded.pam[1x1+0+0]" -depth 8 -format '%[fx:round(255*r)],%[fx:round(255*g)],%[fx:round(255*b)]' info:)
  [ "$pixel" = "$2" ] || fail "decodeimg gives $pixel for $1, not $2"
}

export XDG_CONFIG_HOME=$work/config
cd "$work"
ppmmake rgb:11/c8/63 90 70 >colour.ppm
ppmmake rgb:c8/30/a0 80 60 | pnmtoplainpnm >plain.pnm
pgmmake 0.7 70 50 >grey.pgm
pbmmake -black 60 40 >black.pbm
pamtopam <colour.ppm >colour.pam
ppmmake rgb:ff/80/00 50 30 | pamtopfm >colour.pfm
cp grey.pgm grey-named.ppm
cp colour.ppm colour-named.pfm
/usr/bin/convert -size 40x30 xc:'rgb(30,60,90)' PNG:png-named.pnm
/usr/bin/convert -size 45x35 xc:'rgb(200,100,50)' GIF:gif-named.pnm
# Radiance pixels of red 4.0, green 0.5 and blue 0: red above 1 is shown at full strength.
{ printf '#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 30 +X 50\n'; printf '\x80\x10\x00\x83%.0s' $(seq 1500); } >bright.hdr
grey=$(tail -c 1 grey.pgm | od -An -tu1 | tr -d ' ')
cd - >/dev/null
[ ! -e "$work/flformats.ini" ] || fail "the scratch folder has a format table"
start_watcher

expect_shown colour.ppm 'rgb(17,200,99)' 90 70
expect_shown plain.pnm 'rgb(200,48,160)' 80 60
expect_shown grey.pgm "rgb($grey,$grey,$grey)" 70 50
expect_shown black.pbm 'rgb(0,0,0)' 60 40
expect_shown colour.pam 'rgb(17,200,99)' 90 70
expect_shown colour.pfm 'rgb(255,128,0)' 50 30
expect_shown grey-named.ppm "rgb($grey,$grey,$grey)" 70 50
expect_shown colour-named.pfm 'rgb(17,200,99)' 90 70
expect_shown png-named.pnm 'rgb(30,60,90)' 40 30
expect_shown gif-named.pnm 'rgb(200,100,50)' 45 35
expect_shown bright.hdr 'rgb(255,128,0)' 50 30

expect_decoded colour.ppm 17,200,99
expect_decoded plain.pnm 200,48,160
expect_decoded grey.pgm "$grey,$grey,$grey"
expect_decoded colour.pfm 255,128,0
expect_decoded grey-named.ppm "$grey,$grey,$grey"
expect_decoded bright.hdr 255,128,0
echo "imagingkit: portable maps and Radiance shown at their size in their colours; content decides (a PNG and a GIF named .pnm too); decodeimg agrees"

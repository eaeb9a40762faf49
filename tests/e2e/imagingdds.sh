#!/usr/bin/env bash
# DirectDraw surfaces in the image view on a virtual display: a DXT1 texture with mip-map levels and a DXT5
# texture with alpha open at the main surface's size in its colours, and decodeimg gives ImageMagick's pixels.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"
decodeimg=$2/tools/decodeimg

export XDG_CONFIG_HOME=$work/config
cd "$work"
# Pure red and blue are exact in RGB565. The right half of the DXT5 texture is half transparent, so only its
# left half shows pure blue.
/usr/bin/convert -size 64x32 xc:'rgb(255,0,0)' -define dds:compression=dxt1 -define dds:mipmaps=3 red.dds
/usr/bin/convert -size 16x28 xc:'rgba(0,0,255,1)' -size 16x28 xc:'rgba(0,0,255,0.5)' +append \
  -define dds:compression=dxt5 alpha.dds
cd - >/dev/null
start_watcher

expect_shown red.dds 'rgb(255,0,0)' 64 32
expect_shown alpha.dds 'rgb(0,0,255)' 16 28

"$decodeimg" "$work/alpha.dds" "$work/decoded.pam" || fail "decodeimg cannot read alpha.dds"
corners='%[pixel:p{0,0}] %[pixel:p{31,27}]'
pixels=$(/usr/bin/convert "$work/decoded.pam" -depth 8 -format "$corners" info:)
expected=$(/usr/bin/convert "$work/alpha.dds[0]" -depth 8 -format "$corners" info:)
[ "$pixels" = "$expected" ] || fail "decodeimg gives $pixels for alpha.dds, ImageMagick $expected"
echo "imagingdds: DXT1 and DXT5 textures shown at their size in their colours; decodeimg keeps the alpha"

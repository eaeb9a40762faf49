#!/usr/bin/env bash
# Makes the browser's pictures of the canvas case table (cases.txt) with headless Chromium.
# Run by hand on a Debian 12 machine with the package chromium installed; see README.md.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chromium_flags=(--headless --no-sandbox --disable-gpu --force-device-scale-factor=1 --hide-scrollbars)

python3 "$here/../../support/canvas_page.py" "$here/cases.txt" "$work/page.html"
chromium "${chromium_flags[@]}" --dump-dom "file://$work/page.html" >"$work/dom.html" 2>/dev/null
python3 - "$work/dom.html" "$here" <<'PY'
import base64, re, sys
dom, out = sys.argv[1], sys.argv[2]
text = open(dom, encoding="utf-8").read()
found = re.findall(r'<pre id="case-([^"]+)">([^<]*)</pre>', text)
if not found:
    sys.exit("the page wrote no pictures")
for name, value in found:
    prefix = "data:image/png;base64,"
    if not value.startswith(prefix):
        sys.exit(f"{name}: {value}")
    with open(f"{out}/{name}.png", "wb") as f:
        f.write(base64.b64decode(value[len(prefix):]))
print(f"{len(found)} pictures written")
PY

# Linear-light interpolation, which the canvas lacks: CSS draws it.
cat >"$work/linear-rgb.html" <<'HTML'
<!DOCTYPE html><html><body style="margin:0">
<div style="width:256px;height:16px;background:linear-gradient(to right in srgb-linear, black, white)"></div>
</body></html>
HTML
chromium "${chromium_flags[@]}" --window-size=256,16 --screenshot="$here/linear_rgb_css.png" \
  "file://$work/linear-rgb.html" 2>/dev/null

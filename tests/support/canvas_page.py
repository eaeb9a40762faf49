#!/usr/bin/env python3
"""Writes the HTML page that draws the canvas case table with a browser's canvas.

Usage: canvas_page.py CASES.txt PAGE.html

Each case is drawn on its own canvas; the page then writes every canvas's PNG data URL into a
<pre id="case-NAME"> element, so that `chromium --headless --dump-dom` hands back the pictures
with their alpha. Where our canvas departs from HTML on purpose, the page builds the same
drawing from HTML's own calls:
- arc, ellipse and the rounded rectangle start their own clockwise sub-path;
- a gradient keeps the transform current at its creation: a fill with it runs under that
  transform (the path itself is already fixed in device space);
- dash lengths are multiples of the line width, and a list with a negative entry strokes solid;
- a radial gradient made with "flip" has offset 0 on its second circle.
"""
import json
import sys

SCRIPT = r"""
const KAPPA = 0.5522847498;
function draw(ctx, ops) {
  let gradient = null, images = {}, dash = [], stack = [];
  const styles = {fillStyle: null, strokeStyle: null};
  function sameMatrix(a, b) {
    return a.a === b.a && a.b === b.b && a.c === b.c && a.d === b.d && a.e === b.e && a.f === b.f;
  }
  function paint(kind, call) {
    const g = styles[kind];
    if (g && g.matrix && !sameMatrix(g.matrix, ctx.getTransform())) {
      ctx.save();
      ctx.setTransform(g.matrix);
      call();
      ctx.restore();
    } else {
      call();
    }
  }
  for (const op of ops) {
    const name = op[0], n = op.slice(1).map(Number);
    switch (name) {
      case 'fillStyle': case 'strokeStyle':
        if (op[1] === 'gradient') { ctx[name] = gradient.canvasGradient; styles[name] = gradient; }
        else { ctx[name] = `rgba(${n[0]},${n[1]},${n[2]},${n[3] / 255})`; styles[name] = null; }
        break;
      case 'fillRule': ctx.fillRuleName = op[1]; break;
      case 'lineWidth': ctx.lineWidth = n[0]; break;
      case 'lineCap': ctx.lineCap = op[1]; break;
      case 'lineJoin': ctx.lineJoin = op[1]; break;
      case 'miterLimit': ctx.miterLimit = n[0]; break;
      case 'lineDash': dash = n.some(v => !(v >= 0) || !isFinite(v)) ? [] : n; break;
      case 'save': ctx.save(); stack.push({dash, fill: styles.fillStyle, stroke: styles.strokeStyle, rule: ctx.fillRuleName}); break;
      case 'restore': ctx.restore(); if (stack.length) { const s = stack.pop(); dash = s.dash; styles.fillStyle = s.fill; styles.strokeStyle = s.stroke; ctx.fillRuleName = s.rule; } break;
      case 'translate': ctx.translate(n[0], n[1]); break;
      case 'scale': ctx.scale(n[0], n[1]); break;
      case 'rotate': ctx.rotate(n[0]); break;
      case 'beginPath': ctx.beginPath(); break;
      case 'moveTo': ctx.moveTo(n[0], n[1]); break;
      case 'lineTo': ctx.lineTo(n[0], n[1]); break;
      case 'bezierCurveTo': ctx.bezierCurveTo(...n); break;
      case 'closePath': ctx.closePath(); break;
      case 'arc':
        ctx.moveTo(n[0] + n[2], n[1]); ctx.arc(n[0], n[1], n[2], 0, 2 * Math.PI, false); ctx.closePath(); break;
      case 'ellipse':
        ctx.moveTo(n[0] + n[2], n[1]); ctx.ellipse(n[0], n[1], n[2], n[3], 0, 0, 2 * Math.PI, false); ctx.closePath(); break;
      case 'roundRect': {
        let [x, y, w, h, rx, ry] = n;
        if (w <= 0 || h <= 0) break;
        rx = Math.max(rx, 0); ry = Math.max(ry, 0);
        if (rx === 0 && ry === 0) {
          ctx.moveTo(x, y); ctx.lineTo(x + w, y); ctx.lineTo(x + w, y + h); ctx.lineTo(x, y + h); ctx.closePath(); break;
        }
        rx = Math.min(rx, w / 2); ry = Math.min(ry, h / 2);
        const kx = rx * KAPPA, ky = ry * KAPPA, r = x + w, b = y + h;
        ctx.moveTo(x + rx, y); ctx.lineTo(r - rx, y);
        ctx.bezierCurveTo(r - rx + kx, y, r, y + ry - ky, r, y + ry); ctx.lineTo(r, b - ry);
        ctx.bezierCurveTo(r, b - ry + ky, r - rx + kx, b, r - rx, b); ctx.lineTo(x + rx, b);
        ctx.bezierCurveTo(x + rx - kx, b, x, b - ry + ky, x, b - ry); ctx.lineTo(x, y + ry);
        ctx.bezierCurveTo(x, y + ry - ky, x + rx - kx, y, x + rx, y); ctx.closePath();
        break;
      }
      case 'fill': paint('fillStyle', () => ctx.fill(ctx.fillRuleName === 'evenodd' ? 'evenodd' : 'nonzero')); break;
      case 'stroke':
        ctx.setLineDash(dash.map(v => v * ctx.lineWidth));
        paint('strokeStyle', () => ctx.stroke());
        break;
      case 'clip': ctx.clip('nonzero'); break;
      case 'linearGradient':
        gradient = {canvasGradient: ctx.createLinearGradient(n[0], n[1], n[2], n[3]), matrix: ctx.getTransform()};
        break;
      case 'radialGradient': {
        let [x0, y0, r0, x1, y1, r1] = n;
        if (op[7] === 'flip') [x0, y0, r0, x1, y1, r1] = [x1, y1, r1, x0, y0, r0];
        gradient = {canvasGradient: ctx.createRadialGradient(x0, y0, r0, x1, y1, r1), matrix: ctx.getTransform()};
        break;
      }
      case 'addColorStop':
        gradient.canvasGradient.addColorStop(n[0], `rgba(${n[1]},${n[2]},${n[3]},${n[4] / 255})`); break;
      case 'repetition':
        if (op[1] !== 'pad') throw new Error('HTML gradients only pad: ' + op[1]);
        break;
      case 'image': {
        const w = n[1], h = n[2], c = document.createElement('canvas');
        c.width = w; c.height = h;
        const data = c.getContext('2d').createImageData(w, h);
        for (let i = 0; i < w * h; ++i) {
          const v = parseInt(op[4 + i], 16);
          data.data.set([(v >>> 24) & 255, (v >>> 16) & 255, (v >>> 8) & 255, v & 255], 4 * i);
        }
        c.getContext('2d').putImageData(data, 0, 0);
        images[op[1]] = c;
        break;
      }
      case 'drawImage':
        ctx.imageSmoothingEnabled = op[6] !== 'box';
        ctx.imageSmoothingQuality = 'low';
        ctx.drawImage(images[op[1]], n[1], n[2], n[3], n[4]);
        break;
      default: throw new Error('unknown canvas operation: ' + name);
    }
  }
}
for (const c of CASES) {
  const canvas = document.createElement('canvas');
  canvas.width = c.width; canvas.height = c.height;
  const out = document.createElement('pre');
  out.id = 'case-' + c.name;
  try {
    draw(canvas.getContext('2d'), c.operations);
    out.textContent = canvas.toDataURL('image/png');
  } catch (e) {
    out.textContent = 'error: ' + e.message;
  }
  document.body.appendChild(out);
}
"""


def load_cases(path):
    cases = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            head, _, body = line.partition(":")
            name, width, height = head.split()
            operations = [op.split() for op in body.split(";") if op.split()]
            cases.append({"name": name, "width": int(width), "height": int(height), "operations": operations})
    return cases


def main():
    cases_path, page_path = sys.argv[1], sys.argv[2]
    cases = load_cases(cases_path)
    with open(page_path, "w", encoding="utf-8") as page:
        page.write("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n<script>\n")
        page.write("const CASES = " + json.dumps(cases) + ";\n")
        page.write(SCRIPT)
        page.write("</script>\n</body></html>\n")


if __name__ == "__main__":
    main()

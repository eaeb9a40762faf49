"""Drawings that made the 2-D canvas cut curves, resample pictures, resolve fonts or rasterise clips
far beyond what they show."""

import base64
import struct
import zlib

from hostile import case


def svg(width, height, body, extra=""):
    head = f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" ' \
           f'width="{width}" height="{height}"{extra}>'
    return (head + body + "</svg>").encode()


def tiny_png():
    """A 2 x 2 RGBA picture."""
    raw = b"".join(b"\0" + bytes([255, 0, 0, 255, 0, 0, 255, 255]) for _ in range(2))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


@case("svg-canvas-curves-far-outside", ".svg")
def _(scale):
    """31,000 large curves of one filled path, all far to the right of a 100 x 100 picture."""
    count = 31000 * scale
    d = "M50,50 L100000,50" + "c9000,9000 -9000,9000 0,0" * count + "Z"
    data = svg(100, 100, f'<path d="{d}"/>')
    assert data.count(b"c9000") == count
    return data


def arcs(scale):
    count = 28000 * scale
    d = "M50,50" + "a1e9,1e9 0 1 1 10,0" * count
    data = svg(100, 100, f'<path d="{d}" fill="black"/>')
    assert data.count(b"a1e9") == count
    return data


@case("svg-canvas-arcs-of-radius-1e9", ".svg")
def _(scale):
    """28,000 nearly full arcs of radius 10^9, each crossing the picture."""
    return arcs(scale)


@case("svg-canvas-arcs-of-radius-1e9-loader", ".svg", args=("--kind", "2"))
def _(scale):
    """The same arcs through the viewer's SVG loader."""
    return arcs(scale)


def wide_zigzag(scale, ends):
    count = 44000 * scale
    d = "M10,50" + "l5,5 5,-5" * count
    data = svg(100, 100, f'<path d="{d}" fill="none" stroke="blue" stroke-width="100000" '
                         f'stroke-linejoin="round" stroke-linecap="{ends}"/>')
    assert data.count(b"l5,5") == count
    return data


@case("svg-canvas-wide-round-joins", ".svg")
def _(scale):
    """A zigzag of 88,000 segments stroked 100,000 units wide with round joins."""
    return wide_zigzag(scale, "butt")


@case("svg-canvas-wide-round-ends", ".svg")
def _(scale):
    """The same zigzag with round ends as well, which the stroker once outlined in one piece."""
    return wide_zigzag(scale, "round")


@case("svg-canvas-glyphs-at-one-point", ".svg")
def _(scale):
    """50,000 glyphs of 150 units, each placed on the same point by the x and y lists."""
    count = 50000 * scale
    xs = " ".join(["20"] * count)
    data = svg(200, 200, f'<text x="{xs}" y="150" font-size="150">{"@" * count}</text>')
    assert data.count(b"@") == count
    return data


@case("svg-canvas-tiny-pictures-enlarged", ".svg")
def _(scale):
    """100 pictures of 2 x 2 pixels each drawn 500,000 units wide on a 200 x 200 picture."""
    count = 100 * scale
    uri = "data:image/png;base64," + base64.b64encode(tiny_png()).decode()
    images = "".join(f'<image x="{-i}" y="-1" width="1" height="1" xlink:href="{uri}"/>' for i in range(count))
    data = svg(200, 200, f'<g transform="scale(500000)">{images}</g>')
    assert data.count(b"<image") == count
    return data


@case("svg-canvas-long-font-family-list", ".svg")
def _(scale):
    """A font-family list of 60,000 families, generic ones among them, for a line of text."""
    count = 60000 * scale
    families = ",".join(["serif", "sans-serif", "monospace", "'DejaVu Sans'"] * (count // 4))
    data = svg(400, 100, f'<text x="0" y="50" font-family="{families}">{"Lorem ipsum dolor sit amet " * 20}</text>')
    assert data.count(b"monospace") == count // 4
    return data


@case("svg-canvas-long-family-glyph-by-glyph", ".svg")
def _(scale):
    """A font-family text of 1.2 MB for 20,000 characters drawn one by one (each rotated)."""
    families = ",".join(["Family" + str(i) for i in range(100000 * scale)]) + ",sans-serif"
    count = 20000 * scale
    text = "".join(chr(0x41 + i % 26) for i in range(count))
    data = svg(400, 100, f'<text x="0" y="50" rotate="1" font-family="{families}">{text}</text>')
    assert len(families) > 1_000_000 * scale
    return data


@case("svg-canvas-nested-clips-large-picture", ".svg", picture_budget=6000 * 6000 * 4 * 3)
def _(scale):
    """Ten nested circle clips on a 6000 x 6000 picture, painting 20 rectangles that fill it."""
    depth = 10
    clips = "".join(f'<clipPath id="c{i}"><circle cx="{3000 + i}" cy="3000" r="{3000 - i}"/></clipPath>'
                    for i in range(depth))
    rects = '<rect width="6000" height="6000" fill="#0a0"/>' * (20 * scale)
    body = rects
    for i in range(depth):
        body = f'<g clip-path="url(#c{i})">{body}</g>'
    data = svg(6000, 6000, f"<defs>{clips}</defs>{body}")
    assert data.count(b"<clipPath") == depth
    return data

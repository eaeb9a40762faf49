"""Crafted SVG drawings that once cost gigabytes or minutes: rules copied per selector and per
element, a cascade that read every ancestor for every property, notifications to every listener,
gradient stops read and made per shape, pictures inside pictures charged less than they hold, and a DOCTYPE
read once per entity declaration. `scale` multiplies what grows the cost; nesting stays within
the reader's depth limit of 1024 levels."""

import base64

from hostile import case

SVG_OPEN = ("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
            "width='64' height='64'>")


def drawing(body):
    return (SVG_OPEN + body + "</svg>").encode()


def rects(count, attributes=""):
    return "".join(f"<rect x='{i % 60}' y='{i % 50}' width='4' height='4'{attributes}/>" for i in range(count))


@case("svg-selector-list-shares-one-body", ".svg")
def _(scale):
    """20,000 selectors naming one rule of 70,000 declarations."""
    selectors = ",".join(f".s{i}" for i in range(20000 * scale))
    body = "fill:red;" * (70000 * scale)
    data = drawing(f"<style>{selectors} {{{body}}}</style>" + rects(10, " class='s7'"))
    assert data.count(b",.s") == 20000 * scale - 1 and data.count(b"fill:red;") == 70000 * scale
    return data


@case("svg-rule-matched-by-every-element", ".svg")
def _(scale):
    """A rule of 30,000 declarations matched by 20,000 elements."""
    body = "stroke-width:1;" * 30000 + "fill:green"
    data = drawing(f"<style>.c {{{body}}}</style>" + "<rect class='c' width='4' height='4'/>" * (20000 * scale))
    assert data.count(b"class='c'") == 20000 * scale
    return data


@case("svg-nested-groups-over-shapes", ".svg")
def _(scale):
    """1,000 nested groups, each with an inherited value, over 2,000 rects."""
    depth = 1000
    body = "<g fill='green' stroke='blue' opacity='0.9'>" * depth + rects(2000 * scale) + "</g>" * depth
    data = drawing(body)
    assert data.count(b"<g ") == depth and data.count(b"<rect") == 2000 * scale
    return data


@case("svg-large-inherited-style", ".svg")
def _(scale):
    """A group whose style holds 40,000 declarations, 50 groups deep above 2,000 rects."""
    style = "".join(f"p{i}:1;" for i in range(40000)) + "fill:green"
    body = f"<g style='{style}'>" + "<g>" * 50 + rects(2000 * scale) + "</g>" * 51
    data = drawing(body)
    assert data.count(b":1;") == 40000 and data.count(b"<rect") == 2000 * scale
    return data


@case("svg-ancestor-long-class-list", ".svg")
def _(scale):
    """An ancestor of 20,000 classes above 20 groups and 1,000 rects, with a style sheet."""
    classes = " ".join(f"k{i}" for i in range(20000))
    body = ("<style>.k5 { fill: green }</style>" + f"<g class='{classes}'>" + "<g>" * 20 +
            rects(1000 * scale) + "</g>" * 21)
    data = drawing(body)
    assert data.count(b" k") == 19999 and data.count(b"<rect") == 1000 * scale
    return data


@case("svg-many-empty-style-sheets", ".svg")
def _(scale):
    """20,000 empty style sheets beside 2,000 rects."""
    data = drawing("<style/>" * (20000 * scale) + rects(2000))
    assert data.count(b"<style/>") == 20000 * scale
    return data


@case("svg-identifiers-among-groups", ".svg")
def _(scale):
    """20,000 groups, each with a link of its own, then 25,000 identified elements."""
    body = "<g/>" * (20000 * scale) + "".join(f"<rect id='r{i}' width='1' height='1'/>" for i in range(25000 * scale))
    data = drawing(body)
    assert data.count(b"<g/>") == 20000 * scale and data.count(b" id='r") == 25000 * scale
    return data


@case("svg-missing-gradient-listeners", ".svg")
def _(scale):
    """25,000 shapes naming a missing gradient beside 25,000 identified elements."""
    count = 25000 * scale
    body = ("<rect width='2' height='2' fill='url(#missing)' stroke='url(#absent)'/>" * count +
            "".join(f"<circle id='c{i}' r='1'/>" for i in range(count)))
    data = drawing(body)
    assert data.count(b"url(#missing)") == count and data.count(b"<circle id=") == count
    return data


@case("svg-gradient-stops-per-shape", ".svg")
def _(scale):
    """One gradient of 1,000 stops painting 30,000 shapes."""
    stops = "".join(f"<stop offset='{i / 1000:.4f}' stop-color='#{i % 256:02x}80c0'/>" for i in range(1000))
    body = ("<defs><linearGradient id='g'>" + stops + "</linearGradient></defs>" +
            rects(30000 * scale, " fill='url(#g)' stroke='url(#g)'"))
    data = drawing(body)
    assert data.count(b"<stop ") == 1000 and data.count(b"url(#g)") == 2 * 30000 * scale
    return data


def stretched_level(inner, side):
    """A drawing of one view-box unit stretched to side x side pixels, holding `inner` in a corner."""
    image = ""
    if inner is not None:
        url = "data:image/svg+xml;base64," + base64.b64encode(inner).decode()
        image = f"<image width='0.001' height='0.001' preserveAspectRatio='none' href='{url}'/>"
    return ("<svg xmlns='http://www.w3.org/2000/svg' width='{0}' height='{0}' viewBox='0 0 1 1' "
            "preserveAspectRatio='none'><rect width='1' height='1' fill='blue'/>{1}</svg>").format(side, image).encode()


def nested_pictures(levels, side, outer_side):
    inner = None
    for _ in range(levels):
        inner = stretched_level(inner, side)
    url = "data:image/svg+xml;base64," + base64.b64encode(inner).decode()
    return (f"<svg xmlns='http://www.w3.org/2000/svg' width='{outer_side}' height='{outer_side}'>"
            f"<image width='{outer_side}' height='{outer_side}' preserveAspectRatio='none' href='{url}'/></svg>").encode()


# The pictures of one drawing may hold the one pixel limit together, 2^28 pixels of 4 bytes.
PICTURES_OF_ONE_DRAWING = 4 << 28


@case("svg-nested-pictures-charged", ".svg", picture_budget=PICTURES_OF_ONE_DRAWING)
def _(scale):
    """Four pictures nested in one another, each one view-box unit drawn at 16,384 x 16,384."""
    data = nested_pictures(4, 16384, 16 * scale)
    assert data.count(b"base64,") == 1 and len(data) < 4000
    return data


@case("svg-nested-pictures-charged-loader", ".svg", args=("--kind", "2"), picture_budget=PICTURES_OF_ONE_DRAWING)
def _(scale):
    """The same nesting read by the SVG loader, each level at 8,192 x 8,192."""
    data = nested_pictures(6, 8192, 16 * scale)
    assert data.count(b"base64,") == 1 and len(data) < 12000
    return data


@case("svg-doctype-entity-scan", ".svg", args=("--kind", "2"))
def _(scale):
    """A DOCTYPE of 100,000 nested entity declarations whose names run on to the last."""
    subset = "<!ENTITY" * (100000 * scale) + " e 'x'" + ">" * (100000 * scale)
    data = (f"<?xml version='1.0'?><!DOCTYPE svg [{subset}]>").encode() + drawing(rects(10))
    assert data.count(b"<!ENTITY") == 100000 * scale
    return data

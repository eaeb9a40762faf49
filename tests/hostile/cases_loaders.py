"""XWD colour maps, Windows metafiles and FreeImage's road."""

import struct

from hostile import case

# The bucket count the standard library's unordered map settles on for 42,044 to 85,229 keys; keys
# that are its multiples all fall into one bucket under the identity hash of integers.
COLLIDING_BUCKETS = 85229
COLLIDING_KEYS = 50000


def xwd_header(width, height, entries, bits_per_pixel=32, visual_class=3):
    name = b"hostile\0"
    fields = [100 + len(name), 7, 2, 24, width, height, 0, 1, 32, 1, 32, bits_per_pixel, width * bits_per_pixel // 8,
              visual_class, 0, 0, 0, 8, entries, entries, width, height, 0, 0, 0]
    return struct.pack(">25I", *fields) + name


@case("xwd-colormap-keys-share-a-bucket", ".xwd", outcome="picture")
def _(scale):
    """50,000 colour map entries whose pixel values all share one bucket of an identity-hashed map, and
    pixels looking up a value in that bucket that the map lacks."""
    entries = b"".join(struct.pack(">I3H2x", i * COLLIDING_BUCKETS, i & 0xFFFF, 0, 0) for i in range(COLLIDING_KEYS))
    missing = (COLLIDING_KEYS + 1) * COLLIDING_BUCKETS
    assert missing < 1 << 32 and missing % COLLIDING_BUCKETS == 0
    width, height = 500, 450 * scale
    data = xwd_header(width, height, COLLIDING_KEYS) + entries + struct.pack(">I", missing) * (width * height)
    assert len(data) > 900_000 * scale
    return data


def wmf_record(function, *words):
    return struct.pack("<IH", 3 + len(words), function) + struct.pack(f"<{len(words)}H", *words)


def wmf(objects, records):
    header = struct.pack("<9H", 1, 9, 0x0300, 0, 0, objects, 0, 0, 0)
    return header + records + wmf_record(0x0000)


BRUSH = wmf_record(0x02FC, 0, 0x00FF, 0, 0)  # solid red


def rectangle(left, top, right, bottom):
    return wmf_record(0x041B, bottom, right, top, left)


def red_rectangles(window, box, count):
    """A window of window x window units holding `count` red rectangles on `box`."""
    page = wmf_record(0x020C, window, window)
    data = wmf(2, page + BRUSH + wmf_record(0x012D, 0) + rectangle(*box) * count)
    assert len(data) > 14 * count
    return data


@case("wmf-full-page-rectangles", ".wmf", outcome="picture", quiet_refusal=True)
def _(scale):
    """1,000 rectangles each filling a 4096 x 4096 page: 14 bytes of record for 16 million pixels."""
    return red_rectangles(4096, (0, 0, 4096, 4096), 1000 * scale)


@case("wmf-many-small-records", ".wmf", outcome="any", quiet_refusal=True)
def _(scale):
    """600,000 one-unit rectangles, 8.4 MB: each once became a painter path of its own."""
    return red_rectangles(1000, (10, 10, 11, 11), 600_000 * scale)


@case("wmf-object-table-churn", ".wmf", outcome="picture", quiet_refusal=True)
def _(scale):
    """A full table of 65,535 objects, then the last slot freed and taken again 50,000 times: each new
    object once searched the whole table for the lowest free slot."""
    slots = 65535
    churn = (wmf_record(0x01F0, slots - 1) + BRUSH) * (50_000 * scale)
    data = wmf(slots, wmf_record(0x020C, 10, 10) + BRUSH * slots + churn + wmf_record(0x012D, slots - 1) +
               rectangle(0, 0, 10, 10))
    assert len(data) > 20 * 50_000 * scale
    return data


@case("freeimage-wbmp-declares-20000-squared", ".wbmp", args=("--kind", "1"), outcome="refused",
      message="Image too large")
def _(scale):
    """An 8-byte WBMP header declaring 20,000 x 20,000 pixels (65,535 at ten times) and none of them."""
    def multibyte(value):
        groups = []
        while True:
            groups.insert(0, value & 0x7F)
            value >>= 7
            if not value:
                break
        return bytes([g | 0x80 for g in groups[:-1]] + [groups[-1]])
    side = 20000 if scale == 1 else 65535
    data = b"\0\0" + multibyte(side) * 2
    assert len(data) <= 8
    return data

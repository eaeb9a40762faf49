"""Metadata files that once froze the explorer, read by metadump: JPEG segments and TIFF tags whose work
multiplied with the number of segments or repeats instead of adding up."""

import struct

from hostile import case

KB = 1024


def segment(marker, payload):
    assert len(payload) + 2 <= 0xFFFF
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def frame_header():
    """A baseline frame header of a 16 x 16 grey picture: where a JPEG's metadata ends."""
    return segment(0xC0, struct.pack(">BHHB", 8, 16, 16, 1) + bytes([1, 0x11, 0]))


def jpeg(segments):
    return b"\xFF\xD8" + b"".join(segments) + frame_header() + b"\xFF\xD9"


def ifd(entries, next_offset=0):
    """A little-endian directory: (tag, type, count, 4-byte value field) entries, then the next offset."""
    data = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        assert len(value) == 4
        data += struct.pack("<HHI", tag, kind, count) + value
    return data + struct.pack("<I", next_offset)


def exif_payload(block):
    return b"Exif\0\0" + block


def tiff_header(first_ifd=8):
    return b"II" + struct.pack("<HI", 42, first_ifd)


def keyword_datasets(count):
    """IPTC datasets 2:25 (keywords), each one letter."""
    return b"".join(struct.pack(">BBBH", 0x1C, 2, 25, 1) + bytes([0x61 + i % 26]) for i in range(count))


def photoshop_payload(datasets):
    return b"Photoshop 3.0\0" + b"8BIM" + struct.pack(">HBBI", 0x0404, 0, 0, len(datasets)) + datasets


@case("exif-thumbnail-probe-walks-the-file", ".jpg", tool="metadump")
def _(scale):
    """40 tiny EXIF segments whose two-byte thumbnail is followed by a megabyte of empty comment segments."""
    exif_segments = 40 * scale
    # IFD0 empty and pointing at IFD1, which names the thumbnail: the last two bytes of the block.
    thumbnail_offset = 8 + 6 + 2 + 2 * 12 + 4
    thumbnail_ifd = ifd([(0x0201, 4, 1, struct.pack("<I", thumbnail_offset)), (0x0202, 4, 1, struct.pack("<I", 2))])
    block = tiff_header() + ifd([], 14) + thumbnail_ifd + b"\xFF\xD8"
    assert len(block) == thumbnail_offset + 2
    exif = segment(0xE1, exif_payload(block))
    comment = segment(0xFE, b"")
    comments = (scale * 1024 * KB - exif_segments * len(exif)) // len(comment)
    data = jpeg([exif] * exif_segments + [comment] * comments)
    assert data.count(b"Exif\0\0") == exif_segments and comments > 250_000 * scale
    return data


@case("exif-overlapping-directories", ".jpg", tool="metadump")
def _(scale):
    """40 EXIF segments of 19.5 KB; in each, IFD0 holds 799 pointers into one region of directories that
    overlap, each holding the rest of the region's entries."""
    pointers = 799
    region_entries = 860
    region_start = 8 + 2 + 12 * pointers + 4
    # Directory k starts in the last two bytes of entry k - 1, whose value field's upper half is the count
    # of the entries that follow it.
    region = b"\0\0"
    for k in range(region_entries):
        region += struct.pack("<HHIHH", 0xC000 + k, 3, 1, 7, region_entries - k - 1)
    ifd0 = [(0x8769, 13, 1, struct.pack("<I", region_start + 12 * k)) for k in range(pointers)]
    block = tiff_header() + ifd(ifd0) + region
    assert len(block) == region_start + 2 + 12 * region_entries
    exif = segment(0xE1, exif_payload(block))
    assert 19 * KB < len(exif) < 20 * KB
    return jpeg([exif] * (40 * scale))


@case("exif-many-tiny-segments", ".jpg", tool="metadump")
def _(scale):
    """200,000 EXIF segments of 24 bytes, each holding one empty directory."""
    count = 200_000 * scale
    exif = segment(0xE1, exif_payload(tiff_header() + ifd([])))
    assert len(exif) == 24
    data = jpeg([exif] * count)
    assert len(data) > 4.5 * 1024 * KB * scale
    return data


@case("iptc-many-tiny-segments", ".jpg", tool="metadump")
def _(scale):
    """4.5 MB of APP13 segments, each holding one keyword."""
    app13 = segment(0xED, photoshop_payload(keyword_datasets(1)))
    count = scale * 4608 * KB // len(app13)
    data = jpeg([app13] * count)
    assert count > 130_000 * scale
    return data


@case("iptc-repeated-keywords-in-tiff", ".tif", tool="metadump")
def _(scale):
    """A TIFF whose IPTC tag holds 480 KB of one-letter keywords."""
    datasets = keyword_datasets(82_000 * scale)
    datasets += b"\0" * (-len(datasets) % 4)
    # The IPTC tag counts 32-bit values; its data follows the directory.
    entries = [(0x83BB, 4, len(datasets) // 4, struct.pack("<I", 8 + 2 + 12 + 4))]
    data = tiff_header() + ifd(entries) + datasets
    assert len(data) > 480 * KB * scale and data.count(b"\x1C\x02\x19") == 82_000 * scale
    return data


@case("iptc-repeated-keywords-in-jpeg", ".jpg", tool="metadump")
def _(scale):
    """3 MB of APP13 segments, each holding 10,000 one-letter keywords."""
    app13 = segment(0xED, photoshop_payload(keyword_datasets(10_000)))
    count = 3 * 1024 * KB * scale // len(app13)
    data = jpeg([app13] * count)
    assert count >= 50 * scale
    return data

"""Hostile files for the imaging kit, which the viewer reaches through the extensions it hands to the kit
(.pnm, .pgm, .mng, .jng among them) and which then decides the format by content."""

import struct
import zlib

from hostile import case

PNG = b"\x89PNG\r\n\x1a\n"
MNG = b"\x8aMNG\r\n\x1a\n"
JNG = b"\x8bJNG\r\n\x1a\n"
GIB = 1 << 30


def chunk(kind, data=b""):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def ihdr(width, height, depth, colour):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0))


def fctl(sequence, width, height, dispose=0):
    return chunk(b"fcTL", struct.pack(">IIIIIHHBB", sequence, width, height, 0, 0, 1, 10, dispose, 0))


def grey_jpeg(width, height, progressive_scans=0):
    """A grey baseline JPEG whose every block is mid-grey (DC 0, at once end of block); with
    progressive_scans, a progressive one of that many empty DC scans instead."""
    quantisation = b"\xff\xdb" + struct.pack(">H", 67) + b"\x00" + b"\x01" * 64
    frame = b"\xff\xc2" if progressive_scans else b"\xff\xc0"
    frame += struct.pack(">HBHHB", 11, 8, height, width, 1) + b"\x01\x11\x00"
    # One code of length 1 each: DC category 0 and AC end of block are both the bit 0.
    dc = b"\x00" + bytes([1] + [0] * 15) + b"\x00"
    ac = b"\x10" + bytes([1] + [0] * 15) + b"\x00"
    tables = b"\xff\xc4" + struct.pack(">H", 2 + len(dc) + len(ac)) + dc + ac
    head = b"\xff\xd8" + quantisation + frame + tables
    if progressive_scans:
        scan = b"\xff\xda" + struct.pack(">HB", 8, 1) + b"\x01\x00" + b"\x00\x00\x00"
        assert len(scan) == 10
        return head + scan * progressive_scans + b"\xff\xd9"
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    bits = "00" * blocks
    bits += "1" * (-len(bits) % 8)
    data = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8)).replace(b"\xff", b"\xff\x00")
    scan = b"\xff\xda" + struct.pack(">HB", 8, 1) + b"\x01\x00" + b"\x00\x3f\x00"
    return head + scan + data + b"\xff\xd9"


@case("kit-mng-images-share-the-global-palette", ".mng", outcome="picture")
def _(scale):
    """3,600 one-pixel images, each naming the file's 65,536-entry palette and 60,000-byte
    transparency with empty PLTE and tRNS chunks."""
    images = 3600 * scale
    palette = bytes(range(256)) * (3 * 256 * scale)
    transparency = b"\x80" * (60000 * scale)
    image = (ihdr(1, 1, 8, 3) + chunk(b"PLTE") + chunk(b"tRNS") + chunk(b"IDAT", zlib.compress(b"\x00\x05")) +
             chunk(b"IEND"))
    data = (MNG + chunk(b"MHDR", struct.pack(">7I", 1, 1, 0, 0, 0, 0, 0)) + chunk(b"PLTE", palette) +
            chunk(b"tRNS", transparency) + image * images + chunk(b"MEND"))
    assert len(palette) // 3 == 65536 * scale and data.count(b"PLTE") == images + 1
    return data


@case("kit-pgm-one-byte-pixels-past-the-limit", ".pgm", outcome="refused",
      message="is too large to open: 32768 x 32768 pixels")
def _(scale):
    """A P5 grey map of 32768 x 32768 one-byte pixels, 2^30 pixels in 2^30 bytes, with a few samples."""
    data = b"P5\n32768 32768\n255\n" + b"\x7f" * (16 * scale)
    assert len(data) == 19 + 16 * scale
    return data


@case("kit-png-one-bit-pixels-past-the-limit", ".pnm", outcome="refused",
      message="is too large to open: 131072 x 65536 pixels")
def _(scale):
    """A grey 1-bit PNG of 131072 x 65536 pixels (2^33 pixels in 2^30 bytes), opened by content."""
    rows = zlib.compress((b"\x00" + b"\xaa" * 16384) * (2 * scale))
    data = PNG + ihdr(131072, 65536, 1, 0) + chunk(b"IDAT", rows) + chunk(b"IEND")
    assert data[16:24] == struct.pack(">II", 131072, 65536)
    return data


@case("kit-jng-alpha-larger-than-its-colour", ".jng", outcome="picture")
def _(scale):
    """A JNG whose header says 32768 x 32768 with 8-bit PNG alpha, while its JPEG colour is 1 x 1."""
    header = struct.pack(">IIBBBBBBBB", 32768, 32768, 12, 8, 8, 0, 8, 0, 0, 0)
    alpha = zlib.compress((b"\x00" + b"\xc0" * 32768) * (4 * scale))
    data = JNG + chunk(b"JHDR", header) + chunk(b"JDAT", grey_jpeg(1, 1)) + chunk(b"IDAT", alpha) + chunk(b"IEND")
    assert data[16:24] == struct.pack(">II", 32768, 32768) and b"\xff\xc0" in data
    return data


@case("kit-jng-progressive-scans", ".jng")
def _(scale):
    """A 4096 x 4096 grey JNG whose progressive JPEG holds 10,000 empty scans of 10 bytes."""
    scans = 10000 * scale
    jpeg = grey_jpeg(4096, 4096, progressive_scans=scans)
    header = struct.pack(">IIBBBBBBBB", 4096, 4096, 8, 8, 8, 0, 0, 0, 0, 0)
    data = JNG + chunk(b"JHDR", header) + chunk(b"JDAT", jpeg) + chunk(b"IEND")
    assert jpeg.count(b"\xff\xda") == scans
    return data


# Pictures of the pixel limit itself (16384 x 16384 RGBA) cost more than the processor-time cap to
# make and hand to the viewer even as plain PNG files, so the composition cases use an eighth of it.


@case("kit-apng-one-small-frame-of-a-large-picture", ".mng", outcome="picture", picture_budget=GIB // 4)
def _(scale):
    """An RGBA animated PNG of 8192 x 4096 whose frames are 1 x 1 pixel and dispose to the previous
    picture; only the first is shown. The honest cost is the shown picture and the viewer's copy."""
    frames = scale
    one_pixel = zlib.compress(b"\x00\xff\x00\x00\xff")
    data = PNG + ihdr(8192, 4096, 8, 6) + chunk(b"acTL", struct.pack(">II", frames, 0))
    data += fctl(0, 1, 1, dispose=2) + chunk(b"IDAT", one_pixel)
    for i in range(1, frames):
        data += fctl(2 * i - 1, 1, 1, dispose=2) + chunk(b"fdAT", struct.pack(">I", 2 * i) + one_pixel)
    data += chunk(b"IEND")
    assert data.count(b"fcTL") == frames
    return data


def gif_frame(width, height, code_size, codes=b""):
    descriptor = b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    blocks = (bytes([len(codes)]) + codes if codes else b"") + b"\x00"
    return descriptor + bytes([code_size]) + blocks


@case("kit-gif-one-frame-screen", ".pnm", outcome="picture", picture_budget=GIB // 4)
def _(scale):
    """A GIF (opened by content) of an 8192 x 4096 screen and one frame taking the screen's size, shown
    alone. The honest cost is the frame, the shown picture and the viewer's copy."""
    header = b"GIF89a" + struct.pack("<HHBBB", 8192, 4096, 0, 0, 0)
    # Minimum code size 2: the clear code 4 and the end code 5 in 3-bit codes.
    data = header + gif_frame(0, 0, 2, bytes([0x2c])) * scale + b"\x3b"
    assert data[6:10] == struct.pack("<HH", 8192, 4096)
    return data


@case("kit-gif-corrupt-frames-then-a-good-one", ".pnm", outcome="picture", picture_budget=GIB // 4)
def _(scale):
    """A GIF of an 8192 x 8192 screen: 40 frames of the screen's size whose minimum code size 0 no
    decoder accepts, then a good 1 x 1 frame, which is shown on the screen."""
    bad = 40 * scale
    header = b"GIF89a" + struct.pack("<HHBBB", 8192, 8192, 0x80, 0, 0) + b"\x00\x00\x00\xff\xff\xff"
    data = header + gif_frame(0, 0, 0) * bad + gif_frame(1, 1, 2, bytes([0x4c, 0x01])) + b"\x3b"
    assert data.count(b"\x2c\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00") == bad
    return data

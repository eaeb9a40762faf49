"""Hostile cases of the program's own ICO, JPEG, GIF and animated PNG readers."""

import struct
import zlib

from hostile import case

PIXEL_LIMIT = 1 << 28


# ---- ICO ----------------------------------------------------------------------------------------------

def ico_dib(side):
    """A headerless 32-bit device-independent bitmap of side x side with its empty AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, side, side * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    mask_row = (side + 31) // 32 * 4
    return header + b"\x40\x80\xc0\xff" * side * side + bytes(mask_row * side)


@case("ico-entries-share-their-bytes", ".ico")
def _(scale):
    """65,535 directory entries all pointing at the same 16 KB (x scale) of picture data."""
    count = 65535
    data = ico_dib(64)
    data += bytes(16 * 1024 * scale - len(data)) if len(data) < 16 * 1024 * scale else b""
    offset = 6 + 16 * count
    entry = struct.pack("<BBBBHHII", 64, 64, 0, 0, 1, 32, len(data), offset)
    out = struct.pack("<HHH", 0, 1, count) + entry * count + data
    assert len(out) == offset + len(data) and out[6 + 16 * (count - 1) + 12:][:4] == struct.pack("<I", offset)
    return out


# ---- JPEG ---------------------------------------------------------------------------------------------

def many_scan_jpeg(width, height, scans):
    """A grey progressive JPEG of `scans` DC scans of one byte of coded data each: every scan walks all
    the picture's blocks."""
    def marker(code, body):
        return struct.pack(">BBH", 0xFF, code, len(body) + 2) + body

    out = b"\xff\xd8"
    out += marker(0xDB, b"\x00" + b"\x01" * 64)
    out += marker(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    out += marker(0xC4, b"\x00" + b"\x01" + bytes(15) + b"\x00")
    scan = marker(0xDA, b"\x01\x01\x00\x00\x00\x00") + b"\x00"
    out += scan * scans + b"\xff\xd9"
    assert out.count(b"\xff\xda") == scans
    return out


@case("jpeg-progressive-scans", ".jpg")
def _(scale):
    """8192 x 8192 grey progressive picture of 10,000 (x scale) scans of a byte each."""
    return many_scan_jpeg(8192, 8192, 10000 * scale)


@case("jpeg-progressive-scans-preview", ".jpg", args=("--preview", "256x256"))
def _(scale):
    """The same scans through the explorer's reduced preview decode."""
    return many_scan_jpeg(8192, 8192, 10000 * scale)


# ---- GIF ----------------------------------------------------------------------------------------------

def pack_codes(codes):
    """(code, width) pairs packed least significant bit first."""
    value, bits, out = 0, 0, bytearray()
    for code, width in codes:
        value |= code << bits
        bits += width
        while bits >= 8:
            out.append(value & 0xFF)
            value >>= 8
            bits -= 8
    if bits:
        out.append(value & 0xFF)
    return bytes(out)


def sub_blocks(data):
    """Data cut into sub-blocks of up to 255 bytes, each behind its length byte, then the terminator."""
    return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255)) + b"\x00"


def gif_screen(width, height, colors=2):
    size_code = max(0, (colors - 1).bit_length() - 1)
    table = bytes([0, 0, 0, 255, 255, 255]) + bytes(3 * ((2 << size_code) - 2))
    return b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80 | size_code, 0, 0) + table


def gif_image(width, height, flags, image_data):
    return b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, flags) + image_data


def one_colour_image_data(pixels):
    """Code size 2: each code the string before plus one index until the table is full, then the
    longest string again until `pixels` indices are coded."""
    codes, width, next_code = [(4, 3), (0, 3)], 3, 6
    written = 1
    while next_code < 4096:
        codes.append((next_code, width))
        written += next_code - 4
        next_code += 1
        if next_code == 1 << width and next_code < 4096:
            width += 1
    while written < pixels:
        codes.append((4095, 12))
        written += 4091
    codes.append((5, 12))
    return b"\x02" + sub_blocks(pack_codes(codes))


@case("gif-frames-pass-pixel-limit", ".gif", picture_budget=PIXEL_LIMIT * 4)
def _(scale):
    """40 (x scale) one-colour 4096 x 4096 frames: 2.5 times the pixel limit together."""
    frames = 40 * scale
    frame = gif_image(4096, 4096, 0, one_colour_image_data(4096 * 4096))
    out = gif_screen(4096, 4096) + frame * frames + b"\x3b"
    assert out.count(frame) == frames and len(frame) < 10000
    return out


@case("gif-frames-before-padding", ".gif", picture_budget=PIXEL_LIMIT * 4)
def _(scale):
    """Eight (x scale) 16384 x 16384 frames of 17 bytes each, then 64 KB (x scale) of comment."""
    frames = 8 * scale
    data = b"\x02" + sub_blocks(pack_codes([(4, 3), (0, 3), (5, 3)]))
    frame = gif_image(16384, 16384, 0, data)
    comment = b"\x21\xfe" + (b"\xff" + b"x" * 255) * (257 * scale) + b"\x00"
    out = gif_screen(16384, 16384) + frame * frames + comment + b"\x3b"
    assert len(frame) <= 17 and out.count(frame) == frames and len(comment) > 65536 * scale
    return out


def long_chain_image_data(total_bytes):
    """Code size 11: after the clear code the undefined code 4095 starts a chain the next codes extend to
    2,047 indices; then the longest string again and again until the data is `total_bytes` long."""
    codes = [(2048, 12), (4095, 12)] + [(c, 12) for c in range(2050, 4094)] + [(0, 12), (1, 12)]
    head = pack_codes(codes)
    assert len(codes) % 2 == 0 and len(head) == len(codes) * 12 // 8
    pairs = max(0, (total_bytes - len(head)) // 3)
    # Two 12-bit codes of 4094 are three whole bytes.
    body = head + pack_codes([(4094, 12), (4094, 12)]) * pairs + pack_codes([(2049, 12)])
    return b"\x0b" + sub_blocks(body)


@case("gif-lzw-after-full-interlaced-frame", ".gif")
def _(scale):
    """One interlaced 1 x 1 frame followed by 1 MB (x scale) of codes of a 2,047-index chain."""
    data = long_chain_image_data(1024 * 1024 * scale)
    out = gif_screen(1, 1) + gif_image(1, 1, 0x40, data) + b"\x3b"
    assert len(out) > 1024 * 1024 * scale and out[13 + 6 + 9] == 0x40
    return out


@case("gif-lzw-frame-without-pixels", ".gif")
def _(scale):
    """A 0 x 1 frame, then the 1 x 1 picture's frame, whose data is 1 MB (x scale) of chain codes."""
    data = long_chain_image_data(1024 * 1024 * scale)
    out = gif_screen(1, 1) + gif_image(0, 1, 0, data) + gif_image(1, 1, 0, b"\x02\x02\x44\x01\x00") + b"\x3b"
    assert len(out) > 1024 * 1024 * scale
    return out


# ---- APNG ---------------------------------------------------------------------------------------------

def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


@case("apng-frames-pass-pixel-limit", ".png", picture_budget=PIXEL_LIMIT * 4)
def _(scale):
    """40 (x scale) 4096 x 4096 one-bit grey frames: 2.5 times the pixel limit together."""
    frames, side = 40 * scale, 4096
    pixels = zlib.compress(bytes((side // 8 + 1) * side), 9)
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 1, 0, 0, 0, 0))
    out += png_chunk(b"acTL", struct.pack(">II", frames, 0))
    sequence = 0
    for i in range(frames):
        out += png_chunk(b"fcTL", struct.pack(">IIIIIHHBB", sequence, side, side, 0, 0, 1, 10, 0, 0))
        sequence += 1
        if i == 0:
            out += png_chunk(b"IDAT", pixels)
        else:
            out += png_chunk(b"fdAT", struct.pack(">I", sequence) + pixels)
            sequence += 1
    out += png_chunk(b"IEND", b"")
    assert out.count(b"fcTL") == frames and out.count(b"fdAT") == frames - 1
    return out

"""TIFF files whose directories or chunks point many times at the same bytes."""

import array
import struct
import sys
import zlib

from hostile import case

SHORT, LONG, ASCII = 3, 4, 2
TEXT_TAGS = (269, 270, 271, 272, 285, 305, 306, 315, 316, 33432)


def header(first_directory):
    return b"II" + struct.pack("<HI", 42, first_directory)


def directory(entries, next_offset):
    """One little-endian directory: entries are (tag, type, count, 4-byte value field), sorted here."""
    body = b"".join(struct.pack("<HHI", tag, kind, count) + value for tag, kind, count, value in sorted(entries))
    return struct.pack("<H", len(entries)) + body + struct.pack("<I", next_offset)


def short_value(value):
    return struct.pack("<HH", value, 0)


def long_value(value):
    return struct.pack("<I", value)


def chain_of_directories(count, start, entries):
    """`count` copies of one directory, back to back from `start`, each pointing at the next."""
    size = len(directory(entries, 0))
    data = b"".join(directory(entries, start + (i + 1) * size if i + 1 < count else 0) for i in range(count))
    assert len(data) == count * size
    return data


def directories_sharing_one_array(directory_count, value_count):
    array_offset = 8
    array = struct.pack("<H", 8) * value_count
    chain_start = array_offset + len(array)
    entries = [(258, SHORT, value_count, long_value(array_offset))]
    data = header(chain_start) + array + chain_of_directories(directory_count, chain_start, entries)
    assert data.count(struct.pack("<HHII", 258, SHORT, value_count, array_offset)) == directory_count
    return data


@case("tiff-directories-share-bitspersample", ".tif")
def _(scale):
    """1,000 directories sharing one 500,000-value BitsPerSample array (1 MB)."""
    return directories_sharing_one_array(1000 * scale, 500_000)


@case("tiff-many-directories-share-bitspersample", ".tif")
def _(scale):
    """20,000 directories sharing one 100,000-value BitsPerSample array (560 KB)."""
    return directories_sharing_one_array(20_000 * scale, 100_000)


@case("tiff-directories-share-texts", ".tif")
def _(scale):
    """1,000 directories whose ten text entries all name one 270 KB text (400 KB)."""
    text = b"x" * (270_000 * scale) + b"\0"
    chain_start = 8 + len(text)
    entries = [(tag, ASCII, len(text), long_value(8)) for tag in TEXT_TAGS]
    data = header(chain_start) + text + chain_of_directories(1000, chain_start, entries)
    assert data.count(struct.pack("<HI", ASCII, len(text)) + long_value(8)) == 1000 * len(TEXT_TAGS)
    return data


@case("tiff-empty-directories", ".tif")
def _(scale):
    """10 MB of empty 6-byte directories, each pointing at the next."""
    count = 10_000_000 * scale // 6
    nexts = array.array("I", range(8 + 6, 8 + 6 * count, 6))
    nexts.append(0)
    if sys.byteorder != "little":
        nexts.byteswap()
    packed = nexts.tobytes()
    chain = bytearray(6 * count)
    # Each directory is a zero entry count followed by its next offset: byte j of every offset, at once.
    for j in range(4):
        chain[2 + j::6] = packed[j::4]
    data = header(8) + bytes(chain)
    assert data[8:14] == struct.pack("<HI", 0, 14) and data[-6:] == bytes(6) and len(data) == 8 + 6 * count
    return data


@case("tiff-overlapping-directories", ".tif")
def _(scale):
    """8,000 directories, four bytes apart, each announcing 43,690 entries over the same 524 KB (600 KB)."""
    count = 8000
    entries = 43_690 + 2182 * (scale - 1) if scale > 1 else 43_690
    # Every tag the directories read lies at the same place of a four-byte group: it is either 0xFFFF or the
    # low half of a next-directory offset. A start with that half at 33436 keeps all tags above 33432 (the last
    # one the reader interprets) and ascending as far as the reader checks.
    start = 33_436
    heads = b"".join(struct.pack("<HH", entries, 0xFFFF) for _ in range(count))
    fill = b"\xff" * (2 + 12 * entries - len(heads))
    nexts = b"".join(struct.pack("<I", start + 4 * (i + 1) if i + 1 < count else 0) for i in range(count))
    data = header(start) + bytes(start - 8) + heads + fill + nexts
    for i in (0, count // 2, count - 1):
        at = start + 4 * i
        assert struct.unpack_from("<H", data, at)[0] == entries
        next_at = at + 2 + 12 * entries
        assert struct.unpack_from("<I", data, next_at)[0] == (at + 4 if i + 1 < count else 0)
    return data


def tiled_strip_entries(width, height, chunk_entries, compression, extra=()):
    return [
        (256, LONG, 1, long_value(width)),
        (257, LONG, 1, long_value(height)),
        (258, SHORT, 1, short_value(8)),
        (259, SHORT, 1, short_value(compression)),
        (262, SHORT, 1, short_value(1)),
        (277, SHORT, 1, short_value(1)),
        *chunk_entries,
        *extra,
    ]


def chunks_over_one_block(width, height, chunk_count, block, compression, offsets_tag, counts_tag, extra=()):
    """A grey picture whose `chunk_count` chunks all name the same `block` of compressed bytes."""
    block_offset = 8
    offsets_offset = block_offset + len(block)
    counts_offset = offsets_offset + 4 * chunk_count
    directory_offset = counts_offset + 4 * chunk_count
    chunk_entries = [
        (offsets_tag, LONG, chunk_count, long_value(offsets_offset)),
        (counts_tag, LONG, chunk_count, long_value(counts_offset)),
    ]
    entries = tiled_strip_entries(width, height, chunk_entries, compression, extra)
    data = (header(directory_offset) + block + struct.pack("<I", block_offset) * chunk_count +
            struct.pack("<I", len(block)) * chunk_count + directory(entries, 0))
    assert struct.unpack_from("<I", data, offsets_offset + 4 * (chunk_count - 1))[0] == block_offset
    assert struct.unpack_from("<I", data, counts_offset)[0] == len(block)
    return data


def zeros_in_zlib(megabytes):
    """A zlib stream of `megabytes` MiB of zeros, made without compressing them all: after a full flush the
    compressor starts afresh, so every further MiB compresses to the same bytes."""
    mib = bytes(1 << 20)
    compressor = zlib.compressobj(9)
    first = compressor.compress(mib) + compressor.flush(zlib.Z_FULL_FLUSH)
    repeated = compressor.compress(mib) + compressor.flush(zlib.Z_FULL_FLUSH)
    assert compressor.compress(mib) + compressor.flush(zlib.Z_FULL_FLUSH) == repeated
    ending = compressor.flush(zlib.Z_FINISH)[:-4]
    # Adler-32 of n zeros: the low sum stays 1, the high one counts the bytes.
    checksum = struct.pack(">I", ((megabytes << 20) % 65521) << 16 | 1)
    return first + repeated * (megabytes - 1) + ending + checksum


@case("tiff-wide-tiles-over-one-stream", ".tif")
def _(scale):
    """A 1-pixel-wide picture in 200 tiles of 2^20 x 1,024 pixels, all naming one 1 MB zlib stream of 1 GiB."""
    tile_width, tile_length, tiles = 1 << 20, 1024, 200 * scale
    block = zeros_in_zlib(tile_length)
    assert zlib.decompressobj().decompress(block, 4096) == bytes(4096)
    extra = [(322, LONG, 1, long_value(tile_width)), (323, LONG, 1, long_value(tile_length))]
    return chunks_over_one_block(1, tile_length * tiles, tiles, block, 8, 324, 325, extra)


@case("tiff-strips-over-one-packbits-noop-run", ".tif")
def _(scale):
    """100,000 one-row strips all naming one 1 MB chunk of PackBits no-ops (0x80) (1.8 MB)."""
    strips = 100_000 * scale
    block = b"\x80" * 1_000_000
    extra = [(278, LONG, 1, long_value(1))]
    return chunks_over_one_block(1, strips, strips, block, 32773, 273, 279, extra)


@case("tiff-strips-over-empty-deflate-blocks", ".tif")
def _(scale):
    """20,000 one-row strips all naming one zlib stream of 800,000 empty Deflate blocks (1.16 MB)."""
    strips = 20_000 * scale
    blocks = 800_000
    # An empty fixed-Huffman block is ten bits: BFINAL 0, BTYPE 01, end-of-block 0000000.
    bits = 10 * blocks
    stream = bytearray((bits + 3 + 7 + 7) // 8)
    final_at = bits
    # Each block's three header bits are 0, 1, 0 (BTYPE is stored low bit first): bit 1 of every block is set.
    for block in range(blocks):
        at = 10 * block + 1
        stream[at >> 3] |= 1 << (at & 7)
    # A last empty block: BFINAL 1, BTYPE 01, end-of-block.
    for at in (final_at, final_at + 1):
        stream[at >> 3] |= 1 << (at & 7)
    block = b"\x78\x01" + bytes(stream) + struct.pack(">I", zlib.adler32(b""))
    assert zlib.decompress(block) == b""
    extra = [(278, LONG, 1, long_value(1))]
    return chunks_over_one_block(1, strips, strips, block, 8, 273, 279, extra)

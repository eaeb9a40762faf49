"""Layered documents made to cost memory or time: OpenRaster archives, Paint.NET documents and their
.NET object graphs, LazPaint compressed bitmaps and PhoXo layer blocks."""

import struct
import zlib

from hostile import case

MIB = 1 << 20


# ---- Deflate and ZIP pieces ----

def _gf2_times(matrix, vector):
    total = 0
    row = 0
    while vector:
        if vector & 1:
            total ^= matrix[row]
        vector >>= 1
        row += 1
    return total


def _gf2_square(matrix):
    return [_gf2_times(matrix, matrix[n]) for n in range(32)]


def _zeros_operator(length):
    """The GF(2) matrix that advances a CRC-32 over `length` zero bytes."""
    odd = [0xEDB88320] + [1 << n for n in range(31)]
    even = _gf2_square(odd)
    odd = _gf2_square(even)
    result = [1 << n for n in range(32)]
    operator = odd
    bits = length * 8 // 4
    # `odd` advances over 4 zero bits; square it per bit of the remaining length.
    while bits:
        if bits & 1:
            result = [_gf2_times(operator, column) for column in result]
        operator = _gf2_square(operator)
        bits >>= 1
    return result


def _repeated_deflate(head, block, count, tail=b""):
    """Raw deflate of head + block * count + tail without holding the repeats: a full flush makes the
    block's compressed form independent, so it repeats as it is. Returns (data, crc, size)."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = packer.compress(head) + packer.flush(zlib.Z_FULL_FLUSH)
    packed_block = packer.compress(block) + packer.flush(zlib.Z_FULL_FLUSH)
    data += packed_block * count
    data += packer.compress(tail) + packer.flush(zlib.Z_FINISH)
    crc = zlib.crc32(head)
    over_block = _zeros_operator(len(block))
    block_crc = zlib.crc32(block)
    for _ in range(count):
        crc = _gf2_times(over_block, crc) ^ block_crc
    crc = zlib.crc32(tail, crc)
    return data, crc, len(head) + len(block) * count + len(tail)


def _entry(name, data, crc, size, method):
    return {"name": name.encode(), "data": data, "crc": crc, "size": size, "method": method}


def _stored(name, content):
    return _entry(name, content, zlib.crc32(content), len(content), 0)


def _deflated(name, content):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = packer.compress(content) + packer.flush()
    return _entry(name, data, zlib.crc32(content), len(content), 8)


def _zip(entries, aliases=()):
    """A ZIP of the entries; each alias (name, index, entry) is one more central-directory record
    for the data of the entry of that index, with the method, CRC and size of the given entry."""
    out, directory, offsets = bytearray(), bytearray(), []

    def fields(e, method, name):
        return struct.pack("<HHHHHIIIHH", 20, 0, method, 0, 0, e["crc"], len(e["data"]), e["size"], len(name), 0)

    def record(e, method, name, offset):
        directory.extend(struct.pack("<IH", 0x02014B50, 20) + fields(e, method, name))
        directory.extend(struct.pack("<HHHII", 0, 0, 0, 0, offset) + name)

    for e in entries:
        offsets.append(len(out))
        out.extend(struct.pack("<I", 0x04034B50) + fields(e, e["method"], e["name"]) + e["name"] + e["data"])
        record(e, e["method"], e["name"], offsets[-1])
    for name, index, entry in aliases:
        record(entry, entry["method"], name.encode(), offsets[index])
    count = len(entries) + len(aliases)
    start = len(out)
    out.extend(directory)
    out.extend(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(directory), start, 0))
    return bytes(out)


def _png_1x1():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\0\x01\x02\x03\xff"))
            + chunk(b"IEND", b""))


MIMETYPE = _stored("mimetype", b"image/openraster")


def _stack(layers, size=b'w="1" h="1"'):
    return b'<?xml version="1.0"?><image ' + size + b"><stack>" + layers + b"</stack></image>"


# ---- OpenRaster ----

@case("ora-stack-xml-huge", ".ora")
def _(scale):
    """A "stack.xml" of 150 MB of empty elements, deflated to about 150 KB."""
    count = 150 * scale
    data, crc, size = _repeated_deflate(b'<?xml version="1.0"?><image w="1" h="1"><stack><layer src="p.png"/>',
                                        b"<x/>" * (MIB // 4), count, b"</stack></image>")
    assert size == 150 * scale * MIB + 83
    return _zip([MIMETYPE, _entry("stack.xml", data, crc, size, 8), _stored("p.png", _png_1x1())])


@case("ora-layers-one-pixel-each", ".ora")
def _(scale):
    """10^6 layers naming one 1 x 1 PNG."""
    count = 1000000 * scale
    layer = b'<layer src="a"/>'
    data, crc, size = _repeated_deflate(b'<?xml version="1.0"?><image w="1" h="1"><stack>', layer * 1000,
                                        count // 1000, b"</stack></image>")
    assert size == len(layer) * count + 63
    return _zip([MIMETYPE, _entry("stack.xml", data, crc, size, 8), _stored("a", _png_1x1())])


@case("ora-members-padded-with-zeros", ".ora")
def _(scale):
    """Two 1 x 1 PNG layers each followed by 900 MB of zeros inside its member (1.8 MB of file)."""
    members = 2 * scale
    png = _png_1x1()
    entries = [MIMETYPE, _stored("stack.xml", _stack(b"".join(b'<layer src="p%d.png"/>' % i for i in range(members))))]
    for i in range(members):
        data, crc, size = _repeated_deflate(png, bytes(MIB), 900)
        entries.append(_entry("p%d.png" % i, data, crc, size, 8))
    assert all(e["size"] == len(png) + 900 * MIB for e in entries[2:])
    return _zip(entries)


@case("ora-overlapping-entries", ".ora")
def _(scale):
    """Three deflated entries over the data of one stored member: a 1 x 1 PNG and 600 MB of zeros."""
    data, crc, size = _repeated_deflate(_png_1x1(), bytes(MIB), 600)
    kernel = _stored("kernel", data)
    names = ["l%d.png" % i for i in range(3 * scale)]
    stack = _stored("stack.xml", _stack(b"".join(b'<layer src="%s"/>' % n.encode() for n in names)))
    aliases = [(name, 2, dict(kernel, method=8, crc=crc, size=size)) for name in names]
    archive = _zip([MIMETYPE, stack, kernel], aliases)
    assert archive.count(b"PK\x01\x02") == 3 + 3 * scale and size == len(_png_1x1()) + 600 * MIB
    return archive


@case("ora-many-members-many-layers", ".ora")
def _(scale):
    """20,000 empty members and 250,000 layers naming the last one (as many as a stack within its
    bound holds; past it the stack is refused before any layer). A ZIP without its 64-bit records
    holds at most 65,535 entries."""
    members = min(20000 * scale, 65000)
    layers = 250000 * scale
    entries = [MIMETYPE]
    data, crc, size = _repeated_deflate(b'<?xml version="1.0"?><image w="1" h="1"><stack>',
                                        b'<layer src="p.png"/>' * 1000, layers // 1000, b"</stack></image>")
    entries.append(_entry("stack.xml", data, crc, size, 8))
    entries += [_stored("f%d" % i, b"") for i in range(members)]
    entries.append(_stored("p.png", _png_1x1()))
    assert len(entries) == members + 3
    return _zip(entries)


# ---- Paint.NET and its .NET object graph ----

def _nrbf_string(text):
    assert len(text) < 128
    return bytes([len(text)]) + text


def _pdn(graph, layer_blocks=b""):
    xml = b'<pdnImage width="1" height="1" layers="1" />'
    return b"PDN3" + struct.pack("<I", len(xml))[:3] + xml + struct.pack("<H", 256) + graph + layer_blocks


def _nrbf_header():
    return struct.pack("<BiiII", 0, 1, -1, 1, 0)


HASH_MULTIPLIER = 0x9E3779B97F4A7C15


def _lands_in_first_slots(object_id, bits):
    return ((object_id * HASH_MULTIPLIER) % (1 << 64)) >> 32 & ((1 << bits) - 1) < 128


def _colliding_ids(count, bits=19):
    """Distinct ids in 1..2^31 whose fixed multiplicative hash lands in the first 128 slots of every
    table of up to 2^bits slots: points of the lattice {(x, x * C mod 2^(32 + bits))} in the box
    x < 2^31, y < 2^39, walked along a reduced basis."""
    modulus = 1 << (32 + bits)
    width, height = 1 << 31, 128 << 32
    weight = height // width
    u, v = (1, HASH_MULTIPLIER % modulus), (0, modulus)

    def norm(w):
        return (weight * w[0]) ** 2 + w[1] ** 2

    def dot(a, b):
        return weight * weight * a[0] * b[0] + a[1] * b[1]

    if norm(u) > norm(v):
        u, v = v, u
    while True:
        q = (2 * dot(u, v) + norm(u)) // (2 * norm(u))
        v = (v[0] - q * u[0], v[1] - q * u[1])
        if norm(v) >= norm(u):
            break
        u, v = v, u
    if v[0] < 0:
        v = (-v[0], -v[1])
    assert v[0] > 0 and v[1] != 0
    determinant = u[0] * v[1] - u[1] * v[0]
    corners = [(0, 0), (width, 0), (0, height), (width, height)]
    # The coefficient of u at the box's corners bounds the lines of points parallel to v.
    first = [(x * v[1] - y * v[0]) // determinant for x, y in corners]
    ids = []
    for i in range(min(first) - 1, max(first) + 2):
        low, high = None, None
        for base, step, limit in ((i * u[0], v[0], width), (i * u[1], v[1], height)):
            a, b = -base, limit - 1 - base
            if step < 0:
                a, b, step = -b, -a, -step
            lo, hi = -(-a // step), b // step
            low = lo if low is None else max(low, lo)
            high = hi if high is None else min(high, hi)
        if low > high:
            continue
        start = i * u[0] + low * v[0]
        ids.extend(x for x in range(start, start + (high - low + 1) * v[0], v[0]) if x >= 1)
        if len(ids) >= count:
            break
    ids = ids[:count]
    assert len(ids) == count == len(set(ids))
    assert all(_lands_in_first_slots(x, bits) for x in ids)
    return ids


@case("dotnet-object-ids-chosen", ".pdn")
def _(scale):
    """200,000 strings whose ids a fixed hash sends to 128 slots (1.2 MB)."""
    count = 200000 * scale
    # Past the distinct ids the first ones come again: a repeated id walks the same crowded slots.
    ids = _colliding_ids(200000)
    strings = b"".join(struct.pack("<Bi", 6, object_id) + b"\0" for object_id in ids)
    graph = _nrbf_header() + strings * (count // len(ids)) + b"\x0b"
    assert len(graph) == 17 + 6 * count + 1
    return _pdn(bytes(graph))


def _layer_list_document(fillers, count, blocks=None, filler_name=b"a"):
    """A Paint.NET document whose layer list has `fillers` byte members before "_items" and "_size",
    and `count` null layers, each with an empty raw layer block unless `blocks` says how many."""
    graph = bytearray(_nrbf_header())
    graph += b"\x0c" + struct.pack("<i", 2) + _nrbf_string(b"PaintDotNet.Data")
    graph += b"\x05" + struct.pack("<i", 1) + _nrbf_string(b"PaintDotNet.Document") + struct.pack("<i", 3)
    graph += _nrbf_string(b"width") + _nrbf_string(b"height") + _nrbf_string(b"layers")
    graph += bytes([0, 0, 2, 8, 8]) + struct.pack("<i", 2)
    graph += struct.pack("<ii", 1, 1) + b"\x09" + struct.pack("<i", 3)
    graph += b"\x05" + struct.pack("<i", 3) + _nrbf_string(b"PaintDotNet.LayerList")
    graph += struct.pack("<i", fillers + 2)
    graph += _nrbf_string(filler_name) * fillers + _nrbf_string(b"_items") + _nrbf_string(b"_size")
    graph += bytes([0] * fillers) + bytes([2, 0]) + bytes([2] * fillers) + bytes([8])
    graph += struct.pack("<i", 2)
    graph += bytes(fillers) + b"\x09" + struct.pack("<i", 4) + struct.pack("<i", count)
    graph += b"\x10" + struct.pack("<ii", 4, count) + b"\x0e" + struct.pack("<i", count) + b"\x0b"
    return _pdn(bytes(graph), b"\x01" * (count if blocks is None else blocks))


@case("pdn-filler-members", ".pdn")
def _(scale):
    """A layer list of 100,000 filler members and 20,000 null layers (520 KB)."""
    return _layer_list_document(100000 * scale, 20000 * scale)


@case("pdn-layer-count-huge", ".pdn")
def _(scale):
    """2^23 layers announced by a few hundred bytes."""
    data = _layer_list_document(0, 1 << 23, 2 * scale)
    assert len(data) < 300 + 2 * scale
    return data


# ---- LazPaint ----

@case("lzp-compressable-bitmap-many-chunks", ".lzp")
def _(scale):
    """A 1 x 1 compressed bitmap of 100,000 chunks holding no pixel each (1 MB)."""
    count = 100000 * scale
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    chunk = packer.compress(b"\0\0\0\0") + packer.flush()
    record = struct.pack("<I", len(chunk)) + chunk
    head = struct.pack("<iii", 1, 1, 0) + struct.pack("<iiiii", 0, 0, 1, 1, 0) + struct.pack("<i", count)
    data = head + record * count
    assert len(data) == len(head) + count * (4 + len(chunk))
    return data


# ---- PhoXo ----

@case("oxo-zero-width-layers", ".oXo")
def _(scale):
    """5,000 layers 0 pixels wide and 2^24 rows high, 72 bytes each."""
    count = 5000 * scale
    layer = struct.pack("<IIIIiiHHI", 1, 0, 100, 40, 0, 1 << 24, 1, 32, 0).ljust(64, b"\0")
    block = struct.pack("<II", 2, len(layer)) + layer
    data = b"oXo " + struct.pack("<I", 1) + struct.pack("<IIii", 1, 8, 1, 1) + block * count
    data += struct.pack("<II", 255, 0)
    assert len(block) == 72 and len(data) == 8 + 16 + 72 * count + 8
    return data

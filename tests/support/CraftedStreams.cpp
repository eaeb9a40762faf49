/*
 * Builds compressed test inputs in memory: LZW codes packed into bytes and cut into GIF
 * sub-blocks, and zlib streams of many zeros assembled from one repeated deflate block.
 */
#include "CraftedStreams.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <zlib.h>

std::vector<uint8_t> PackedLzwCodes(const std::vector<LzwCode> &codes)
{
    std::vector<uint8_t> packed;
    uint32_t bits = 0;
    int bitCount = 0;
    for (const LzwCode &code : codes) {
        // Each code goes above the bits still pending, and whole bytes leave low first: the 9-bit
        // codes 0x100 and 0x101 give the bytes 00, 03 and 02.
        bits |= static_cast<uint32_t>(code.value) << bitCount;
        for (bitCount += code.width; bitCount >= 8; bitCount -= 8, bits >>= 8)
            packed.push_back(static_cast<uint8_t>(bits));
    }
    // A partial last byte is padded with zero bits.
    if (bitCount > 0)
        packed.push_back(static_cast<uint8_t>(bits));
    return packed;
}

std::vector<uint8_t> GifImageData(int minimumCodeSize, const std::vector<LzwCode> &codes)
{
    const std::vector<uint8_t> packed = PackedLzwCodes(codes);
    std::vector<uint8_t> data{static_cast<uint8_t>(minimumCodeSize)};
    // A sub-block holds at most 255 bytes after its length byte, so 600 packed bytes give blocks
    // of 255, 255 and 90.
    for (size_t i = 0; i < packed.size(); i += 255) {
        const size_t length = std::min<size_t>(255, packed.size() - i);
        data.push_back(static_cast<uint8_t>(length));
        data.insert(data.end(), packed.begin() + static_cast<ptrdiff_t>(i),
                    packed.begin() + static_cast<ptrdiff_t>(i + length));
    }
    // A zero-length block ends the data.
    data.push_back(0);
    return data;
}

std::vector<uint8_t> ZerosInZlib(uint32_t mebibytes)
{
    const std::vector<uint8_t> mebibyte(1 << 20);
    z_stream z{};
    deflateInit(&z, 9);
    const auto deflated = [&](int flush, bool withInput) {
        std::vector<uint8_t> out(64 << 10);
        z.next_in = const_cast<Bytef *>(mebibyte.data());
        z.avail_in = withInput ? static_cast<uInt>(mebibyte.size()) : 0;
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    // The first MiB carries the zlib header and is kept apart; the repeated block comes from the
    // second MiB and is checked against a third.
    std::vector<uint8_t> stream = deflated(Z_FULL_FLUSH, true);
    const std::vector<uint8_t> repeated = deflated(Z_FULL_FLUSH, true);
    if (deflated(Z_FULL_FLUSH, true) != repeated)
        throw std::logic_error("zlib compressed one MiB of zeros two ways after a full flush");
    std::vector<uint8_t> ending = deflated(Z_FINISH, false);
    deflateEnd(&z);
    for (uint32_t i = 1; i < mebibytes; ++i)
        stream.insert(stream.end(), repeated.begin(), repeated.end());
    // The compressor's Adler-32 covers the three MiB it was fed, so its four trailer bytes are
    // dropped and replaced with a checksum for the requested size.
    ending.resize(ending.size() - 4);
    stream.insert(stream.end(), ending.begin(), ending.end());
    // Adler-32 of n zeros: the low sum stays 1, the high one counts the bytes.
    const uint32_t adler = static_cast<uint32_t>((uint64_t{mebibytes} << 20) % 65521) << 16 | 1;
    // The checksum is written high byte first, as zlib stores it.
    for (int shift : {24, 16, 8, 0})
        stream.push_back(static_cast<uint8_t>(adler >> shift));
    return stream;
}

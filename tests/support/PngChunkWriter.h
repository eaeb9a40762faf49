#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Builds PNG byte streams chunk by chunk, with correct CRCs unless asked otherwise,
// so tests can state exactly the chunk sequence a case needs.
class PngChunkWriter {
public:
    using Bytes = std::vector<uint8_t>;

    PngChunkWriter() : bytes_{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A} {}
    // Streams of the PNG family's other members start with their own signatures.
    static PngChunkWriter Mng() { return PngChunkWriter({0x8A, 0x4D, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}); }
    static PngChunkWriter Jng() { return PngChunkWriter({0x8B, 0x4A, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}); }

    PngChunkWriter &Chunk(const std::string &type, const Bytes &data, bool corruptCrc = false);
    // A chunk whose length field says `declaredLength` while only `data` follows.
    PngChunkWriter &ChunkWithLength(const std::string &type, uint32_t declaredLength, const Bytes &data);
    PngChunkWriter &Header(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType, uint8_t interlace = 0);
    // IDAT with the zlib-compressed scanlines (each already starting with its filter byte).
    PngChunkWriter &ImageData(const Bytes &scanlines);
    PngChunkWriter &End() { return Chunk("IEND", {}); }
    PngChunkWriter &AnimationControl(uint32_t frames, uint32_t loops);
    PngChunkWriter &FrameControl(uint32_t sequence, uint32_t width, uint32_t height, uint32_t x = 0, uint32_t y = 0,
                                 uint16_t delayNum = 1, uint16_t delayDen = 10, uint8_t disposeOp = 0,
                                 uint8_t blendOp = 0);
    PngChunkWriter &FrameData(uint32_t sequence, const Bytes &scanlines);

    const Bytes &Data() const { return bytes_; }

    static Bytes U32(uint32_t v);
    static Bytes Compress(const Bytes &raw);
    // Filter-0 scanlines of an 8-bit RGBA picture whose pixel (x, y) is `pixel(x, y)`.
    template <class F> static Bytes RgbaScanlines(int width, int height, F pixel)
    {
        Bytes raw;
        for (int y = 0; y < height; ++y) {
            raw.push_back(0);
            for (int x = 0; x < width; ++x) {
                const uint32_t v = pixel(x, y);
                raw.insert(raw.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
            }
        }
        return raw;
    }

private:
    explicit PngChunkWriter(Bytes signature) : bytes_(std::move(signature)) {}

    Bytes bytes_;
};

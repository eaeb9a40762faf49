#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct libdeflate_decompressor;

// Raw deflate data inflated in one call where all of it is at hand and the size of what it holds is known:
// several times quicker than zlib's streaming. It only answers whether the data filled the room exactly and
// ended there; anything else (damaged data, more or fewer bytes) is left to RawInflater, whose errors the
// program reports.
class WholeInflater {
public:
    WholeInflater();
    ~WholeInflater();
    WholeInflater(const WholeInflater &) = delete;
    WholeInflater &operator=(const WholeInflater &) = delete;

    // Whether `deflated` inflated to exactly `out`'s size. Bytes after the end of the deflate data are left alone.
    bool Fill(std::span<const uint8_t> deflated, std::span<uint8_t> out);

private:
    struct FreeDecompressor {
        void operator()(libdeflate_decompressor *decompressor) const;
    };
    std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor_;
};

/*
 * Holds one libdeflate decompressor for the object's whole life, freed through the custom deleter,
 * and reuses it for every Fill.
 */
#include "WholeInflater.h"

#include <libdeflate.h>

void WholeInflater::FreeDecompressor::operator()(libdeflate_decompressor *decompressor) const
{
    libdeflate_free_decompressor(decompressor);
}

WholeInflater::WholeInflater() : decompressor_(libdeflate_alloc_decompressor())
{
}

WholeInflater::~WholeInflater() = default;

bool WholeInflater::Fill(std::span<const uint8_t> deflated, std::span<uint8_t> out)
{
    if (!decompressor_)
        return false;
    size_t consumed = 0;
    size_t produced = 0;
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        decompressor_.get(), deflated.data(), deflated.size(), out.data(), out.size(), &consumed, &produced);
    // Given a produced-byte count, libdeflate reports success even for shorter output, so the
    // count must match too.
    return result == LIBDEFLATE_SUCCESS && produced == out.size();
}

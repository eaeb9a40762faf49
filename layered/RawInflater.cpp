/*
 * Decompresses raw deflate data, with no zlib or gzip wrapper because of the negative window bits,
 * from one memory buffer into buffers the caller supplies. Restart points the same zlib state at
 * new input, and Fill either writes exactly the requested number of bytes or throws.
 */
#include "RawInflater.h"

#include "Exceptions.h"

#include <algorithm>

RawInflater::RawInflater(const uint8_t *data, size_t size)
{
    if (inflateInit2(&z_, -15) != Z_OK)
        throw Exception("Cannot start deflate decompression");
    z_.next_in = const_cast<Bytef *>(data);
    z_.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
}

void RawInflater::Restart(const uint8_t *data, size_t size)
{
    inflateReset(&z_);
    z_.next_in = const_cast<Bytef *>(data);
    z_.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
}

RawInflater::~RawInflater()
{
    inflateEnd(&z_);
}

void RawInflater::Fill(uint8_t *out, size_t size)
{
    while (size > 0) {
        // avail_out is 32 bits wide, so output is handed over in steps of at most 2^30 bytes.
        const auto step = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
        z_.next_out = out;
        z_.avail_out = step;
        const int status = inflate(&z_, Z_NO_FLUSH);
        const size_t produced = step - z_.avail_out;
        out += produced;
        size -= produced;
        if (size == 0)
            return;
        if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_NEED_DICT)
            throw Exception(z_.msg ? z_.msg : "Deflate data error");
        // Either the data ended or zlib made no progress before the request was filled; both are
        // treated as a short read.
        if (status == Z_STREAM_END || produced == 0)
            throw EStreamError("Stream read error");
    }
}

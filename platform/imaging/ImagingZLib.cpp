/*
 * Wraps zlib's deflate and inflate for the imaging kit, feeding buffers of any size_t length
 * through zlib's 32-bit counters in pieces. CompressBuf and DecompressBuf each run a whole stream
 * in one call and end it before returning. TInflater instead keeps a stream and its input position
 * open between Read calls, so a reader can pull the output in portions.
 */
#include "ImagingZLib.h"

#include <algorithm>
#include <limits>
#include <string>
#include <zlib.h>

namespace Imaging {

namespace {

[[noreturn]] void RaiseZLib(int code)
{
    throw EDecompressionError(std::string("zlib: ") + zError(code));
}

} // namespace

std::vector<uint8_t> CompressBuf(const uint8_t *data, size_t size, int level, int strategy)
{
    z_stream stream{};
    // Window bits of MAX_WBITS give a zlib-wrapped stream with header and checksum, the form
    // inflateInit below expects; memory level 8 is zlib's default.
    int code = deflateInit2(&stream, level, Z_DEFLATED, MAX_WBITS, 8, strategy);
    if (code != Z_OK)
        throw ECompressionError(std::string("zlib: ") + zError(code));
    std::vector<uint8_t> output;
    uint8_t chunk[65536];
    size_t consumed = 0;
    // Runs at least once, so an empty input still gets Z_FINISH and yields a complete, empty zlib
    // stream.
    do {
        // zlib counts in 32 bits; the input is handed over in pieces it can count.
        const size_t piece = std::min<size_t>(size - consumed, std::numeric_limits<uInt>::max());
        stream.next_in = const_cast<Bytef *>(data + consumed);
        stream.avail_in = static_cast<uInt>(piece);
        const bool last = consumed + piece == size;
        // deflate is called again while it fills the whole chunk, because a full chunk means more
        // output may be pending; a partly filled chunk means this piece's input is used up.
        do {
            stream.next_out = chunk;
            stream.avail_out = sizeof chunk;
            code = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            if (code == Z_STREAM_ERROR) {
                deflateEnd(&stream);
                throw ECompressionError(std::string("zlib: ") + zError(code));
            }
            output.insert(output.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
        } while (stream.avail_out == 0);
        consumed += piece;
    } while (consumed < size);
    deflateEnd(&stream);
    return output;
}

std::vector<uint8_t> DecompressBuf(const uint8_t *data, size_t size, size_t outputSize)
{
    std::vector<uint8_t> output;
    z_stream stream{};
    int code = inflateInit(&stream);
    if (code != Z_OK)
        RaiseZLib(code);
    // The buffer grows with what the data gives, so a short stream announcing a large picture
    // costs what it holds. zlib counts in 32 bits; larger buffers are fed and filled in pieces.
    constexpr size_t piece = std::numeric_limits<uInt>::max();
    constexpr size_t firstRoom = 65536;
    size_t consumed = 0;
    size_t produced = 0;
    // The loop ends on any code but Z_OK, once outputSize bytes exist, or when the input is used
    // up and zlib left output room, meaning it has nothing more to give.
    do {
        // The buffer doubles when full, starting at 64 KiB and capped at outputSize: for 200000
        // the sizes go 65536, 131072, 200000.
        if (produced == output.size())
            output.resize(std::min(outputSize, std::max(firstRoom, produced * 2)));
        const size_t inputPiece = std::min(size - consumed, piece);
        const size_t outputPiece = std::min(output.size() - produced, piece);
        stream.next_in = const_cast<Bytef *>(data + consumed);
        stream.avail_in = static_cast<uInt>(inputPiece);
        stream.next_out = output.data() + produced;
        stream.avail_out = static_cast<uInt>(outputPiece);
        code = inflate(&stream, Z_NO_FLUSH);
        consumed += inputPiece - stream.avail_in;
        produced += outputPiece - stream.avail_out;
    } while (code == Z_OK && produced < outputSize && (consumed < size || stream.avail_out == 0));
    inflateEnd(&stream);
    // A buffer error only means the data or the room ran out: the bytes present are kept.
    if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR)
        RaiseZLib(code);
    output.resize(produced);
    return output;
}

struct TInflater::State {
    z_stream stream{};
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t consumed = 0;
    bool ended = false;
};

TInflater::TInflater(const uint8_t *data, size_t size) : state_(std::make_unique<State>())
{
    state_->data = data;
    state_->size = size;
    const int code = inflateInit(&state_->stream);
    if (code != Z_OK)
        RaiseZLib(code);
}

TInflater::~TInflater()
{
    inflateEnd(&state_->stream);
}

size_t TInflater::Read(uint8_t *out, size_t size)
{
    constexpr size_t piece = std::numeric_limits<uInt>::max();
    State &s = *state_;
    size_t produced = 0;
    while (!s.ended && produced < size) {
        const size_t inputPiece = std::min(s.size - s.consumed, piece);
        const size_t outputPiece = std::min(size - produced, piece);
        s.stream.next_in = const_cast<Bytef *>(s.data + s.consumed);
        s.stream.avail_in = static_cast<uInt>(inputPiece);
        s.stream.next_out = out + produced;
        s.stream.avail_out = static_cast<uInt>(outputPiece);
        const int code = inflate(&s.stream, Z_NO_FLUSH);
        s.consumed += inputPiece - s.stream.avail_in;
        produced += outputPiece - s.stream.avail_out;
        // A buffer error only means the data ran out: what came is kept.
        if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR)
            RaiseZLib(code);
        // The stream counts as finished after Z_STREAM_END or Z_BUF_ERROR, or once all input is
        // taken while output room remains; a call that ends with the output exactly full tries
        // again on the next Read.
        if (code != Z_OK || (s.consumed == s.size && s.stream.avail_out != 0))
            s.ended = true;
    }
    return produced;
}

} // namespace Imaging

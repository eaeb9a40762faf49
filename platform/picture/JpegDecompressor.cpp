#include "JpegDecompressor.h"

#include "CheckedSize.h"
#include "Exceptions.h"

#include <algorithm>
#include <climits>
#include <jerror.h>

// Runs one libjpeg call; a fatal error inside it jumps back here and is raised as an exception.
// Nothing with a destructor may live between the jump target and libjpeg, hence a macro over a plain block.
#define JPEG_GUARDED(statement)                                                                                        \
    do {                                                                                                               \
        if (sigsetjmp(error_.jump, 0) != 0)                                                                            \
            throw FPImageException(error_.message);                                                                    \
        statement;                                                                                                     \
    } while (false)

namespace {
constexpr size_t InputBufferSize = 64 * 1024;

// The program's own libjpeg messages, numbered from JpegDecompressor::TooManyScansCode.
const char *const OwnMessages[] = {"Too many scans in progressive JPEG (more than %d)",
                                   "Progressive JPEG scans walk too many blocks (more than %d)", nullptr};
} // namespace

JpegDecompressor::JpegDecompressor(TStream &stream) : stream_(stream), buffer_(InputBufferSize)
{
    info_.err = jpeg_std_error(&error_.pub);
    error_.pub.error_exit = ErrorExit;
    error_.pub.emit_message = EmitMessage;
    error_.pub.output_message = OutputMessage;
    error_.pub.addon_message_table = OwnMessages;
    error_.pub.first_addon_message = TooManyScansCode;
    error_.pub.last_addon_message = TooManyBlocksCode;
    JPEG_GUARDED(jpeg_create_decompress(&info_));
    created_ = true;
    // libjpeg's own allocations (coefficient buffers of progressive pictures) beyond a picture's worth
    // of RGBA fail with its message.
    info_.mem->max_memory_to_use = static_cast<long>(CheckedSize::MaxPixelCount() * 4);
    source_.pub.init_source = InitSource;
    source_.pub.fill_input_buffer = FillInputBuffer;
    source_.pub.skip_input_data = SkipInputData;
    source_.pub.resync_to_restart = jpeg_resync_to_restart;
    source_.pub.term_source = TermSource;
    source_.stream = &stream_;
    source_.startOfFile = true;
    source_.buffer = buffer_.data();
    source_.bufferSize = buffer_.size();
    info_.src = &source_.pub;
    // libjpeg reports progress before each step of reading input, so a new scan is seen before it is walked.
    progress_.pub.progress_monitor = RefuseScansPastLimit;
    info_.progress = &progress_.pub;
}

JpegDecompressor::~JpegDecompressor()
{
    if (created_)
        jpeg_destroy_decompress(&info_);
}

void JpegDecompressor::ErrorExit(j_common_ptr info)
{
    auto *error = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, error->message);
    siglongjmp(error->jump, 1);
}

uint64_t JpegDecompressor::MaxBlocksWalked()
{
    return MaxScanCount * (CheckedSize::MaxPixelCount() / 256);
}

void JpegDecompressor::RefuseScansPastLimit(j_common_ptr info)
{
    if (!info->is_decompressor)
        return;
    auto *picture = reinterpret_cast<j_decompress_ptr>(info);
    auto *progress = reinterpret_cast<ProgressMonitor *>(picture->progress);
    if (picture->input_scan_number == progress->scan)
        return;
    progress->scan = picture->input_scan_number;
    if (progress->scan > MaxScanCount)
        ERREXIT1(info, TooManyScansCode, MaxScanCount);
    for (int i = 0; i < picture->comps_in_scan; ++i) {
        const jpeg_component_info &component = *picture->cur_comp_info[i];
        progress->blocksWalked += uint64_t{component.width_in_blocks} * component.height_in_blocks;
    }
    if (progress->blocksWalked > MaxBlocksWalked())
        ERREXIT1(info, TooManyBlocksCode, static_cast<int>(std::min<uint64_t>(MaxBlocksWalked(), INT_MAX)));
}

boolean JpegDecompressor::FillInputBuffer(j_decompress_ptr info)
{
    auto *source = reinterpret_cast<SourceManager *>(info->src);
    if (source->startOfFile) {
        // A picture already in memory is read where it lies, as one buffer holding the rest of the stream; the
        // stream then stands at its end, as after reading that buffer.
        if (const std::span<const uint8_t> inMemory = BytesInMemory(*source->stream); !inMemory.empty()) {
            source->stream->SetPosition(source->stream->Size());
            source->pub.next_input_byte = inMemory.data();
            source->pub.bytes_in_buffer = inMemory.size();
            source->startOfFile = false;
            return TRUE;
        }
    }
    int64_t count = -1;
    try {
        count = source->stream->Read(source->buffer, static_cast<int64_t>(source->bufferSize));
    } catch (...) {
        count = -1;
    }
    if (count < 0)
        ERREXIT(info, JERR_FILE_READ);
    if (count == 0) {
        if (source->startOfFile)
            ERREXIT(info, JERR_INPUT_EMPTY);
        // A truncated file ends the picture where the data ends, as if its end marker followed.
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        source->endInserted = true;
        count = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = static_cast<size_t>(count);
    source->startOfFile = false;
    return TRUE;
}

void JpegDecompressor::SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    auto *source = reinterpret_cast<SourceManager *>(info->src);
    while (static_cast<size_t>(count) > source->pub.bytes_in_buffer) {
        count -= static_cast<long>(source->pub.bytes_in_buffer);
        FillInputBuffer(info);
    }
    source->pub.next_input_byte += count;
    source->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void JpegDecompressor::ReadHeader()
{
    JPEG_GUARDED(jpeg_read_header(&info_, TRUE));
}

void JpegDecompressor::CalcOutputDimensions()
{
    JPEG_GUARDED(jpeg_calc_output_dimensions(&info_));
}

void JpegDecompressor::Start()
{
    JPEG_GUARDED(jpeg_start_decompress(&info_));
}

namespace {
JDIMENSION ReadRows(j_decompress_ptr info, JSAMPROW *rows, JDIMENSION count)
{
    JDIMENSION done = 0;
    while (done < count && info->output_scanline < info->output_height)
        done += jpeg_read_scanlines(info, rows + done, count - done);
    return done;
}
} // namespace

JDIMENSION JpegDecompressor::ReadScanlines(JSAMPROW *rows, JDIMENSION count)
{
    // No local may change between the jump target and libjpeg, so the result is returned straight away.
    JPEG_GUARDED(return ReadRows(&info_, rows, count));
    return 0;
}

void JpegDecompressor::Finish()
{
    JPEG_GUARDED(jpeg_finish_decompress(&info_));
}

void JpegDecompressor::ReturnUnreadBytes()
{
    if (!source_.endInserted)
        stream_.Seek(-static_cast<int64_t>(source_.pub.bytes_in_buffer));
    source_.pub.bytes_in_buffer = 0;
}

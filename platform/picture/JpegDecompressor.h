#pragma once

#include "Streams.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

// A libjpeg decompression object that reads from a TStream. libjpeg reports a fatal error by a
// long jump back into the call that ran it, which raises FPImageException with libjpeg's message;
// warnings and trace output are dropped, so bad data never ends the process or prints.
class JpegDecompressor {
public:
    // Progressive pictures may hold any number of scans and each one walks every block of its components,
    // while encoders write a dozen or so; a picture with more scans than this is refused.
    static constexpr int MaxScanCount = 300;
    // libjpeg's message numbers for the refusals, above the library's own numbers.
    static constexpr int TooManyScansCode = 1000;
    static constexpr int TooManyBlocksCode = 1001;
    // The blocks all scans together may walk: as many as MaxScanCount scans of a grey picture of 1/256
    // of the pixel limit (8192 x 8192 by default), so that fewer scans of a bigger picture are refused too.
    static uint64_t MaxBlocksWalked();

    explicit JpegDecompressor(TStream &stream);
    ~JpegDecompressor();
    JpegDecompressor(const JpegDecompressor &) = delete;
    JpegDecompressor &operator=(const JpegDecompressor &) = delete;

    jpeg_decompress_struct &Info() { return info_; }

    void ReadHeader();
    void CalcOutputDimensions();
    void Start();
    // Fills `rows` in order until all of them are read or the picture ends; returns the rows read.
    JDIMENSION ReadScanlines(JSAMPROW *rows, JDIMENSION count);
    void Finish();
    // Gives the bytes read ahead but not used back to the stream, so it stands right after the picture.
    void ReturnUnreadBytes();
    // libjpeg's message number of the last fatal error, for callers that report it.
    int ErrorCode() const { return error_.pub.msg_code; }

private:
    struct ErrorManager {
        jpeg_error_mgr pub;
        sigjmp_buf jump;
        char message[JMSG_LENGTH_MAX];
    };
    struct SourceManager {
        jpeg_source_mgr pub;
        TStream *stream;
        bool startOfFile;
        bool endInserted;
        JOCTET *buffer;
        size_t bufferSize;
    };

    static void ErrorExit(j_common_ptr info);
    static void RefuseScansPastLimit(j_common_ptr info);
    static void EmitMessage(j_common_ptr, int) {}
    static void OutputMessage(j_common_ptr) {}
    static void InitSource(j_decompress_ptr) {}
    static boolean FillInputBuffer(j_decompress_ptr info);
    static void SkipInputData(j_decompress_ptr info, long count);
    static void TermSource(j_decompress_ptr) {}

    TStream &stream_;
    std::vector<JOCTET> buffer_;
    ErrorManager error_{};
    SourceManager source_{};
    struct ProgressMonitor {
        jpeg_progress_mgr pub;
        int scan;
        uint64_t blocksWalked;
    };
    ProgressMonitor progress_{};
    jpeg_decompress_struct info_{};
    bool created_ = false;
};

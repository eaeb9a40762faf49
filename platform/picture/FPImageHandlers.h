#pragma once

#include "FPImage.h"
#include "Streams.h"

#include <memory>

class TBGRABitmap;

// Root of every image reader and writer: the progress handler and the stream and
// image bound during one operation (both empty outside it).
class TFPCustomImageHandler {
public:
    TFPCustomImageHandler() = default;
    virtual ~TFPCustomImageHandler() = default;
    TFPCustomImageHandler(const TFPCustomImageHandler &) = delete;
    TFPCustomImageHandler &operator=(const TFPCustomImageHandler &) = delete;

    TFPImgProgressEvent OnProgress;

    // Calls the progress handler when one is set, else the bound image's own notification.
    void ReportProgress(TFPImgProgressStage stage, int percent, bool redrawNow, const TRect &rect,
                        const std::string &msg, bool &continueFlag);

protected:
    TStream *theStream_ = nullptr;
    TFPCustomImage *theImage_ = nullptr;
};

class TFPCustomImageReader : public TFPCustomImageHandler {
public:
    // Public read: checks the stream with the reader's probe, then decodes into `image`
    // (a new TFPMemoryImage when none is given, returned to the caller).
    // Raises "No stream to write to" without a stream and "Wrong image format" when the probe refuses.
    TFPCustomImage *ReadImage(TStream *stream, TFPCustomImage *image);
    std::unique_ptr<TFPCustomImage> ReadImage(TStream *stream);

    // Public content check; the stream position is not restored.
    bool CheckStream(TStream *stream);

    // Size without decoding; (-1, -1) when the reader cannot tell.
    virtual std::pair<int, int> PeekImageSize(TStream &stream);

protected:
    virtual void ReadImageData(TStream &stream, TFPCustomImage &image) = 0;
    virtual bool ProbeImageData(TStream &stream) = 0;
};

struct TQuickImageInfo {
    int Width = 0;
    int Height = 0;
    int ColorDepth = 0;
    int AlphaDepth = 0;
    bool operator==(const TQuickImageInfo &) const = default;
};

// Readers that can tell a picture's size cheaply and decode a reduced preview.
class TBGRAImageReader : public TFPCustomImageReader {
public:
    // Reads from the current position; all four fields 0 when the header is not valid.
    virtual TQuickImageInfo PeekImageInfo(TStream &stream) = 0;
    // A reduced preview no larger than the asked size, and the picture's full size.
    virtual std::unique_ptr<TBGRABitmap> DecodeDraftBitmap(TStream &stream, int maxWidth, int maxHeight,
                                                           int &outOriginalWidth, int &outOriginalHeight) = 0;
};

class TFPCustomImageWriter : public TFPCustomImageHandler {
public:
    // Public write: raises "No image to write" / "No stream to write to", empties the stream, encodes.
    void WriteImage(TStream *stream, TFPCustomImage *image);

protected:
    virtual void InternalWrite(TStream &stream, TFPCustomImage &image) = 0;
};

/*
 * Carries out the steps every read and write shares: check the arguments, bind the stream and
 * image to the handler, then pass the work to the subclass's probe, decoder or encoder.
 * BindingScope clears both bindings on every exit, exceptions included, so ReportProgress reaches
 * the bound image only while an operation runs.
 */
#include "FPImageHandlers.h"

#include "Exceptions.h"

namespace {

// Clears an operation's bindings on every way out.
class BindingScope {
public:
    // Holds references to the handler's own fields, so the destructor clears those fields
    // themselves.
    BindingScope(TStream *&stream, TFPCustomImage *&image) : stream_(stream), image_(image) {}
    ~BindingScope()
    {
        stream_ = nullptr;
        image_ = nullptr;
    }
    BindingScope(const BindingScope &) = delete;
    BindingScope &operator=(const BindingScope &) = delete;

private:
    TStream *&stream_;
    TFPCustomImage *&image_;
};

} // namespace

void TFPCustomImageHandler::ReportProgress(TFPImgProgressStage stage, int percent, bool redrawNow, const TRect &rect,
                                           const std::string &msg, bool &continueFlag)
{
    if (OnProgress)
        OnProgress(stage, percent, redrawNow, rect, msg, continueFlag);
    else if (theImage_)
        theImage_->Progress(stage, percent, redrawNow, rect, msg, continueFlag);
}

TFPCustomImage *TFPCustomImageReader::ReadImage(TStream *stream, TFPCustomImage *image)
{
    if (!stream)
        throw FPImageException("No stream to write to");
    if (!image)
        throw FPImageException("No image to read into");
    BindingScope scope(theStream_, theImage_);
    theStream_ = stream;
    theImage_ = image;
    if (image->UsePalette())
        image->Palette().Clear();
    // The stream is already bound here, so CheckStream leaves the binding in place for the decode
    // that follows.
    if (!CheckStream(stream))
        throw FPImageException("Wrong image format");
    ReadImageData(*stream, *image);
    return image;
}

std::unique_ptr<TFPCustomImage> TFPCustomImageReader::ReadImage(TStream *stream)
{
    auto image = std::make_unique<TFPMemoryImage>();
    ReadImage(stream, image.get());
    return image;
}

bool TFPCustomImageReader::CheckStream(TStream *stream)
{
    if (!stream)
        throw FPImageException("No stream to write to");
    // A standalone call binds the stream only for the probe; the Unbind guard clears it again even
    // if the probe throws.
    const bool wasBound = theStream_ != nullptr;
    if (!wasBound)
        theStream_ = stream;
    struct Unbind {
        TStream *&bound;
        bool keep;
        ~Unbind()
        {
            if (!keep)
                bound = nullptr;
        }
    } unbind{theStream_, wasBound};
    return ProbeImageData(*stream);
}

std::pair<int, int> TFPCustomImageReader::PeekImageSize(TStream &)
{
    return {-1, -1};
}

void TFPCustomImageWriter::WriteImage(TStream *stream, TFPCustomImage *image)
{
    if (!image)
        throw FPImageException("No image to write");
    if (!stream)
        throw FPImageException("No stream to write to");
    BindingScope scope(theStream_, theImage_);
    theStream_ = stream;
    theImage_ = image;
    // The stream is emptied before encoding so that no earlier content remains after a shorter
    // image.
    stream->SetPosition(0);
    stream->SetSize(0);
    InternalWrite(*stream, *image);
}

#pragma once

#include "BGRABitmap.h"
#include "BGRAImageFormat.h"
#include "BGRALoadingOptions.h"
#include "FPImageHandlers.h"
#include "Streams.h"

#include <string>

// Filling a bitmap from a file, a stream or a program resource, and writing it out.
// A load decodes into a fresh bitmap and swaps it in only when the reader succeeded, so a
// failed load leaves the target exactly as it was. Every file save goes through
// WriteFileAtomically, so a failing writer never destroys the existing file.
// Readers and writers passed in stay the caller's; those created here are released here.
class TUniversalDrawer {
public:
    // By content, with the file's extension as a hint. File loads clear the colour of fully
    // transparent pixels unless asked to keep it.
    static void LoadFromFile(TBGRABitmap &bitmap, const std::string &fileName, TBGRALoadingOptions options = {});
    static void LoadFromFile(TBGRABitmap &bitmap, const std::string &fileName, TFPCustomImageReader &reader,
                             TBGRALoadingOptions options = {});

    // By content from the stream's position, without a hint. Stream loads keep transparent colours by default.
    static void LoadFromStream(TBGRABitmap &bitmap, TStream &stream,
                               TBGRALoadingOptions options = {loKeepTransparentRGB});
    // The core load: the reader checks and decodes, the options apply around it.
    static void LoadFromStream(TBGRABitmap &bitmap, TStream &stream, TFPCustomImageReader &reader,
                               TBGRALoadingOptions options = {loKeepTransparentRGB});

    // A picture embedded in the program (TBGRAResourceManager), by content with its extension as hint.
    static void LoadFromProgramResource(TBGRABitmap &bitmap, const std::string &resourceName,
                                        TBGRALoadingOptions options = {loKeepTransparentRGB});
    static void LoadFromProgramResource(TBGRABitmap &bitmap, const std::string &resourceName,
                                        TFPCustomImageReader &reader,
                                        TBGRALoadingOptions options = {loKeepTransparentRGB});

    // In the format the file name's extension names.
    static void SaveToFile(TBGRABitmap &bitmap, const std::string &fileName);
    static void SaveToFile(TBGRABitmap &bitmap, const std::string &fileName, TFPCustomImageWriter &writer);

    // Replaces whatever the stream held with the picture in the format's registered writer.
    static void SaveToStreamInFormat(TBGRABitmap &bitmap, TStream &stream, TBGRAImageFormat format);
    static void SaveToStreamInPngFormat(TBGRABitmap &bitmap, TStream &stream);
};

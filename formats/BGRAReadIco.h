#pragma once

#include "FPImageHandlers.h"

#include <cstdint>
#include <set>
#include <span>
#include <vector>

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// One picture of an icon or cursor file, as its directory and its data describe it. Entries may
// share their bytes, so an entry names where its bytes lie instead of holding them.
struct TIconEntry {
    int Width = 0;
    int Height = 0;
    TPixelFormat Format = pfDevice;
    bool IsPng = false;
    size_t Offset = 0;
    size_t Size = 0;
};

// The icon and cursor container: a 6-byte header and 16-byte directory entries
// pointing at device-independent bitmaps with masks or at PNG pictures.
class TIconContainer {
public:
    // Raises "Invalid icon file" when the header, a directory entry or an entry's data lies outside the stream.
    void LoadFromStream(TStream &stream);
    int Count() const { return static_cast<int>(entries_.size()); }
    const TIconEntry &Entry(int index) const { return entries_.at(static_cast<size_t>(index)); }
    // Decodes an entry's colours and transparency into the image.
    void DecodeEntry(int index, TFPCustomImage &image) const;
    // Bytes of picture data held, the file's once however many entries point into it.
    size_t DataBytesHeld() const { return bytes_.size(); }

private:
    std::span<const uint8_t> EntryBytes(const TIconEntry &entry) const
    {
        return {bytes_.data() + entry.Offset, entry.Size};
    }

    std::vector<uint8_t> bytes_;
    std::vector<TIconEntry> entries_;
};

// Picks the picture closest to the preferred size (the largest without a preference)
// and decodes it; deeper pictures of the same size win.
class TBGRAReaderIcoOrCur : public TFPCustomImageReader {
public:
    int PreferredWidth = 0;
    int PreferredHeight = 0;

    virtual std::set<uint8_t> AcceptedTypes() const = 0;

protected:
    bool ProbeImageData(TStream &stream) override;
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
};

class TBGRAReaderIco : public TBGRAReaderIcoOrCur {
public:
    std::set<uint8_t> AcceptedTypes() const override { return {1, 2}; }
};

class TBGRAReaderCur : public TBGRAReaderIcoOrCur {
public:
    std::set<uint8_t> AcceptedTypes() const override { return {2}; }
};

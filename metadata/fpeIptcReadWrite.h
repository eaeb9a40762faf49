#pragma once

#include "Streams.h"
#include "fpeIptcData.h"
#include "fpeMetadata.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Reads IPTC datasets into the container's TIptcData, which is created before the reader
// runs: from the Photoshop resource blocks of a JPEG's APP13 segment, or from the bytes
// of a TIFF file's IPTC tag.
class TIPTCReader : public TBasicMetadataReader {
public:
    using TBasicMetadataReader::TBasicMetadataReader;

    // Whether the bytes at the stream's position begin with the Photoshop signature;
    // the position is kept.
    static bool CheckSignature(TStream &stream);

    // The APP13 payload from the stream's position to its end: the signature, then the
    // resource blocks. Every block is kept; the IPTC block ($0404) is kept without data
    // and its datasets become tags. The stream's end bounds the blocks, so a JPEG walk
    // hands over a stream holding just the segment's payload. The stream is left after
    // the last block read.
    void ReadFromStream(TStream &stream, TImgFormat format) override;
    // One block after its "8BIM" signature; false, with nothing read, when the stream
    // ends inside its head or the block claims more bytes than remain.
    bool ReadImageResourceBlock(TStream &stream, uint16_t &id, std::string &name, std::vector<uint8_t> &data);
    // A sequence of datasets; the tags read before are dropped, the blocks stay.
    void ReadIPTCData(std::span<const uint8_t> bytes);
    // One dataset after its marker byte; none for a dataset that is skipped. A dataset
    // that runs past the end moves `position` to the end.
    std::unique_ptr<TTag> ReadIptcDataset(std::span<const uint8_t> bytes, size_t &position);

private:
    TIptcData &IptcData() const { return *ImgInfo().IptcData(); }
    void StoreText(TTag &tag, const std::string &text) const;
};

// Writes the container's IPTC data as a JPEG APP13 segment: the Photoshop signature, then
// the resource blocks in list order, the IPTC block ($0404) holding the datasets. Sizes are
// the true ones, and odd-sized block data is followed by a pad byte they do not count.
class TIPTCWriter : public TBasicMetadataWriter {
public:
    using TBasicMetadataWriter::TBasicMetadataWriter;

    // Only JPEG is accepted.
    void WriteToStream(TStream &stream, TImgFormat format) override;
    int64_t SegmentStart() const { return segmentStart_; }

    // "8BIM", the ID and the name; a name longer than 255 bytes is cut, with a warning.
    void WriteImageResourceHeader(TStream &stream, uint16_t id, const std::string &name);
    // The $0404 block with every tag as datasets.
    void WriteIptcImageResource(TStream &stream, const std::string &name);
    // One dataset per value; raises for a type a dataset cannot hold.
    void WriteIptcTag(TStream &stream, const TTag &tag);
    // The 3-byte head (marker, record, dataset), the size, extended when it needs more than 15 bits, the bytes.
    void WriteDataset(TStream &stream, const uint8_t (&header)[3], std::span<const uint8_t> bytes);

private:
    void WriteResourceData(TStream &stream, std::span<const uint8_t> data);

    int64_t segmentStart_ = -1;
};

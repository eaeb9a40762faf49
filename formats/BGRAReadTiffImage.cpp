// Decoding of the image data of one TIFF directory.
#include "BGRAReadTiff.h"

#include "BGRABitmap.h"
#include "CheckedSize.h"
#include "TiffDecompress.h"
#include "TiffPixels.h"

#include <algorithm>

namespace {

bool IsSupportedSampleSize(uint16_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 12 || bits == 16;
}

bool IsSubsamplingFactor(uint16_t factor)
{
    return factor == 1 || factor == 2 || factor == 4;
}

std::string CompressionName(uint32_t compression)
{
    switch (compression) {
    case 1:
        return "no compression";
    case 2:
        return "CCITT Group 3 1-Dimensional Modified Huffman run length encoding";
    case 3:
        return "CCITT Group 3 fax encoding";
    case 4:
        return "CCITT Group 4 fax encoding";
    case 5:
        return "LZW";
    case 6:
        return "JPEG old style";
    case 7:
        return "JPEG";
    case 8:
        return "Deflate Adobe style";
    case 9:
        return "RFC2301 JBIG white/black";
    case 10:
        return "RFC2301 JBIG color";
    case 32766:
        return "NeXT";
    case 32771:
        return "CCITTRLEW";
    case 32773:
        return "PackBits";
    case 32809:
        return "THUNDERSCAN";
    case 32895:
        return "IT8CTPAD";
    case 32896:
        return "IT8LW";
    case 32897:
        return "IT8MP";
    case 32898:
        return "IT8BL";
    case 32908:
        return "PIXARFILM";
    case 32909:
        return "PIXARLOG";
    case 32946:
        return "Deflate ZLib";
    case 32947:
        return "DCS";
    case 34661:
        return "JBIG";
    case 34676:
        return "SGILOG";
    case 34677:
        return "SGILOG24";
    case 34712:
        return "JP2000";
    default:
        return "unknown(" + std::to_string(compression) + ")";
    }
}

// Where chunk k lies in the stored picture.
struct ChunkGeometry {
    uint32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

} // namespace

TiffSampleLayout TBGRAReaderTiff::CheckSampleLayout(TTiffIFD &ifd)
{
    TiffSampleLayout layout;
    layout.Bits = ReadShortArray(ifd.BitsPerSamplePos);
    const size_t sampleCount = layout.Bits.size();
    if (sampleCount != ifd.SamplesPerPixel)
        RaiseTiffFailure("Samples=" + std::to_string(sampleCount) +
                         " <> SamplesPerPixel=" + std::to_string(ifd.SamplesPerPixel));
    ifd.AlphaBits = 0;
    layout.RegularCount = sampleCount;
    if (ifd.ExtraSamplesPos != 0) {
        const std::vector<uint16_t> extras = ReadShortArray(ifd.ExtraSamplesPos);
        if (extras.size() >= sampleCount)
            RaiseTiffFailure("Samples=" + std::to_string(sampleCount) +
                             " ExtraSampleCnt=" + std::to_string(extras.size()));
        layout.RegularCount = sampleCount - extras.size();
        for (size_t i = 0; i < extras.size(); ++i) {
            if (extras[i] != 1 && extras[i] != 2)
                continue;
            layout.AlphaIndex = static_cast<int>(layout.RegularCount + i);
            layout.Premultiplied = extras[i] == 1;
            ifd.AlphaBits = layout.Bits[layout.AlphaIndex];
        }
    }
    for (size_t i = 0; i < sampleCount; ++i) {
        const uint16_t bits = layout.Bits[i];
        if (bits > 16)
            RaiseTiffFailure("Samples bigger than 16 bit not supported");
        if (!IsSupportedSampleSize(bits))
            RaiseTiffFailure("Only samples of 1, 4, 8, 12 and 16 bit are supported");
        if (i > 0 && (bits == 1) != (layout.Bits[0] == 1))
            RaiseTiffFailure("Cannot mix 1 bit samples with other sample sizes");
        layout.BitsPerPixel += bits;
    }
    ifd.BytesPerPixel = static_cast<uint16_t>(layout.BitsPerPixel / 8);
    layout.All8 = std::all_of(layout.Bits.begin(), layout.Bits.end(), [](uint16_t b) { return b == 8; });
    layout.All16 = std::all_of(layout.Bits.begin(), layout.Bits.end(), [](uint16_t b) { return b == 16; });

    const size_t regular = layout.RegularCount;
    const std::string count = std::to_string(sampleCount);
    switch (ifd.PhotometricInterpretation) {
    case 0:
    case 1:
        if (regular != 1)
            RaiseTiffFailure("gray images expect one sample per pixel, but found " + count);
        ifd.GrayBits = layout.Bits[0];
        break;
    case 2:
        if (regular != 3 && regular != 4)
            RaiseTiffFailure("rgb(a) images expect three or four samples per pixel, but found " + count);
        ifd.RedBits = layout.Bits[0];
        ifd.GreenBits = layout.Bits[1];
        ifd.BlueBits = layout.Bits[2];
        if (regular == 4) {
            if (layout.AlphaIndex >= 0)
                RaiseTiffFailure("Alpha channel specified twice");
            layout.AlphaIndex = 3;
            layout.Premultiplied = false;
            ifd.AlphaBits = layout.Bits[3];
        }
        break;
    case 3:
        if (regular != 1)
            RaiseTiffFailure("palette images expect one sample per pixel, but found " + count);
        if (ifd.ColorMapPos == 0)
            RaiseTiffFailure("Palette not supplied");
        layout.Palette = ReadShortArray(ifd.ColorMapPos);
        if (layout.Palette.size() != size_t{3} << layout.Bits[0])
            RaiseTiffFailure("Palette size mismatch");
        break;
    case 4:
        if (regular != 1)
            RaiseTiffFailure("mask images expect one sample per pixel, but found " + count);
        RaiseTiffFailure("Mask images not handled");
    case 5:
        if (regular != 4)
            RaiseTiffFailure("cmyk images expect four samples per pixel, but found " + count);
        layout.Premultiplied = false;
        ifd.RedBits = layout.Bits[0];
        ifd.GreenBits = layout.Bits[1];
        ifd.BlueBits = layout.Bits[2];
        ifd.GrayBits = layout.Bits[3];
        break;
    case 6:
        if (regular != 3)
            RaiseTiffFailure("YCbCr images expect 3 samples per pixel, but found " + count);
        layout.Premultiplied = false;
        ifd.GrayBits = layout.Bits[0];
        ifd.BlueBits = layout.Bits[1];
        ifd.RedBits = layout.Bits[2];
        ReadYCbCrSettings(ifd, layout);
        break;
    case 8:
    case 9: {
        if (regular != 1 && regular != 3)
            RaiseTiffFailure("L*a*b* colorspace needs either one component for grayscale or three components, but "
                             "found " +
                             std::to_string(regular));
        layout.Premultiplied = false;
        const auto eightOrSixteen = [](uint16_t bits) { return bits == 8 || bits == 16; };
        if (!eightOrSixteen(layout.Bits[0]))
            RaiseTiffFailure("Only 8 bit and 16 bit depth allowed for L* component");
        if (regular == 3) {
            if (!eightOrSixteen(layout.Bits[1]) || !eightOrSixteen(layout.Bits[2]))
                RaiseTiffFailure("Only 8 bit and 16 bit depth allowed for a* and b* component");
            ifd.GreenBits = layout.Bits[0];
            ifd.RedBits = layout.Bits[1];
            ifd.BlueBits = layout.Bits[2];
        } else {
            ifd.GrayBits = layout.Bits[0];
        }
        break;
    }
    default:
        RaiseTiffFailure("Photometric interpretation not handled (" + std::to_string(ifd.PhotometricInterpretation) +
                         ")");
    }
    layout.PaletteStride = layout.Palette.size() / 3;
    return layout;
}

void TBGRAReaderTiff::ReadYCbCrSettings(TTiffIFD &ifd, TiffSampleLayout &layout)
{
    // Without the tag, TIFF's YCbCr data is subsampled 2 x 2.
    layout.SubsamplingX = layout.SubsamplingY = 2;
    if (ifd.YCbCrSubSamplingPos != 0) {
        const std::vector<uint16_t> factors = ReadShortArray(ifd.YCbCrSubSamplingPos);
        if (factors.size() != 2 || !IsSubsamplingFactor(factors[0]) || !IsSubsamplingFactor(factors[1]))
            RaiseTiffFailure("YCbCr subsampling not handled");
        layout.SubsamplingX = factors[0];
        layout.SubsamplingY = factors[1];
    }
    if (ifd.YCbCrCoefficientsPos != 0) {
        const std::vector<float> weights = ReadRationalArray(ifd.YCbCrCoefficientsPos);
        if (weights.size() == 3)
            std::copy(weights.begin(), weights.end(), layout.LumaWeights.begin());
    }
    layout.ReferenceBlackWhite = TYCbCrToRGB::FullRange(layout.Bits[0]);
    if (ifd.ReferenceBlackWhitePos != 0) {
        const std::vector<float> references = ReadRationalArray(ifd.ReferenceBlackWhitePos);
        if (references.size() == 6)
            std::copy(references.begin(), references.end(), layout.ReferenceBlackWhite.begin());
    }
}

std::span<const uint8_t> TBGRAReaderTiff::ReadChunk(uint32_t offset, uint32_t byteCount)
{
    SeekRelative(offset);
    // A chunk running past the end of the stream yields the bytes that are there.
    const size_t available = std::min<uint64_t>(byteCount, data_.size() - position_);
    const std::span<const uint8_t> bytes = std::span<const uint8_t>(data_).subspan(position_, available);
    position_ += available;
    return bytes;
}

void TBGRAReaderTiff::LoadImageFromStream(TTiffIFD &ifd)
{
    if (ifd.ImageWidth == 0 || ifd.ImageHeight == 0)
        return;
    if (ifd.PhotometricInterpretation == 0xFFFFFFFF)
        RaiseTiffFailure("missing PhotometricInterpretation");
    if (ifd.BitsPerSamplePos == 0)
        RaiseTiffFailure("missing BitsPerSample");
    const bool tiled = ifd.TileWidth != 0;
    if (tiled) {
        if (ifd.TileLength == 0)
            RaiseTiffFailure("missing TileLength");
        if (ifd.TileOffsetsPos == 0)
            RaiseTiffFailure("missing TileOffsets");
        if (ifd.TileByteCountsPos == 0)
            RaiseTiffFailure("missing TileByteCounts");
    } else {
        if (ifd.RowsPerStrip == 0)
            RaiseTiffFailure("missing RowsPerStrip");
        if (ifd.StripOffsetsPos == 0)
            RaiseTiffFailure("missing StripOffsets");
        if (ifd.StripByteCountsPos == 0)
            RaiseTiffFailure("missing StripByteCounts");
    }
    if (ifd.PlanarConfiguration > 1)
        RaiseTiffFailure("Planar configuration not handled");

    const uint32_t width = ifd.ImageWidth;
    const uint32_t height = ifd.ImageHeight;
    const uint64_t across = tiled ? CeilDiv(width, ifd.TileWidth) : 1;
    const uint64_t chunkCount =
        tiled ? across * CeilDiv(height, ifd.TileLength) : (uint64_t{height} - 1) / ifd.RowsPerStrip + 1;
    const std::vector<uint32_t> offsets = ReadShortOrLongArray(tiled ? ifd.TileOffsetsPos : ifd.StripOffsetsPos);
    if (offsets.size() < chunkCount)
        RaiseTiffFailure(tiled ? "number of TileCounts is wrong" : "number of StripCounts is wrong");
    const std::vector<uint32_t> byteCounts =
        ReadShortOrLongArray(tiled ? ifd.TileByteCountsPos : ifd.StripByteCountsPos);
    if (byteCounts.size() < chunkCount)
        RaiseTiffFailure(tiled ? "number of TileByteCounts is wrong" : "number of StripByteCounts is wrong");

    const TiffSampleLayout layout = CheckSampleLayout(ifd);

    RequestTargetImage(ifd);
    if (!ifd.TargetImage) {
        ifd.OwnedTargetImage = std::make_unique<TBGRABitmap>();
        ifd.TargetImage = ifd.OwnedTargetImage.get();
    }
    TFPCustomImage &target = *ifd.TargetImage;
    if (auto *bitmap = dynamic_cast<TBGRABitmap *>(&target)) {
        bitmap->ResolutionUnit = ifd.ResolutionUnit == 2   ? TResolutionUnit::ruPixelsPerInch
                                 : ifd.ResolutionUnit == 3 ? TResolutionUnit::ruPixelsPerCentimeter
                                                           : TResolutionUnit::ruNone;
        bitmap->ResolutionX = FractionValue(ifd.XResolution);
        bitmap->ResolutionY = FractionValue(ifd.YResolution);
    }
    CopyTagsToExtras(target, ifd);
    CheckedSize::RequireImageSize(width, height);
    if (ifd.Orientation >= 5)
        target.SetSize(static_cast<int>(height), static_cast<int>(width));
    else
        target.SetSize(static_cast<int>(width), static_cast<int>(height));

    TiffPixelFormat format;
    format.Photometric = ifd.PhotometricInterpretation;
    format.LeastSignificantBitFirst = ifd.FillOrder == 2;
    format.HorizontalPredictor = ifd.Predictor == 2;
    format.BigEndian = bigEndianFile_;
    format.Orientation = ifd.Orientation;
    format.ImageWidth = width;
    format.ImageHeight = height;
    TiffChunkPainter painter(layout, format, target);

    const char *const tooShort = tiled ? "TBGRAReaderTiff.LoadImageFromStream Tile too short ByteCnt="
                                       : "TBGRAReaderTiff.LoadImageFromStream Strip too short ByteCnt=";
    for (uint64_t k = 0; k < chunkCount; ++k) {
        if (byteCounts[k] == 0)
            continue;
        const std::span<const uint8_t> stored = ReadChunk(offsets[k], byteCounts[k]);

        ChunkGeometry chunk;
        if (tiled) {
            chunk.Left = static_cast<uint32_t>((k % across) * ifd.TileWidth);
            chunk.Top = static_cast<uint32_t>((k / across) * ifd.TileLength);
            chunk.Width = std::min(ifd.TileWidth, width - chunk.Left);
            chunk.Height = std::min(ifd.TileLength, height - chunk.Top);
        } else {
            chunk.Top = static_cast<uint32_t>(k * ifd.RowsPerStrip);
            chunk.Width = width;
            chunk.Height = std::min(ifd.RowsPerStrip, height - chunk.Top);
        }
        // What a whole chunk holds, and the most this one can use.
        const uint64_t nominal = tiled ? painter.RequiredBytes(ifd.TileWidth, ifd.TileLength)
                                       : painter.RequiredBytes(width, std::min(ifd.RowsPerStrip, height));
        const uint64_t usable = tiled ? nominal : painter.RequiredBytes(width, chunk.Height);

        std::vector<uint8_t> decoded;
        std::span<const uint8_t> bytes;
        switch (ifd.Compression) {
        case 1:
            bytes = stored;
            break;
        case 5:
            decoded = DecodeLzwChunk(stored, usable);
            bytes = decoded;
            break;
        case 8:
        case 32946: {
            TInflateResult inflated = InflateChunk(stored, nominal, usable);
            if (!inflated.Success)
                RaiseTiffFailure(inflated.Message);
            decoded = std::move(inflated.Bytes);
            bytes = decoded;
            break;
        }
        case 32773:
            decoded = DecodePackBitsChunk(stored);
            bytes = decoded;
            break;
        default:
            RaiseTiffFailure("compression " + CompressionName(ifd.Compression) + " not supported yet");
        }
        if (bytes.empty())
            continue;

        uint32_t strideWidth = chunk.Width;
        uint64_t needed = painter.RequiredBytes(chunk.Width, chunk.Height);
        const auto requireBytes = [&] {
            if (bytes.size() < needed)
                RaiseTiffFailure(
                    tooShort + std::to_string(bytes.size()) + " ChunkWidth=" + std::to_string(chunk.Width) +
                    " ChunkHeight=" + std::to_string(chunk.Height) + " expected=" + std::to_string(needed));
        };
        requireBytes();
        if (tiled && bytes.size() > needed) {
            // Edge tiles are usually stored at full tile size.
            strideWidth = ifd.TileWidth;
            needed = painter.RequiredBytes(strideWidth, chunk.Height);
            requireBytes();
        }

        bool continueReading = true;
        ReportProgress(TFPImgProgressStage::psRunning, 0, false,
                       TRect{0, 0, static_cast<int>(width), static_cast<int>(chunk.Top)}, "", continueReading);
        if (!continueReading)
            return;
        painter.Paint(bytes, chunk.Left, chunk.Top, chunk.Width, chunk.Height, strideWidth);
    }
}

// Decoding of the image data of one TIFF directory.
#include "BGRAReadTiff.h"

#include "BGRABitmap.h"
#include "CheckedSize.h"
#include "TiffCompression.h"
#include "TiffDecompress.h"
#include "TiffPixels.h"

#include <algorithm>

namespace {

// Sample depths the painter accepts; any other width, such as 2 or 32 bits, makes
// CheckSampleLayout fail.
bool IsSupportedSampleSize(uint16_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 12 || bits == 16;
}

// YCbCr subsampling factors accepted for each axis; any other factor fails ReadYCbCrSettings.
bool IsSubsamplingFactor(uint16_t factor)
{
    return factor == 1 || factor == 2 || factor == 4;
}

constexpr uint16_t FloatingPointSampleFormat = 3;

// Beyond a few times the file and the picture, room for a small picture kept in one large tile.
constexpr uint64_t ChunkWalkAllowance = uint64_t{16} << 20;

} // namespace

// Reads BitsPerSample, checks that its count matches SamplesPerPixel, finds the alpha sample, then
// stores each channel's depth in the directory according to the photometric interpretation. For
// example, RGB with ExtraSamples [2] has 4 samples, 3 regular ones, and alpha at index 3, not
// premultiplied. Each mismatch raises, so a returned layout always passed every check.
TiffSampleLayout TBGRAReaderTiff::CheckSampleLayout(TTiffIFD &ifd)
{
    TiffSampleLayout layout;
    layout.Bits = ReadShortArray(ifd.BitsPerSamplePos);
    const size_t sampleCount = layout.Bits.size();
    if (sampleCount != ifd.SamplesPerPixel)
        RaiseTiffFailure("Samples=" + std::to_string(sampleCount) +
                         " <> SamplesPerPixel=" + std::to_string(ifd.SamplesPerPixel));
    // Stays zero unless an alpha sample is found below.
    ifd.AlphaBits = 0;
    layout.RegularCount = sampleCount;
    if (ifd.ExtraSamplesPos != 0) {
        const std::vector<uint16_t> extras = ReadShortArray(ifd.ExtraSamplesPos);
        // At least one regular sample must remain: 3 samples with 3 extra samples fail.
        if (extras.size() >= sampleCount)
            RaiseTiffFailure("Samples=" + std::to_string(sampleCount) +
                             " ExtraSampleCnt=" + std::to_string(extras.size()));
        layout.RegularCount = sampleCount - extras.size();
        // Extra sample type 1 (associated, premultiplied alpha) and type 2 (unassociated alpha)
        // mark alpha, and other types are skipped; if several qualify, the last one wins.
        for (size_t i = 0; i < extras.size(); ++i) {
            if (extras[i] != 1 && extras[i] != 2)
                continue;
            layout.AlphaIndex = static_cast<int>(layout.RegularCount + i);
            layout.Premultiplied = extras[i] == 1;
            ifd.AlphaBits = layout.Bits[layout.AlphaIndex];
        }
    }
    // Samples are read as unsigned integers; floating-point ones would come out as other colours.
    if (ifd.SampleFormatPos != 0) {
        const std::vector<uint16_t> formats = ReadShortArray(ifd.SampleFormatPos);
        if (std::find(formats.begin(), formats.end(), FloatingPointSampleFormat) != formats.end())
            RaiseTiffFailure("Floating-point samples (SampleFormat 3) not supported");
    }
    // Depths over 16 are reported first with their own message. For example, 8,8,8,8 gives 32 bits
    // per pixel, and a 1-bit bilevel picture gives 1.
    for (size_t i = 0; i < sampleCount; ++i) {
        const uint16_t bits = layout.Bits[i];
        if (bits > 16)
            RaiseTiffFailure("Samples bigger than 16 bit not supported");
        if (!IsSupportedSampleSize(bits))
            RaiseTiffFailure("Only samples of 1, 4, 8, 12 and 16 bit are supported");
        // Each sample's being 1 bit wide is compared with the first sample's, so 1,8 fails as does
        // 8,1.
        if (i > 0 && (bits == 1) != (layout.Bits[0] == 1))
            RaiseTiffFailure("Cannot mix 1 bit samples with other sample sizes");
        layout.BitsPerPixel += bits;
    }
    // Truncating: a 1-bit picture gets 0 bytes per pixel, and 12,12,12 (36 bits) gets 4.
    ifd.BytesPerPixel = static_cast<uint16_t>(layout.BitsPerPixel / 8);
    layout.All8 = std::all_of(layout.Bits.begin(), layout.Bits.end(), [](uint16_t b) { return b == 8; });
    layout.All16 = std::all_of(layout.Bits.begin(), layout.Bits.end(), [](uint16_t b) { return b == 16; });

    const size_t regular = layout.RegularCount;
    const std::string count = std::to_string(sampleCount);
    // Each interpretation needs its own count of regular samples, not counting extra samples.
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
        // A fourth regular RGB sample is taken as unassociated alpha, and fails if ExtraSamples
        // already named one.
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
        // The colour map holds a red, a green and a blue table of 2^bits entries each: 8-bit
        // indices need 3 << 8 = 768 values.
        if (layout.Palette.size() != size_t{3} << layout.Bits[0])
            RaiseTiffFailure("Palette size mismatch");
        break;
    case 4:
        if (regular != 1)
            RaiseTiffFailure("mask images expect one sample per pixel, but found " + count);
        // Mask images always fail here, so control never falls into the CMYK case.
        RaiseTiffFailure("Mask images not handled");
    case 5:
        if (regular != 4)
            RaiseTiffFailure("cmyk images expect four samples per pixel, but found " + count);
        layout.Premultiplied = false;
        // The four CMYK depths go into the red, green, blue and gray fields, with the fourth
        // sample in GrayBits.
        ifd.RedBits = layout.Bits[0];
        ifd.GreenBits = layout.Bits[1];
        ifd.BlueBits = layout.Bits[2];
        ifd.GrayBits = layout.Bits[3];
        break;
    case 6:
        if (regular != 3)
            RaiseTiffFailure("YCbCr images expect 3 samples per pixel, but found " + count);
        layout.Premultiplied = false;
        // Y's depth goes into GrayBits, Cb's into BlueBits and Cr's into RedBits.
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
            // L*'s depth goes into GreenBits, a*'s into RedBits and b*'s into BlueBits.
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
    // Entries in each colour table, for example 256 for 8-bit indices; 0 when there is no palette.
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
        // Coefficients of any other count are ignored, and the layout keeps the weights it started
        // with.
        if (weights.size() == 3)
            std::copy(weights.begin(), weights.end(), layout.LumaWeights.begin());
    }
    // The default black and white references follow the depth of the Y sample; only exactly six
    // given values replace them.
    layout.ReferenceBlackWhite = TYCbCrToRGB::FullRange(layout.Bits[0]);
    if (ifd.ReferenceBlackWhitePos != 0) {
        const std::vector<float> references = ReadRationalArray(ifd.ReferenceBlackWhitePos);
        if (references.size() == 6)
            std::copy(references.begin(), references.end(), layout.ReferenceBlackWhite.begin());
    }
}

// Seeks to an offset counted from the TIFF header and returns a view into data_, with no copy,
// then moves the read position past it. For example, a byte count of 1000 with 600 bytes left
// yields 600 bytes.
std::span<const uint8_t> TBGRAReaderTiff::ReadChunk(uint32_t offset, uint32_t byteCount)
{
    SeekRelative(offset);
    // A chunk running past the end of the stream yields the bytes that are there.
    const size_t available = std::min<uint64_t>(byteCount, data_.Bytes().size() - position_);
    const std::span<const uint8_t> bytes = data_.Bytes().subspan(position_, available);
    position_ += available;
    return bytes;
}

// Pictures with zero width or height return before anything is checked or created. The tags, chunk
// table and sample layout are all checked before a target image is requested, so a directory that
// fails leaves the caller's image untouched.
void TBGRAReaderTiff::LoadImageFromStream(TTiffIFD &ifd)
{
    if (ifd.ImageWidth == 0 || ifd.ImageHeight == 0)
        return;
    RequireDecodableLayout(ifd);
    const ChunkTable chunks = ReadChunkTable(ifd);
    const TiffSampleLayout layout = CheckSampleLayout(ifd);
    RequestTargetImage(ifd);
    // When neither RequestTargetImage nor the hook supplied a picture, a bitmap owned by the
    // directory record is used.
    if (!ifd.TargetImage) {
        ifd.OwnedTargetImage = std::make_unique<TBGRABitmap>();
        ifd.TargetImage = ifd.OwnedTargetImage.get();
    }
    // The caller's picture changes only once the whole directory decoded (or the caller stopped it).
    std::unique_ptr<TFPCustomImage> picture = PrepareFreshPicture(ifd, *ifd.TargetImage);
    PaintChunks(ifd, chunks, layout, *picture);
    HandOver(*picture, *ifd.TargetImage);
}

// Raises on the first tag missing for the layout the directory uses: a nonzero TileWidth selects
// tiles, otherwise strips. PlanarConfiguration 2 (separate planes) is rejected, while 0 and 1
// pass.
void TBGRAReaderTiff::RequireDecodableLayout(const TTiffIFD &ifd) const
{
    // The value the record holds when no PhotometricInterpretation entry was read.
    if (ifd.PhotometricInterpretation == 0xFFFFFFFF)
        RaiseTiffFailure("missing PhotometricInterpretation");
    if (ifd.BitsPerSamplePos == 0)
        RaiseTiffFailure("missing BitsPerSample");
    if (ifd.TileWidth != 0) {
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
}

// For example, strips of 32 rows in a picture 100 high give a ChunkHeight of 32 and (99 / 32) + 1
// = 4 strips, while a RowsPerStrip above the height gives a single strip. Tiles of 256 x 256 over
// 1000 x 600 give 4 across and 3 down, 12 in all. Tables longer than Count are accepted and their
// extra entries are ignored.
TBGRAReaderTiff::ChunkTable TBGRAReaderTiff::ReadChunkTable(const TTiffIFD &ifd)
{
    ChunkTable table;
    table.Tiled = ifd.TileWidth != 0;
    table.ImageWidth = ifd.ImageWidth;
    table.ImageHeight = ifd.ImageHeight;
    table.ChunkWidth = table.Tiled ? ifd.TileWidth : ifd.ImageWidth;
    table.ChunkHeight = table.Tiled ? ifd.TileLength : std::min(ifd.RowsPerStrip, ifd.ImageHeight);
    table.Across = table.Tiled ? CeilDiv(ifd.ImageWidth, ifd.TileWidth) : 1;
    table.Count = table.Tiled ? table.Across * CeilDiv(ifd.ImageHeight, ifd.TileLength)
                              : (uint64_t{ifd.ImageHeight} - 1) / ifd.RowsPerStrip + 1;
    table.Offsets = ReadShortOrLongArray(table.Tiled ? ifd.TileOffsetsPos : ifd.StripOffsetsPos);
    if (table.Offsets.size() < table.Count)
        RaiseTiffFailure(table.Tiled ? "number of TileCounts is wrong" : "number of StripCounts is wrong");
    table.ByteCounts = ReadShortOrLongArray(table.Tiled ? ifd.TileByteCountsPos : ifd.StripByteCountsPos);
    if (table.ByteCounts.size() < table.Count)
        RaiseTiffFailure(table.Tiled ? "number of TileByteCounts is wrong" : "number of StripByteCounts is wrong");
    return table;
}

// k must be below Count, which keeps Left and Top inside the picture so the clipping subtractions
// cannot wrap. In the 1000 x 600 tiling, tile 7 lies at column 3 and row 1: Left 768, Top 256,
// Width min(256, 232) = 232, Height 256. Strip 3 of the 100-row example has Top 96 and Height
// min(32, 4) = 4.
TBGRAReaderTiff::ChunkGeometry TBGRAReaderTiff::ChunkTable::Geometry(uint64_t k) const
{
    ChunkGeometry chunk;
    if (Tiled) {
        chunk.Left = static_cast<uint32_t>((k % Across) * ChunkWidth);
        chunk.Top = static_cast<uint32_t>((k / Across) * ChunkHeight);
        chunk.Width = std::min(ChunkWidth, ImageWidth - chunk.Left);
    } else {
        chunk.Top = static_cast<uint32_t>(k * ChunkHeight);
        chunk.Width = ImageWidth;
    }
    chunk.Height = std::min(ChunkHeight, ImageHeight - chunk.Top);
    return chunk;
}

// A new picture of the destination's kind (a bitmap of the platform or the generic 16-bit image),
// sized, with the resolution and the destination's extra values under the directory's own.
std::unique_ptr<TFPCustomImage> TBGRAReaderTiff::PrepareFreshPicture(TTiffIFD &ifd, const TFPCustomImage &destination)
{
    std::unique_ptr<TFPCustomImage> picture;
    if (dynamic_cast<const TBGRABitmap *>(&destination)) {
        auto bitmap = std::make_unique<TBGRABitmap>();
        // ResolutionUnit 2 means inches and 3 centimetres; any other value leaves the unit unset.
        bitmap->ResolutionUnit = ifd.ResolutionUnit == 2   ? TResolutionUnit::ruPixelsPerInch
                                 : ifd.ResolutionUnit == 3 ? TResolutionUnit::ruPixelsPerCentimeter
                                                           : TResolutionUnit::ruNone;
        bitmap->ResolutionX = FractionValue(ifd.XResolution);
        bitmap->ResolutionY = FractionValue(ifd.YResolution);
        picture = std::move(bitmap);
    } else {
        picture = std::make_unique<TFPMemoryImage>();
    }
    // Extras are copied before the tags, so the directory's values overwrite the destination's on
    // any shared key.
    picture->SetExtraValues(destination.ExtraValues());
    CopyTagsToExtras(*picture, ifd);
    CheckedSize::RequireImageSize(ifd.ImageWidth, ifd.ImageHeight);
    // Orientations 5 to 8 transpose the picture, so a 200 x 100 image stored with orientation 6
    // becomes 100 wide and 200 high.
    if (ifd.Orientation >= 5)
        picture->SetSize(static_cast<int>(ifd.ImageHeight), static_cast<int>(ifd.ImageWidth));
    else
        picture->SetSize(static_cast<int>(ifd.ImageWidth), static_cast<int>(ifd.ImageHeight));
    return picture;
}

// A bitmap destination was given a bitmap picture by PrepareFreshPicture, so the cast holds.
// Swapping hands over pixels and values without copying; the destination's old content ends up in
// the picture, which the caller then drops. Any other destination is copied pixel by pixel, and
// its extras are replaced.
void TBGRAReaderTiff::HandOver(TFPCustomImage &picture, TFPCustomImage &destination)
{
    if (auto *bitmap = dynamic_cast<TBGRABitmap *>(&destination)) {
        auto &decoded = static_cast<TBGRABitmap &>(picture);
        decoded.OnProgress = bitmap->OnProgress;
        bitmap->Swap(decoded);
        return;
    }
    destination.SetSize(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            destination.SetColor(x, y, picture.GetColor(x, y));
    destination.SetExtraValues(picture.ExtraValues());
}

std::span<const uint8_t> TBGRAReaderTiff::DecompressChunk(const TTiffIFD &ifd, std::span<const uint8_t> stored,
                                                          uint64_t nominal, uint64_t usable,
                                                          std::vector<uint8_t> &buffer,
                                                          WholeChunkInflater &inflater) const
{
    // Compression codes are the standard TIFF ones: 1 none, 5 LZW, 8 and 32946 Deflate, 32773
    // PackBits. The result points into stored or into buffer, so it is valid only until the next
    // chunk reuses buffer.
    switch (ifd.Compression) {
    case 1:
        return stored;
    case 5:
        return DecodeLzwChunk(stored, buffer, usable);
    case 8:
    case 32946: {
        // The whole-chunk inflater is tried first; only when it yields nothing does InflateChunk
        // decode, and its bytes are moved into buffer so the returned span outlives the call.
        if (const std::optional<std::span<const uint8_t>> whole = inflater.Inflate(stored, nominal, usable, buffer))
            return *whole;
        TInflateResult inflated = InflateChunk(stored, nominal, usable);
        if (!inflated.Success)
            RaiseTiffFailure(inflated.Message);
        buffer = std::move(inflated.Bytes);
        return buffer;
    }
    case 32773:
        return DecodePackBitsInto(stored, buffer, usable);
    default:
        RaiseTiffFailure("compression " + TiffCompressionName(ifd.Compression) + " not supported yet");
    }
}

// Chunks may all name the same bytes, and tiles may be far wider than the picture, so that each chunk costs the
// whole again. What they read and produce together stays within `budget`; a chunk that would need more ends the
// read. Stored chunks are not walked: their painting is bound by the picture.
std::span<const uint8_t> TBGRAReaderTiff::DecompressWithinBudget(const TTiffIFD &ifd, const ChunkTable &chunks,
                                                                 std::span<const uint8_t> stored, uint64_t nominal,
                                                                 uint64_t usable, uint64_t budget,
                                                                 std::vector<uint8_t> &buffer,
                                                                 WholeChunkInflater &inflater)
{
    if (ifd.Compression == 1)
        return stored;
    const char *const tooMuch = chunks.Tiled ? "Tiles hold far more data than the picture needs"
                                             : "Strips hold far more data than the picture needs";
    // Comparing with what remains, rather than adding, keeps chunkBytesWalked_ at or below budget
    // without overflow. For example, with a budget of 100, 90 already walked and 20 stored bytes,
    // 20 > 10 fails.
    if (stored.size() > budget - chunkBytesWalked_)
        RaiseTiffFailure(tooMuch);
    chunkBytesWalked_ += stored.size();
    // Output is capped by the room left after this chunk's input is counted.
    const uint64_t room = budget - chunkBytesWalked_;
    const uint64_t limit = std::min(usable, room);
    const std::span<const uint8_t> bytes =
        DecompressChunk(ifd, stored, std::min(nominal, room), limit, buffer, inflater);
    chunkBytesWalked_ += bytes.size();
    // Only when the budget, not the chunk, lowered the cap does a full output mean more was left:
    // with usable 5000 and room 3000, an output of 3000 fails while 2500 is accepted.
    if (limit < usable && bytes.size() >= limit)
        RaiseTiffFailure(tooMuch);
    return bytes;
}

void TBGRAReaderTiff::PaintChunks(const TTiffIFD &ifd, const ChunkTable &chunks, const TiffSampleLayout &layout,
                                  TFPCustomImage &picture)
{
    TiffPixelFormat format;
    format.Photometric = ifd.PhotometricInterpretation;
    format.HorizontalPredictor = ifd.Predictor == 2;
    format.BigEndian = bigEndianFile_;
    format.Orientation = ifd.Orientation;
    format.ImageWidth = chunks.ImageWidth;
    format.ImageHeight = chunks.ImageHeight;
    TiffChunkPainter painter(layout, format, picture);

    const char *const tooShort = chunks.Tiled ? "TBGRAReaderTiff.LoadImageFromStream Tile too short ByteCnt="
                                              : "TBGRAReaderTiff.LoadImageFromStream Strip too short ByteCnt=";
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> reversedBits;
    WholeChunkInflater inflater;
    // The picture's samples, at a byte a pixel at least; the size is checked already, so this cannot overflow.
    const uint64_t pictureBytes =
        uint64_t{chunks.ImageWidth} * chunks.ImageHeight * std::max<uint64_t>(1, CeilDiv(layout.BitsPerPixel, 8));
    // For example, a 1,000,000-byte file holding a 1000 x 1000 RGB picture of 8-bit samples
    // (3,000,000 bytes) gets 4 x 4,000,000 + 16,777,216 = 32,777,216 bytes.
    const uint64_t budget = 4 * (data_.Bytes().size() + pictureBytes) + ChunkWalkAllowance;
    for (uint64_t k = 0; k < chunks.Count; ++k) {
        // A chunk with no bytes is skipped, and its area keeps what the fresh picture held.
        if (chunks.ByteCounts[k] == 0)
            continue;
        std::span<const uint8_t> stored = ReadChunk(chunks.Offsets[k], chunks.ByteCounts[k]);
        // FillOrder 2 stores each byte's bits lowest first; they are reversed into a separate
        // buffer before decompression.
        if (ifd.FillOrder == 2)
            stored = ReverseBitsInto(stored, reversedBits);
        const ChunkGeometry chunk = chunks.Geometry(k);
        // What a whole chunk holds, and the most this one can use: the rows of the last strip or of a bottom
        // tile that lie past the picture are never decoded.
        const uint64_t nominal = painter.RequiredBytes(chunks.ChunkWidth, chunks.ChunkHeight);
        // A last strip of 4 rows out of 32 has nominal set for 32 rows and usable set for 4.
        const uint64_t usable = painter.RequiredBytes(chunks.ChunkWidth, chunk.Height);
        const std::span<const uint8_t> bytes =
            DecompressWithinBudget(ifd, chunks, stored, nominal, usable, budget, buffer, inflater);
        // A chunk that decodes to nothing is skipped without error.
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
        // For example, a 232-wide edge tile of a 256-wide tiling whose data exceeds what 232
        // columns need is read with a stride of 256 columns, and must then hold full rows of that
        // width.
        if (chunks.Tiled && bytes.size() > needed) {
            // Edge tiles are usually stored at full tile size.
            strideWidth = chunks.ChunkWidth;
            needed = painter.RequiredBytes(strideWidth, chunk.Height);
            requireBytes();
        }

        bool continueReading = true;
        // The rectangle covers the rows above this chunk. When the caller stops, the picture is
        // left partly painted and LoadImageFromStream still hands it over.
        ReportProgress(TFPImgProgressStage::psRunning, 0, false,
                       TRect{0, 0, static_cast<int>(chunks.ImageWidth), static_cast<int>(chunk.Top)}, "",
                       continueReading);
        if (!continueReading)
            return;
        // strideWidth is the number of columns in each stored row; only chunk.Width of them are
        // painted.
        painter.Paint(bytes, chunk.Left, chunk.Top, chunk.Width, chunk.Height, strideWidth);
    }
}

/*
 * Guesses an image's format by scoring every format and taking the highest score. An extension
 * hint is worth 1 point, and the content tests add 1 or 2 points per format. Those tests look at
 * the first 8 bytes, copied once into a ContentView, and at a few further windows read at offsets
 * from the stream's entry position. After the tests the stream is put back at that entry position.
 * A single table serves both the extension-to-format lookup and the format-to-usual-extension
 * lookup.
 */
#include "ImageFormatDetection.h"

#include "ByteReader.h"
#include "ImageFormatRegistry.h"
#include "SvgContentCheck.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Extensions are stored lower case with their dot, because the lookup compares them with
// lower-cased input that carries a dot; `usual` has no dot.
struct FormatExtensions {
    TBGRAImageFormat format;
    std::initializer_list<std::string_view> extensions;
    std::string_view usual;
};

// Indexed by format; the lookup by extension takes the first match in this order.
const std::array<FormatExtensions, ImageFormatCount> &ExtensionTable()
{
    // Rows must follow the enum order, since ExtensionTable()[format] indexes by ordinal. A format
    // with no extensions, such as ifBmpMioMap, can only be found by its content.
    static const std::array<FormatExtensions, ImageFormatCount> table{{
        {ifUnknown, {}, "?"},
        {ifJpeg, {".jpg", ".jpeg"}, "jpg"},
        {ifPng, {".png", ".apng"}, "png"},
        {ifGif, {".gif"}, "gif"},
        {ifBmp, {".bmp"}, "bmp"},
        {ifBmpMioMap, {}, "bmp"},
        {ifIco, {".ico"}, "ico"},
        {ifCur, {".cur"}, "ico"},
        {ifPcx, {".pcx"}, "pcx"},
        {ifPaintDotNet, {".pdn"}, "pdn"},
        {ifLazPaint, {".lzp"}, "lzp"},
        {ifOpenRaster, {".ora"}, "ora"},
        {ifPhoxo, {".oxo"}, "oXo"},
        {ifPsd, {".psd"}, "psd"},
        {ifTarga, {".tga"}, "tga"},
        {ifTiff, {".tif", ".tiff"}, "tif"},
        {ifXwd, {".xwd"}, "xwd"},
        {ifXPixMap, {".xpm"}, "xpm"},
        {ifPortableAnyMap, {".pbm", ".pgm", ".ppm"}, "ppm"},
        {ifSvg, {".svg"}, "svg"},
        {ifWebP, {".webp"}, "webp"},
        {ifAvif, {".avif"}, "avif"},
    }};
    return table;
}

// Only '/' separates directories, so "dir/a.b/c" gives "c" and its dot-free name has no extension.
std::string NamePart(const std::string &fileName)
{
    const auto slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// Goes through QString so that letters outside ASCII are lower-cased too.
std::string LowerCase(const std::string &text)
{
    return QString::fromUtf8(text).toLower().toUtf8().toStdString();
}

// One score per format; the highest wins, ties go to the lower ordinal, nothing above 0 is ifUnknown.
class FormatScores {
public:
    void Add(TBGRAImageFormat format, int points) { scores_[format] += points; }
    void Clear() { scores_.fill(0); }
    // Only a strictly higher score replaces the best, so on a tie the lower ordinal stays. With no
    // points at all the result is ifUnknown.
    TBGRAImageFormat Best() const
    {
        TBGRAImageFormat best = ifUnknown;
        int bestScore = 0;
        for (int format = 0; format < ImageFormatCount; ++format)
            if (scores_[format] > bestScore) {
                bestScore = scores_[format];
                best = static_cast<TBGRAImageFormat>(format);
            }
        return best;
    }

private:
    std::array<int, ImageFormatCount> scores_{};
};

// The stream as the content tests see it: offsets from the entry position, the 8 leading bytes,
// and reads of further windows that tell whether every byte arrived.
class ContentView {
public:
    // The remaining size is taken once, from the entry position to the end. The head is copied so
    // that tests can read `b` whatever position later reads leave the stream at.
    ContentView(TStream &stream, int64_t start, const uint8_t *head)
        : stream_(stream), start_(start), remaining_(stream.Size() - start)
    {
        std::memcpy(b, head, sizeof(b));
    }

    uint8_t b[8];
    int64_t Remaining() const { return remaining_; }
    int64_t Start() const { return start_; }
    TStream &Stream() { return stream_; }

    // Offsets are relative to the entry position. This moves the stream and leaves it there; a
    // short read gives false.
    bool ReadAt(int64_t offset, uint8_t *buffer, int64_t count)
    {
        stream_.SetPosition(start_ + offset);
        return stream_.Read(buffer, count) == count;
    }
    // Compares text.size() bytes, so a text may be at most 8 bytes long ("LazPaint" uses all 8).
    bool HeadIs(std::string_view text) const { return std::memcmp(b, text.data(), text.size()) == 0; }
    // Each text is compared on its first 4 bytes only, so it needs at least 4.
    bool WindowIs(int64_t offset, std::initializer_list<std::string_view> texts)
    {
        uint8_t window[4];
        if (!ReadAt(offset, window, 4))
            return false;
        for (std::string_view text : texts)
            if (std::memcmp(window, text.data(), 4) == 0)
                return true;
        return false;
    }

private:
    TStream &stream_;
    int64_t start_;
    int64_t remaining_;
};

bool IsOneOf(uint8_t value, std::initializer_list<uint8_t> values)
{
    for (uint8_t v : values)
        if (value == v)
            return true;
    return false;
}

// A start-of-image marker alone gives 1 point; a following marker byte of 0xC0 or above gives 2.
void ScoreJpeg(ContentView &v, FormatScores &scores)
{
    if (v.b[0] == 0xFF && v.b[1] == 0xD8) {
        scores.Add(ifJpeg, 1);
        if (v.b[2] == 0xFF && v.b[3] >= 0xC0)
            scores.Add(ifJpeg, 1);
    }
}

void ScoreBitmaps(ContentView &v, FormatScores &scores)
{
    if (v.HeadIs("BM")) {
        scores.Add(ifBmp, 1);
        // The second point needs the 32-bit size field at offset 2 to equal exactly the bytes left
        // from the entry position.
        if (LoadU32LE(v.b + 2) == v.Remaining())
            scores.Add(ifBmp, 1);
    } else if (v.HeadIs("RL")) {
        scores.Add(ifBmpMioMap, 1);
        if (v.b[2] < 2 && v.b[3] == 0)
            scores.Add(ifBmpMioMap, 1);
    }
}

void ScoreIcons(ContentView &v, FormatScores &scores)
{
    // The reserved words must be zero and the image count nonzero; type 1 means icon and type 2
    // means cursor.
    if (v.b[0] != 0 || v.b[1] != 0 || v.b[3] != 0 || LoadU16LE(v.b + 4) == 0)
        return;
    if (v.b[2] == 1)
        scores.Add(ifIco, 1);
    else if (v.b[2] == 2)
        scores.Add(ifCur, 1);
}

void ScorePaintDotNet(ContentView &v, FormatScores &scores)
{
    // A 24-bit little-endian length. For example, bytes 10 00 00 give 16, so at least 24 bytes
    // must remain.
    const int64_t headerSize = v.b[4] | (v.b[5] << 8) | (v.b[6] << 16);
    if (v.HeadIs("PDN3") && headerSize + 8 <= v.Remaining()) {
        scores.Add(ifPaintDotNet, 1);
        if (v.b[7] == '<')
            scores.Add(ifPaintDotNet, 1);
    }
}

void ScorePhoxo(ContentView &v, FormatScores &scores)
{
    if (v.HeadIs("oXo ")) {
        scores.Add(ifPhoxo, 1);
        if (v.b[4] == 1 && v.b[5] == 0 && v.b[6] == 0 && v.b[7] == 0)
            scores.Add(ifPhoxo, 1);
    }
}

bool LazPaintHeaderFits(ContentView &v)
{
    uint8_t window[40];
    if (!v.ReadAt(8, window, sizeof(window)))
        return false;
    const auto w = [&](int i) { return static_cast<int64_t>(LoadU32LE(window + 4 * i)); };
    // Reads ten 32-bit little-endian words after the 8-byte tag. Words 0 and 6 must be zero, and
    // words 1, 5 and 9 may not exceed the bytes remaining.
    return w(0) == 0 && w(1) <= v.Remaining() && w(5) <= v.Remaining() && w(9) <= v.Remaining() && w(6) == 0;
}

// Files written before LazPaint had a header start with the size and a caption block,
// followed by a bounds record that must lie inside the picture.
bool OlderLazPaintLayoutFits(ContentView &v)
{
    const uint8_t *b = v.b;
    if ((b[0] == 0 && b[1] == 0) || b[2] != 0 || b[3] != 0 || (b[4] == 0 && b[5] == 0) || b[6] != 0 || b[7] != 0)
        return false;
    // Width comes from bytes 0–1 and height from bytes 4–5, and both must be nonzero.
    const int64_t width = b[0] + 256 * b[1];
    const int64_t height = b[4] + 256 * b[5];
    uint8_t length[4];
    if (!v.ReadAt(8, length, 4))
        return false;
    const int64_t k = LoadU32LE(length);
    // `k` is the caption length, and the bounds record follows at 12 + k; for example, k = 5 puts
    // the record at offset 17.
    if (k <= 0 || k >= 65536 || k + 12 >= v.Remaining())
        return false;
    uint8_t record[24];
    if (!v.ReadAt(12 + k, record, sizeof(record)))
        return false;
    const auto r = [&](int i) { return static_cast<int64_t>(LoadU32LE(record + 4 * i)); };
    // The rectangle must lie inside width x height with its corners in order, word 4 must be 0 or
    // 1, and word 5 must be positive.
    return r(0) <= width && r(1) <= height && r(2) <= width && r(3) <= height && r(2) >= r(0) && r(3) >= r(1) &&
           (r(4) == 0 || r(4) == 1) && r(5) > 0;
}

void ScoreLazPaint(ContentView &v, FormatScores &scores)
{
    // A header tag is worth 2 points, while the headerless layout, being a weaker sign, earns only
    // 1.
    if (v.HeadIs("LazPaint")) {
        if (LazPaintHeaderFits(v))
            scores.Add(ifLazPaint, 2);
    } else if (OlderLazPaintLayoutFits(v)) {
        scores.Add(ifLazPaint, 1);
    }
}

// A ZIP archive may be an OpenRaster document; only its reader can tell, so while none is
// registered the archive gets the benefit of the doubt.
void ScoreOpenRaster(ContentView &v, FormatScores &scores)
{
    static constexpr uint8_t zipLocalHeader[4] = {0x50, 0x4B, 0x03, 0x04};
    if (std::memcmp(v.b, zipLocalHeader, 4) != 0)
        return;
    if (!IsImageReaderRegistered(ifOpenRaster)) {
        scores.Add(ifOpenRaster, 1);
        return;
    }
    // The reader checks from the entry position; wherever it leaves the stream, GuessImageFormat
    // resets the position afterwards.
    const auto reader = CreateImageFormatReader(ifOpenRaster);
    v.Stream().SetPosition(v.Start());
    if (reader->CheckStream(&v.Stream()))
        scores.Add(ifOpenRaster, 2);
}

void ScoreTarga(ContentView &v, FormatScores &scores)
{
    const uint8_t *b = v.b;
    // Colour-map type must be 0 or 1 and the image type one of 0–3 or 9–11. The whole 18-byte
    // header must be present.
    const bool knownImageType = b[2] <= 3 || (b[2] >= 9 && b[2] <= 11);
    if (b[1] >= 2 || !knownImageType || v.Remaining() < 18)
        return;
    const bool hasColorMap = LoadU16LE(b + 5) != 0 || b[7] != 0;
    // A declared colour map must have 16, 24 or 32 bits per entry.
    if (hasColorMap && !IsOneOf(b[7], {16, 24, 32}))
        return;
    uint8_t pixelFormat[2];
    if (!v.ReadAt(16, pixelFormat, 2))
        return;
    const uint8_t depth = pixelFormat[0];
    // The low 4 bits of the descriptor byte count alpha bits, which must be fewer than the pixel
    // depth.
    const uint8_t alphaBits = pixelFormat[1] & 15;
    if (IsOneOf(depth, {8, 16, 24, 32}) && alphaBits < depth)
        scores.Add(ifTarga, 2);
}

// The root element of a drawing may follow a prologue of comments and declarations, so more than
// the head is read, but only for what can start a text.
void ScoreSvg(ContentView &v, FormatScores &scores)
{
    const uint8_t first = v.b[0];
    // 0xEF allows a UTF-8 byte-order mark; whitespace allows a leading blank before the first tag.
    if (first != '<' && first != 0xEF && first != ' ' && first != '\t' && first != '\n' && first != '\r')
        return;
    std::string head(SvgPrologueLimit, '\0');
    v.Stream().SetPosition(v.Start());
    // A negative read result is treated as 0 bytes, and the buffer shrinks to what arrived.
    head.resize(
        static_cast<size_t>(std::max<int64_t>(v.Stream().Read(head.data(), static_cast<int64_t>(head.size())), 0)));
    if (StartsAsSvgDocument(head))
        scores.Add(ifSvg, 1);
}

// Each test reads at absolute offsets and only adds points, so the order of the tests does not
// change the result.
void RunContentTests(ContentView &v, FormatScores &scores)
{
    const uint8_t *b = v.b;
    static constexpr uint8_t pngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

    ScoreJpeg(v, scores);
    if (std::memcmp(b, pngSignature, 8) == 0)
        scores.Add(ifPng, 2);
    if (v.HeadIs("GIF87a") || v.HeadIs("GIF89a"))
        scores.Add(ifGif, 2);
    // Requires the 0x0A marker, a known version, encoding 0 or 1, and 1, 2, 4 or 8 bits per plane.
    if (b[0] == 0x0A && IsOneOf(b[1], {0, 2, 3, 4, 5}) && b[2] < 2 && IsOneOf(b[3], {1, 2, 4, 8}))
        scores.Add(ifPcx, 2);
    ScoreBitmaps(v, scores);
    ScoreIcons(v, scores);
    ScorePaintDotNet(v, scores);
    ScorePhoxo(v, scores);
    ScoreLazPaint(v, scores);
    ScoreOpenRaster(v, scores);
    if (v.HeadIs("8BPS") && b[4] == 0 && b[5] == 1)
        scores.Add(ifPsd, 2);
    ScoreTarga(v, scores);
    if ((v.HeadIs("II") && b[2] == 42 && b[3] == 0) || (v.HeadIs("MM") && b[2] == 0 && b[3] == 42))
        scores.Add(ifTiff, 1);
    if (v.HeadIs("/* XPM *") || v.HeadIs("! XPM2"))
        scores.Add(ifXPixMap, 1);
    ScoreSvg(v, scores);
    // Only a newline after the magic number is accepted; other whitespace there gets no point.
    if (b[0] == 'P' && b[1] >= '1' && b[1] <= '6' && b[2] == 0x0A)
        scores.Add(ifPortableAnyMap, 1);
    if (v.HeadIs("RIFF") && v.WindowIs(8, {"WEBP"}))
        scores.Add(ifWebP, 2);
    // The `ftyp` box type is at offset 4 and its brand at offset 8.
    if (std::memcmp(b + 4, "ftyp", 4) == 0 && v.WindowIs(8, {"avif", "avis", "mif1"}))
        scores.Add(ifAvif, 2);
}

} // namespace

// Returns the extension with its dot, taken from the last dot of the name part: "a/b.tar.gz" gives
// ".gz", and a name without a dot gives "".
std::string FileNameExtension(const std::string &fileName)
{
    const std::string name = NamePart(fileName);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Accepts a file name, ".png" or a bare "png". The bare word has no dot, so it becomes "." + "png"
// before lower-casing.
TBGRAImageFormat ImageFormatFromExtension(const std::string &extensionOrFileName)
{
    std::string extension = FileNameExtension(extensionOrFileName);
    if (extension.empty())
        extension = "." + NamePart(extensionOrFileName);
    extension = LowerCase(extension);
    for (const FormatExtensions &entry : ExtensionTable())
        for (std::string_view candidate : entry.extensions)
            if (candidate == extension)
                return entry.format;
    return ifUnknown;
}

std::string ExtensionOfImageFormat(TBGRAImageFormat format)
{
    // Any value outside the table gives "?", the same text as ifUnknown.
    if (format < 0 || format >= ImageFormatCount)
        return "?";
    return std::string(ExtensionTable()[format].usual);
}

// The hint gets a dot if it lacks one. Because the extension is worth 1 point, a 2-point content
// match overrides it. A 1-point match ties with it and the lower ordinal wins: a ".jpg" name with
// TIFF content scores 1 each and gives ifJpeg.
TBGRAImageFormat GuessImageFormat(TStream *stream, const std::string &suggestedExtension)
{
    FormatScores scores;
    std::string hint = LowerCase(suggestedExtension);
    if (!hint.empty() && hint.front() != '.')
        hint.insert(hint.begin(), '.');
    if (const TBGRAImageFormat byExtension = ImageFormatFromExtension(hint); byExtension != ifUnknown)
        scores.Add(byExtension, 1);

    if (!stream)
        return scores.Best();
    const int64_t start = stream->Position();
    // With fewer than 8 bytes left there are no content tests, so only the extension counts.
    if (stream->Size() - start < 8)
        return scores.Best();
    uint8_t head[8];
    // A failed head read gives ifUnknown even when the extension matched.
    if (stream->Read(head, 8) != 8)
        return ifUnknown;
    ContentView view(*stream, start, head);
    RunContentTests(view, scores);
    stream->SetPosition(start);
    return scores.Best();
}

TBGRAImageFormat GuessImageFormat(const std::string &fileName)
{
    std::unique_ptr<TFileStream> file;
    // A file that cannot be opened gives ifUnknown. Otherwise the name's own extension serves as
    // the hint.
    try {
        file = std::make_unique<TFileStream>(fileName, TFileMode::fmOpenRead);
    } catch (const Exception &) {
        return ifUnknown;
    }
    return GuessImageFormat(file.get(), FileNameExtension(fileName));
}

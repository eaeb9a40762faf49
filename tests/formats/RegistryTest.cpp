/*
 * Tests the image format registry. Registering a factory for a format replaces the earlier one,
 * while the if-empty variant leaves a filled slot alone. Creating a reader or writer for a format
 * with nothing registered raises a message chosen for that format. Registration goes through the
 * ifLazPaint slot, and each check reads back what the registry holds after the calls before it.
 */
#include "Exceptions.h"
#include "ImageFormatRegistry.h"
#include "MessageOf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each Id gives a distinct type, so a dynamic_cast shows which registered factory built a reader.
// Probing accepts any stream and reading does nothing.
template <int Id> class NamedReader : public TFPCustomImageReader {
public:
    static constexpr int id = Id;

protected:
    bool ProbeImageData(TStream &) override { return true; }
    void ReadImageData(TStream &, TFPCustomImage &) override {}
};

class NamedWriter : public TFPCustomImageWriter {
protected:
    void InternalWrite(TStream &, TFPCustomImage &) override {}
};
// OtherWriter is also a NamedWriter, so a dynamic_cast could not tell the two apart. That is why
// the writer check below compares exact typeid values.
class OtherWriter : public NamedWriter {};

TEST(Registry, LaterRegistrationWinsButFillingIfEmptyNeverReplaces)
{
    RegisterImageReader(ifLazPaint, ReaderFactoryOf<NamedReader<1>>());
    EXPECT_NE(dynamic_cast<NamedReader<1> *>(CreateImageFormatReader(ifLazPaint).get()), nullptr);
    RegisterImageReader(ifLazPaint, ReaderFactoryOf<NamedReader<2>>());
    // Reader 2 already fills the slot here, so this if-empty call must not bring reader 1 back.
    RegisterImageReaderIfEmpty(ifLazPaint, ReaderFactoryOf<NamedReader<1>>());
    EXPECT_NE(dynamic_cast<NamedReader<2> *>(CreateImageFormatReader(ifLazPaint).get()), nullptr);

    RegisterImageWriter(ifLazPaint, WriterFactoryOf<OtherWriter>());
    RegisterImageWriter(ifLazPaint, WriterFactoryOf<NamedWriter>());
    const auto writer = CreateImageFormatWriter(ifLazPaint, false);
    const auto &created = *writer;
    // typeid on the dereferenced object gives its dynamic type, so an OtherWriter would fail this
    // check.
    EXPECT_EQ(typeid(created), typeid(NamedWriter));
}

TEST(Registry, MissingReadersRaiseTheirFormatsMessage)
{
    // Formats without a dedicated hint, such as ifPhoxo for reading, fall back to the generic "not
    // registered" message.
    const std::pair<TBGRAImageFormat, std::string> cases[] = {
        {ifUnknown, "The image format is unknown."},
        {ifPaintDotNet, "You need to call BGRAPaintNet.RegisterPaintNetFormat to read this image."},
        {ifSvg, "You need to call BGRA.RegisterSvgFormat to read this image."},
        {ifPhoxo, "The image reader is not registered for this image format."},
    };
    for (const auto &[format, message] : cases)
        EXPECT_EQ(MessageOf([f = format] { CreateImageFormatReader(f); }), message) << format;
}

TEST(Registry, MissingWritersRaiseTheirFormatsMessage)
{
    const std::pair<TBGRAImageFormat, std::string> cases[] = {
        {ifUnknown, "The image format is unknown"},
        {ifOpenRaster, "You need to call BGRAOpenRaster.RegisterOpenRasterFormat to write with this image format."},
        {ifPhoxo, "You need to call BGRAPhoxo.RegisterPhoxoFormat to write with this image format."},
        {ifIco, "The image writer is not registered for this image format."},
        {ifPsd, "The image writer is not registered for this image format."},
    };
    for (const auto &[format, message] : cases) {
        EXPECT_EQ(MessageOf([f = format] { CreateImageFormatWriter(f, false); }), message) << format;
        // Both values of the second argument must raise the same message.
        EXPECT_EQ(MessageOf([f = format] { CreateImageFormatWriter(f, true); }), message) << format;
    }
}

} // namespace

// The drawings of tests/data/svg/reference drawn by our reader and by rsvg-convert, compared as
// premultiplied RGBA: flat parts of the reference within 8 levels, of its antialiased edge pixels
// at least 99% within 32 levels with a mean difference of at most 4.
#include "BGRASVG.h"

#include "ReferenceComparison.h"
#include "SvgReferencePictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace testsupport;
using namespace svgreference;

namespace {

std::vector<std::string> ReferenceDrawings()
{
    std::vector<std::string> names;
    for (const QString &file :
         QDir(QString::fromStdString(DataPath("svg/reference"))).entryList({"*.svg"}, QDir::Files))
        names.push_back(QFileInfo(file).completeBaseName().toStdString());
    return names;
}

class SvgReference : public testing::TestWithParam<std::string> {};

} // namespace

TEST_P(SvgReference, MatchesRsvgConvert)
{
    const std::string path = DataPath("svg/reference/" + GetParam() + ".svg");
    QTemporaryDir folder;
    const TBGRABitmap reference = DrawWithRsvg(path, folder.path());
    auto svg = TBGRASVG::CreateWithFile(path);
    const TBGRABitmap ours = DrawOurs(*svg);
    const ReferenceComparison comparison = CompareWithReference(ours, reference);
    EXPECT_TRUE(comparison.Passes(FlatToleranceAgainstCairo))
        << comparison.Summary() << "; pictures: " << KeepPictures(GetParam(), ours, reference);
}

INSTANTIATE_TEST_SUITE_P(Drawings, SvgReference, testing::ValuesIn(ReferenceDrawings()),
                         [](const testing::TestParamInfo<std::string> &info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The bound is tight enough to see one wrong detail: each drawing drawn with one fault against
// rsvg-convert's picture of the original.
TEST(SvgReferenceBound, RejectsADrawingWithOneFault)
{
    struct Fault {
        std::string drawing, original, faulty;
    };
    const std::string stops = "<stop offset='0' stop-color='white'/><stop offset='1' stop-color='darkblue'/>";
    const Fault faults[] = {
        {"<line x1='20' y1='32' x2='44' y2='32' stroke='black' stroke-width='20' stroke-linecap='round'/>", "round",
         "square"},
        {"<polyline points='8,50 32,14 56,50' fill='none' stroke='black' stroke-width='12' stroke-linejoin='miter'/>",
         "miter", "bevel"},
        {"<radialGradient id='g'>" + stops + "</radialGradient><rect width='64' height='64' fill='url(#g)'/>", stops,
         "<stop offset='0' stop-color='darkblue'/><stop offset='1' stop-color='white'/>"},
        {"<path d='M12 32 A24 20 0 0 1 52 32' fill='none' stroke='black' stroke-width='3'/>", "0 0 1", "0 1 1"},
    };
    for (const Fault &f : faults) {
        const auto text = [](const std::string &body) {
            return "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>" + body + "</svg>";
        };
        QTemporaryDir folder;
        const std::string path = QDir(folder.path()).filePath("original.svg").toStdString();
        const std::string original = text(f.drawing);
        WriteFileBytes(path, std::vector<uint8_t>(original.begin(), original.end()));
        const TBGRABitmap reference = DrawWithRsvg(path, folder.path());
        std::string faulty = f.drawing;
        faulty.replace(faulty.find(f.original), f.original.size(), f.faulty);
        auto right = TBGRASVG::CreateWithText(original), wrong = TBGRASVG::CreateWithText(text(faulty));
        EXPECT_TRUE(CompareWithReference(DrawOurs(*right), reference).Passes(FlatToleranceAgainstCairo)) << f.drawing;
        EXPECT_FALSE(CompareWithReference(DrawOurs(*wrong), reference).Passes(FlatToleranceAgainstCairo)) << faulty;
    }
}

namespace {

// A text drawn glyph by glyph (a list that moves nothing visibly but places its characters) against
// rsvg-convert's drawing of another text; both at the size of the first.
std::string GlyphModeDifference(std::string drawing, const std::string &referenceDrawing, const std::string &name)
{
    for (size_t at = drawing.find("<text "); at != std::string::npos; at = drawing.find("<text ", at + 1))
        drawing.insert(at + 6, "dx='0 0.001' ");
    QTemporaryDir folder;
    const std::string path = QDir(folder.path()).filePath("reference.svg").toStdString();
    WriteFileBytes(path, std::vector<uint8_t>(referenceDrawing.begin(), referenceDrawing.end()));
    const TBGRABitmap reference = DrawWithRsvg(path, folder.path());
    auto svg = TBGRASVG::CreateWithText(drawing);
    const TBGRABitmap ours = DrawOurs(*svg);
    const ReferenceComparison comparison = CompareWithReference(ours, reference);
    if (comparison.Passes(FlatToleranceAgainstCairo))
        return {};
    return comparison.Summary() + "; pictures: " + KeepPictures(name, ours, reference);
}

} // namespace

// Characters drawn one by one keep the display order the bidirectional algorithm gives the whole
// run: they match rsvg-convert's drawing of the same texts without the list.
TEST(SvgReferenceGlyphMode, KeepsTheDisplayOrderOfMixedDirections)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(DataPath("svg/reference/text-mixed-direction.svg"));
    const std::string drawing(bytes.begin(), bytes.end());
    EXPECT_EQ(GlyphModeDifference(drawing, drawing, "glyph-mode-mixed-direction"), "");
}

// Each cluster is shaped alone, so joined scripts fall apart into their letters' isolated forms,
// as if a zero-width non-joiner stood between every two.
TEST(SvgReferenceGlyphMode, ShapesEachArabicLetterAlone)
{
    const auto text = [](const std::string &characters) {
        return "<svg xmlns='http://www.w3.org/2000/svg' width='160' height='40' font-family='DejaVu Sans' "
               "font-size='20'><text x='150' y='28' direction='rtl'>" +
               characters + "</text></svg>";
    };
    const std::string nonJoiner = "\u200c";
    EXPECT_EQ(GlyphModeDifference(
                  text("سلام هنا"),
                  text("س" + nonJoiner + "ل" + nonJoiner + "ا" + nonJoiner + "م ه" + nonJoiner + "ن" + nonJoiner + "ا"),
                  "glyph-mode-arabic"),
              "");
}

/*
 * Checks the picture format registry. Extensions match without regard to case or a leading dot, a
 * later registration replaces an earlier one for the same extension, and an unknown extension
 * finds nothing.
 */
#include "PictureFormats.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Does nothing but report the width it was built with, so the test can tell which registered
// factory made it.
class StubGraphic : public TGraphic {
public:
    explicit StubGraphic(int width) : width_(width) {}
    int GetWidth() const override { return width_; }
    int GetHeight() const override { return 1; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    bool IsEmpty() const override { return false; }
    bool GetTransparent() const override { return false; }
    void SetTransparent(bool) override {}
    std::string GetFileExtensions() const override { return "stub"; }
    void LoadFromStream(TStream &) override {}
    void SaveToStream(TStream &) override {}
    void DrawInRect(QPainter &, const QRect &) override {}

private:
    int width_;
};

} // namespace

TEST(PictureFormats, ALaterRegistrationOfAnExtensionReplacesTheEarlier)
{
    RegisterPictureFileFormat("Stub", "First", [] { return std::make_unique<StubGraphic>(1); });
    RegisterPictureFileFormat(".STUB", "Second", [] { return std::make_unique<StubGraphic>(2); });
    // The two registrations used "Stub" and ".STUB", and the lookup uses "sTuB" inside a full
    // path. All three reach one entry, so case, the dot and the directory are ignored.
    const TPictureFileFormat *format = FindPictureFileFormat("/some/dir/picture.sTuB");
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->Description, "Second");
    EXPECT_EQ(format->Create()->GetWidth(), 2);
    // The registry keeps the extension once, as lower-case "stub" without the dot.
    EXPECT_EQ(std::count_if(PictureFileFormats().begin(), PictureFileFormats().end(),
                            [](const TPictureFileFormat &f) { return f.Extension == "stub"; }),
              1);
    EXPECT_EQ(FindPictureFileFormat("picture.none"), nullptr);
}

// Glyph placement checked against Chromium's drawing of the same files (tests/data/svg/browser, made
// by hand with the script there): every glyph stands apart, so each is one blob of ink, and the
// blobs' bounds agree within a pixel.
#include "BGRASVG.h"

#include "ReferenceComparison.h"
#include "SvgReferencePictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>

using namespace testsupport;

namespace {

// Edges are inclusive pixel coordinates, so a blob of one pixel at (4, 7) has left == right == 4
// and top == bottom == 7.
struct InkBounds {
    int left, top, right, bottom;
};

// The bounds of each 8-connected blob of dark pixels of a picture on white.
std::vector<InkBounds> Blobs(const TBGRABitmap &picture)
{
    const int width = picture.Width(), height = picture.Height();
    // A pixel counts as ink only when it is at least half opaque and its red channel is below
    // half, so transparent pixels and the white background never count.
    auto dark = [&](int x, int y) {
        const TBGRAPixel p = picture.GetPixelAt(x, y);
        return p.alpha >= 128 && p.red < 128;
    };
    // One flag per pixel, at index y * width + x; the product is taken in size_t so that large
    // pictures do not overflow int.
    std::vector<bool> seen(static_cast<size_t>(width) * height);
    std::vector<InkBounds> blobs;
    std::vector<std::pair<int, int>> pending;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each dark pixel not yet claimed by an earlier blob seeds exactly one new blob, found
            // in row-major order.
            if (seen[static_cast<size_t>(y) * width + x] || !dark(x, y))
                continue;
            InkBounds bounds{x, y, x, y};
            // Pixels are marked when pushed rather than when popped, so each enters the stack at
            // most once and the stack never holds more entries than the picture has pixels.
            seen[static_cast<size_t>(y) * width + x] = true;
            pending.push_back({x, y});
            while (!pending.empty()) {
                const auto [px, py] = pending.back();
                pending.pop_back();
                bounds = {std::min(bounds.left, px), std::min(bounds.top, py), std::max(bounds.right, px),
                          std::max(bounds.bottom, py)};
                // The 3 by 3 neighbourhood is clamped to the picture and includes the diagonals,
                // which makes blobs 8-connected; the centre pixel is visited again but is already
                // marked.
                for (int ny = std::max(py - 1, 0); ny <= std::min(py + 1, height - 1); ++ny) {
                    for (int nx = std::max(px - 1, 0); nx <= std::min(px + 1, width - 1); ++nx) {
                        const size_t at = static_cast<size_t>(ny) * width + nx;
                        if (!seen[at] && dark(nx, ny)) {
                            seen[at] = true;
                            pending.push_back({nx, ny});
                        }
                    }
                }
            }
            blobs.push_back(bounds);
        }
    }
    return blobs;
}

// The largest gap over the four edges: [10,5 - 20,30] against [11,5 - 20,32] gives 2.
int Distance(const InkBounds &a, const InkBounds &b)
{
    return std::max({std::abs(a.left - b.left), std::abs(a.top - b.top), std::abs(a.right - b.right),
                     std::abs(a.bottom - b.bottom)});
}

std::string Describe(const InkBounds &b)
{
    return "[" + std::to_string(b.left) + "," + std::to_string(b.top) + " - " + std::to_string(b.right) + "," +
           std::to_string(b.bottom) + "]";
}

} // namespace

TEST(SvgTextBrowserBounds, EachGlyphLandsWhereChromiumPutsIt)
{
    const QDir folder(QString::fromStdString(DataPath("svg/browser")));
    const QStringList drawings = folder.entryList({"*.svg"}, QDir::Files);
    ASSERT_FALSE(drawings.isEmpty());
    for (const QString &name : drawings) {
        const std::string path = folder.filePath(name).toStdString();
        const TBGRABitmap reference =
            LoadReferencePicture(folder.filePath(QFileInfo(name).completeBaseName() + ".png").toStdString());
        auto svg = TBGRASVG::CreateWithFile(path);
        const TBGRABitmap ours = svgreference::DrawOurs(*svg);
        // Both pictures must split into the same number of blobs; each reference blob is then
        // paired with its nearest blob of ours, and one of ours may serve several.
        const std::vector<InkBounds> expected = Blobs(reference), found = Blobs(ours);
        ASSERT_FALSE(expected.empty()) << path;
        ASSERT_EQ(found.size(), expected.size()) << path;
        for (const InkBounds &glyph : expected) {
            // The search is never over an empty range, because found has as many blobs as expected
            // and expected is not empty.
            const auto nearest = std::min_element(found.begin(), found.end(), [&](const auto &a, const auto &b) {
                return Distance(a, glyph) < Distance(b, glyph);
            });
            // Every edge of the nearest blob must lie within one pixel of the reference edge.
            EXPECT_LE(Distance(*nearest, glyph), 1)
                << path << ": Chromium's glyph " << Describe(glyph) << ", ours " << Describe(*nearest) << "; "
                << svgreference::KeepPictures(name.toStdString(), ours, reference);
        }
    }
}

/*
 * Makes the two pictures a reference test compares and keeps them when they differ. DrawOurs
 * stretches the parsed drawing into a transparent bitmap. DrawWithRsvg runs rsvg-convert into
 * reference.png inside the given folder and loads that file. KeepPictures writes both pictures,
 * plus an amplified difference, to one temporary folder so a failure message can name them.
 */
#include "SvgReferencePictures.h"

#include "ReferenceComparison.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <cmath>

namespace svgreference {

TBGRABitmap DrawOurs(TBGRASVG &svg, int width, int height)
{
    TBGRABitmap picture(width, height, BGRAPixelTransparent);
    Canvas2D canvas(picture);
    svg.DrawStretched(canvas, TAlignment::taCenter, TTextLayout::tlCenter, false, 0, 0, width, height);
    return picture;
}

TBGRABitmap DrawOurs(TBGRASVG &svg)
{
    // Rounding up keeps a fractional drawing whole: 10.2 by 7.5 pixels becomes an 11 by 8 picture.
    return DrawOurs(svg, static_cast<int>(std::ceil(svg.GetWidthInPixels())),
                    static_cast<int>(std::ceil(svg.GetHeightInPixels())));
}

TBGRABitmap DrawWithRsvg(const std::string &svgPath, const QString &folder, const QStringList &arguments)
{
    const QString pngPath = QDir(folder).filePath("reference.png");
    // A failing conversion is reported with the file's path, but the test goes on and the picture
    // is still loaded.
    EXPECT_EQ(testsupport::RunProgram("rsvg-convert", QStringList(arguments)
                                                          << "-o" << pngPath << QString::fromStdString(svgPath)),
              0)
        << svgPath;
    return testsupport::LoadReferencePicture(pngPath.toStdString());
}

std::string KeepPictures(const std::string &name, const TBGRABitmap &ours, const TBGRABitmap &reference)
{
    const QString folder = QDir::temp().filePath("svg-reference-failures");
    QDir().mkpath(folder);
    const QString base = QDir(folder).filePath(QString::fromStdString(name));
    ours.AsQImage().save(base + "-ours.png");
    reference.AsQImage().save(base + "-reference.png");
    if (ours.Width() == reference.Width() && ours.Height() == reference.Height()) {
        TBGRABitmap difference(ours.Width(), ours.Height());
        for (int y = 0; y < ours.Height(); ++y) {
            for (int x = 0; x < ours.Width(); ++x) {
                const TBGRAPixel a = ours.GetPixelAt(x, y), b = reference.GetPixelAt(x, y);
                // The channel difference is multiplied by 4 and capped: levels 10 apart show as
                // 40, and 70 or more apart show as 255.
                const auto d = [](int u, int v) { return static_cast<uint8_t>(std::min(255, 4 * std::abs(u - v))); };
                // Alpha is 255 where the two alphas differ and 96 elsewhere, so equal pixels stay
                // faint but visible.
                difference.SetPixelAt(x, y,
                                      {d(a.red, b.red), d(a.green, b.green), d(a.blue, b.blue),
                                       static_cast<uint8_t>(std::max(a.alpha != b.alpha ? 255 : 0, 96))});
            }
        }
        difference.AsQImage().save(base + "-difference.png");
    }
    // The difference picture is only written when both sizes agree, yet its name is always listed.
    return (base + "-ours.png, -reference.png, -difference.png").toStdString();
}

} // namespace svgreference

#pragma once

// A drawing given as text drawn by our reader and by rsvg-convert, compared with the shapes'
// tolerance (flat parts within 8 levels, antialiased edges 99% within 32 and a mean of at most 4).
#include "BGRASVG.h"

#include "ReferenceComparison.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>

namespace svgtest {

inline TBGRABitmap DrawWhole(TBGRASVG &svg)
{
    const int width = static_cast<int>(std::ceil(svg.GetWidthInPixels()));
    const int height = static_cast<int>(std::ceil(svg.GetHeightInPixels()));
    TBGRABitmap picture(width, height, BGRAPixelTransparent);
    Canvas2D canvas(picture);
    svg.DrawStretched(canvas, TAlignment::taCenter, TTextLayout::tlCenter, false, 0, 0, width, height);
    return picture;
}

// Empty when the drawing matches; otherwise what differs, with both pictures kept in the
// temporary folder for a look.
inline std::string DifferenceFromRsvg(const std::string &text, const std::string &name)
{
    QTemporaryDir folder;
    const QString svgPath = QDir(folder.path()).filePath("drawing.svg");
    const QString pngPath = QDir(folder.path()).filePath("reference.png");
    testsupport::WriteFileBytes(svgPath.toStdString(), std::vector<uint8_t>(text.begin(), text.end()));
    if (testsupport::RunProgram("rsvg-convert", {"-o", pngPath, svgPath}) != 0)
        return "rsvg-convert failed on " + name;
    const TBGRABitmap reference = testsupport::LoadReferencePicture(pngPath.toStdString());
    auto svg = TBGRASVG::CreateWithText(text);
    const TBGRABitmap ours = DrawWhole(*svg);
    const testsupport::ReferenceComparison comparison = testsupport::CompareWithReference(ours, reference);
    if (comparison.Passes(testsupport::FlatToleranceAgainstCairo))
        return {};
    const QString kept = QDir::temp().filePath("svg-reference-failures");
    QDir().mkpath(kept);
    const QString base = QDir(kept).filePath(QString::fromStdString(name));
    ours.AsQImage().save(base + "-ours.png");
    reference.AsQImage().save(base + "-reference.png");
    return name + ": " + comparison.Summary() + " (" + base.toStdString() + "-ours.png, -reference.png)";
}

} // namespace svgtest

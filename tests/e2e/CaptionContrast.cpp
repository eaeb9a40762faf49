// Measures, on a screenshot, what the end-to-end checks promise of the captions a widget dump lists
// (see WidgetDump.cpp):
//   CaptionContrast contrast SCREEN.png DUMP MIN_RATIO
//     every caption's text against its background at least MIN_RATIO (WCAG contrast ratio)
//   CaptionContrast indicators SCREEN.png DUMP
//     every checked radio button or check box looks different from every unchecked one of its size
// Prints one line per measurement and ends with status 1 when one falls short or nothing was measured.
#include "CaptionMeasure.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Entry {
    QString kind, name, className, last;
    QRect area;
};

std::vector<Entry> ReadDump(const QString &path)
{
    std::vector<Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split('\t');
        if (fields.size() < 5)
            continue;
        const QStringList rect = fields[3].split(' ');
        if (rect.size() != 4)
            continue;
        entries.push_back({fields[0], fields[1], fields[2], fields.value(4),
                           QRect(rect[0].toInt(), rect[1].toInt(), rect[2].toInt(), rect[3].toInt())});
    }
    return entries;
}

QString Text(QRgb colour)
{
    return QString("%1,%2,%3").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour));
}

int CheckContrast(const QImage &screen, const std::vector<Entry> &entries, double minimum)
{
    int measured = 0, failed = 0;
    for (const Entry &entry : entries) {
        if (entry.kind != "caption")
            continue;
        // A margin of two pixels brings in background beside the glyphs.
        const CaptionMeasure measure = MeasureCaption(screen, entry.area.adjusted(-2, -2, 2, 2));
        ++measured;
        const bool good = measure.found && measure.ratio >= minimum;
        failed += good ? 0 : 1;
        std::printf("%s %s \"%s\": %s on %s, %.2f:1\n", good ? "ok" : "FAIL", qPrintable(entry.name),
                    qPrintable(entry.last), measure.found ? qPrintable(Text(measure.text)) : "no text",
                    qPrintable(Text(measure.background)), measure.ratio);
    }
    if (measured == 0)
        std::printf("FAIL no captions in the dump\n");
    return measured == 0 || failed ? 1 : 0;
}

// Pixels whose colour differs by more than a third of the scale in some channel.
int DifferentPixels(const QImage &screen, QRect a, QRect b)
{
    int different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = screen.pixel(a.left() + x, a.top() + y), q = screen.pixel(b.left() + x, b.top() + y);
            const int difference =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            different += difference > 85 ? 1 : 0;
        }
    return different;
}

int CheckIndicators(const QImage &screen, const std::vector<Entry> &entries)
{
    // A checked mark covers at least a few pixels, not a stray one.
    constexpr int MinimumDifference = 6;
    int compared = 0, failed = 0;
    for (const Entry &checked : entries) {
        if (checked.kind != "indicator" || checked.last != "1" || !screen.rect().contains(checked.area))
            continue;
        for (const Entry &unchecked : entries) {
            if (unchecked.kind != "indicator" || unchecked.last != "0" ||
                unchecked.area.size() != checked.area.size() || unchecked.className != checked.className ||
                !screen.rect().contains(unchecked.area))
                continue;
            const int different = DifferentPixels(screen, checked.area, unchecked.area);
            ++compared;
            const bool good = different >= MinimumDifference;
            failed += good ? 0 : 1;
            std::printf("%s checked %s against unchecked %s: %d pixels differ\n", good ? "ok" : "FAIL",
                        qPrintable(checked.name), qPrintable(unchecked.name), different);
        }
    }
    if (compared == 0)
        std::printf("FAIL no checked and unchecked indicators of one kind in the dump\n");
    return compared == 0 || failed ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QString mode = argc > 1 ? argv[1] : "";
    if (argc < 4 || (mode == "contrast" && argc < 5) || (mode != "contrast" && mode != "indicators")) {
        std::fprintf(stderr, "usage: %s contrast SCREEN.png DUMP MIN_RATIO | indicators SCREEN.png DUMP\n", argv[0]);
        return 2;
    }
    const QImage screen = QImage(argv[2]).convertToFormat(QImage::Format_RGB32);
    if (screen.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    const std::vector<Entry> entries = ReadDump(argv[3]);
    return mode == "contrast" ? CheckContrast(screen, entries, std::atof(argv[4])) : CheckIndicators(screen, entries);
}

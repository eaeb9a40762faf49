/*
 * Small helpers for the batch window that take plain values and return one, with no widget
 * touched: they test for and rewrite line breaks in one-line paths, read the browser's file mask
 * from the format table, order the browser's entries, and turn a chosen font into the name and
 * size the watermark stores.
 */
#include "BatchWindowRules.h"

#include "FormatTable.h"
#include "IniHelpers.h"
#include "ProductLinks.h"
#include "TextConversion.h"

#include <QFontInfo>
#include <algorithm>
#include <cmath>

namespace {

bool IsLineBreakCharacter(QChar character)
{
    return IsLineBreak(character.unicode());
}

} // namespace

bool HoldsLineBreak(const QString &text)
{
    return std::any_of(text.begin(), text.end(), IsLineBreakCharacter);
}

QString WithoutLineBreaks(QString text)
{
    return text.removeIf(IsLineBreakCharacter);
}

QString LineBreaksShown(QString text)
{
    return text.replace('\n', "\\n").replace('\r', "\\r");
}

QString WatermarkNameLine()
{
    return QStringLiteral("Ferolux 2 :: ") + ProductLinks::HomePage;
}

QString BatchBrowserMask(bool conversionMode)
{
    if (!conversionMode)
        return QStringLiteral("*");
    // Without the key in the format table, "*.JPG;*.PNG" is the mask.
    return GetIniString("BatchConverter", "Conversion", "*.JPG;*.PNG", FormatTablePath());
}

namespace {

char16_t AsciiLower(QChar character)
{
    const char16_t code = character.unicode();
    // Only A to Z are folded, so the order does not depend on the locale. "b" sorts before "C"
    // because 'b' (98) is below 'c' (99); any other character compares by its UTF-16 code.
    return code >= u'A' && code <= u'Z' ? static_cast<char16_t>(code + (u'a' - u'A')) : code;
}

} // namespace

bool BatchFileListLess(const QString &typeA, const QString &captionA, const QString &typeB, const QString &captionB)
{
    // An entry with an empty type sorts before every typed entry, whatever its caption. Two
    // entries of the same kind fall through to the caption comparison.
    if (typeA.isEmpty() != typeB.isEmpty())
        return typeA.isEmpty();
    return std::lexicographical_compare(captionA.begin(), captionA.end(), captionB.begin(), captionB.end(),
                                        [](QChar a, QChar b) { return AsciiLower(a) < AsciiLower(b); });
}

QString WatermarkFontName(const QFont &font)
{
    const QString family = font.family();
    // Only the exact lowercase "default" is resolved; "Default" is returned as a family name.
    if (!family.isEmpty() && family.compare("default", Qt::CaseSensitive) != 0)
        return family;
    return QFontInfo(font).family();
}

int WatermarkFontSize(const QFont &font, int pixelsPerInch)
{
    if (font.pointSize() > 0)
        return font.pointSize();
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // With no known resolution the pixel size is returned unchanged. 24 px at 96 dpi gives 72 × 24
    // / 96 = 18 points, and 25 px gives 18.75, which becomes 19.
    if (pixelsPerInch <= 0)
        return pixels;
    return static_cast<int>(std::nearbyint(72.0 * pixels / pixelsPerInch));
}

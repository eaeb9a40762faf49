/*
 * Compares the arguments a source and its translation take: through FormatArgumentUses for Format
 * patterns, otherwise as sets of Qt-style % markers.
 */
#include "TranslationPlaceholders.h"

#include "Format.h"

#include <set>

namespace {

// The numbers of the %1 to %99 (or %L1 to %L99) markers of a text, 0 standing for %n.
std::set<int> ArgMarkers(const QString &text)
{
    std::set<int> markers;
    for (qsizetype i = text.indexOf(u'%'); i >= 0; i = text.indexOf(u'%', i + 1)) {
        qsizetype at = i + 1;
        if (at < text.size() && text[at] == u'n') {
            markers.insert(0);
            continue;
        }
        if (at < text.size() && text[at] == u'L')
            ++at;
        int number = 0;
        // At most two digits are read, so "%123" counts as 12, while "%0" counts as nothing
        // because 0 stands for %n.
        for (int digits = 0; digits < 2 && at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++digits, ++at)
            number = number * 10 + (text[at].unicode() - u'0');
        if (number > 0)
            markers.insert(number);
    }
    return markers;
}

} // namespace

bool SamePlaceholders(const QString &source, const QString &translation)
{
    const auto sourceUses = FormatArgumentUses(source.toStdString());
    if (sourceUses && !sourceUses->empty())
        return FormatArgumentUses(translation.toStdString()) == sourceUses;
    // Sets ignore order and repeats, so "%2 of %1" matches "%1 of %2", and "%1 %1" matches "%1".
    return ArgMarkers(source) == ArgMarkers(translation);
}

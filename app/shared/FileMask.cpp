/*
 * Compiles wildcard patterns once, sorting each into a set of plain extensions or a list of
 * regular expressions; Matches tries the set, then the expressions, ignoring case both times.
 */
#include "FileMask.h"

#include <atomic>
#include <optional>

namespace {

// Counts every constructor call, those made through FromText included; atomic, so compilations on
// several threads are not lost.
std::atomic<int> compilations{0};

// The extension of a pattern "*.ext" whose extension holds no wildcard; nothing for any other pattern.
std::optional<QString> PlainExtension(const QString &pattern)
{
    if (!pattern.startsWith(QStringLiteral("*.")))
        return std::nullopt;
    const QString extension = pattern.mid(2);
    // "*.j?g" falls through to a regular expression, while "*.jpg" yields "jpg".
    for (const QChar character : extension)
        if (character == '*' || character == '?' || character == '[' || character == ']' || character == '\\')
            return std::nullopt;
    return extension;
}

} // namespace

TFileMask::TFileMask(const QStringList &patterns)
{
    ++compilations;
    for (const QString &text : patterns) {
        const QString pattern = text.trimmed();
        if (pattern.isEmpty())
            continue;
        // Folded once here, so Matches only has to fold the name.
        if (const std::optional<QString> extension = PlainExtension(pattern))
            extensions_.insert(extension->toCaseFolded());
        else
            expressions_.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern),
                                      QRegularExpression::CaseInsensitiveOption);
    }
}

TFileMask TFileMask::FromText(const QString &mask)
{
    // "a; ;b" splits into "a", " " and "b"; the constructor drops the blank one after trimming.
    return TFileMask(mask.split(';', Qt::SkipEmptyParts));
}

bool TFileMask::Matches(const QString &fileName) const
{
    if (!extensions_.isEmpty()) {
        // "*.tar.gz" matches "a.tar.gz" as "*.gz" does: every text after a dot is a candidate.
        const QString folded = fileName.toCaseFolded();
        // "Photo.Tar.GZ" folds to "photo.tar.gz" and looks up "tar.gz", then "gz".
        for (qsizetype dot = folded.indexOf('.'); dot >= 0; dot = folded.indexOf('.', dot + 1))
            if (extensions_.contains(folded.mid(dot + 1)))
                return true;
    }
    for (const QRegularExpression &expression : expressions_)
        if (expression.match(fileName).hasMatch())
            return true;
    return false;
}

int TFileMask::Compilations()
{
    return compilations;
}

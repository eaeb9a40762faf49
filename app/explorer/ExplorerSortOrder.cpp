/*
 * Orders the explorer's file list: folders first, then captions compared byte by byte over their
 * UTF-8 form, with ASCII letters folded to upper case. CaptionSortKey makes the folded bytes once
 * per caption, CompareCaptionKeys compares two such keys, and CompareCaptions chains the two for a
 * single comparison.
 */
#include "ExplorerSortOrder.h"

#include "AsciiCase.h"

#include <QByteArray>
#include <algorithm>

namespace {

unsigned char FoldAsciiLetter(char byte)
{
    return static_cast<unsigned char>(AsciiUpper(byte));
}

} // namespace

int CompareCaptions(const QString &a, const QString &b)
{
    return CompareCaptionKeys(CaptionSortKey(a), CaptionSortKey(b));
}

QByteArray CaptionSortKey(const QString &caption)
{
    QByteArray key = caption.toUtf8();
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char byte) { return static_cast<char>(FoldAsciiLetter(byte)); });
    return key;
}

int CompareCaptionKeys(const QByteArray &a, const QByteArray &b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        // Bytes are compared unsigned, so "a" against "B" compares 65 with 66 and gives -1.
        const int difference = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        if (difference != 0)
            return difference;
    }
    // When the common part is equal, the shorter key comes first, so "AB" sorts before "ABC".
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int CompareExplorerEntries(const ExplorerEntry &a, const ExplorerEntry &b)
{
    if (a.isFolder != b.isFolder)
        return a.isFolder ? -1 : 1;
    return CompareCaptions(a.caption, b.caption);
}

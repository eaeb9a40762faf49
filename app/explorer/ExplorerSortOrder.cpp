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
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const int difference = FoldAsciiLetter(left[i]) - FoldAsciiLetter(right[i]);
        if (difference != 0)
            return difference;
    }
    return left.size() < right.size() ? -1 : (left.size() > right.size() ? 1 : 0);
}

int CompareExplorerEntries(const ExplorerEntry &a, const ExplorerEntry &b)
{
    if (a.isFolder != b.isFolder)
        return a.isFolder ? -1 : 1;
    return CompareCaptions(a.caption, b.caption);
}

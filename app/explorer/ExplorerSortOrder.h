#pragma once

#include <QByteArray>
#include <QString>

// One entry of the explorer's file list as its sort order sees it.
struct ExplorerEntry {
    QString caption;
    bool isFolder = false;
};

// Negative, zero or positive as `a` comes before, with or after `b`: folders before files, then the
// captions by CompareCaptions.
int CompareExplorerEntries(const ExplorerEntry &a, const ExplorerEntry &b);

// Byte by byte over the UTF-8 texts, with only the ASCII letters a to z folded to upper case; every other
// byte, those above 127 included, counts by its value, and a caption that begins the other comes first.
int CompareCaptions(const QString &a, const QString &b);

// A caption in the form CompareCaptions compares, made once per entry so that sorting a long list does not
// convert both captions on every comparison.
QByteArray CaptionSortKey(const QString &caption);

// CompareCaptions over two captions' sort keys.
int CompareCaptionKeys(const QByteArray &a, const QByteArray &b);

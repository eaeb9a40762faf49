#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>

// The translations of a gettext PO catalogue (UTF-8). Fuzzy and untranslated entries are left
// out, as gettext itself leaves them out; of a plural entry the first form is kept. A translation
// whose placeholders differ from its source's is left out too, so that the source text is shown, and so is
// one of more than 4 KiB and more than 64 times as many bytes as its source.
class PoCatalog {
public:
    // The program's texts fill well under a megabyte; a larger file is no catalogue of this program.
    static constexpr int64_t MaxFileBytes = 16 * 1024 * 1024;

    void Parse(const QByteArray &text);
    // Reads the file as it comes, a piece at a time. Raises, naming the file and the reason, when it
    // cannot be opened or read, is no regular file or is larger than MaxFileBytes.
    void LoadFromFile(const QString &fileName);

    bool IsEmpty() const { return translations_.isEmpty(); }
    // The translation of `source` in `context`, else of `source` without a context; empty when none.
    QString Translate(const QString &context, const QString &source) const;

private:
    class Reader;

    static QString Key(const QString &context, const QString &source);

    QHash<QString, QString> translations_;
};

#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The translations of a gettext PO catalogue (UTF-8). Fuzzy and untranslated entries are left
// out, as gettext itself leaves them out; of a plural entry the first form is kept.
class PoCatalog {
public:
    void Parse(const QByteArray &text);
    // False when the file cannot be read.
    bool LoadFromFile(const QString &fileName);

    bool IsEmpty() const { return translations_.isEmpty(); }
    // The translation of `source` in `context`, else of `source` without a context; empty when none.
    QString Translate(const QString &context, const QString &source) const;

private:
    static QString Key(const QString &context, const QString &source);

    QHash<QString, QString> translations_;
};

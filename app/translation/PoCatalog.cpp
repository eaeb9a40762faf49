#include "PoCatalog.h"

#include <QFile>
#include <QList>

namespace {

// The text between the quotes of a PO string, escapes resolved.
QByteArray Unquote(const QByteArray &quoted)
{
    const qsizetype first = quoted.indexOf('"');
    const qsizetype last = quoted.lastIndexOf('"');
    QByteArray text;
    for (qsizetype i = first + 1; first >= 0 && i < last; ++i) {
        char c = quoted[i];
        if (c == '\\' && i + 1 < last) {
            c = quoted[++i];
            switch (c) {
            case 'n':
                c = '\n';
                break;
            case 't':
                c = '\t';
                break;
            case 'r':
                c = '\r';
                break;
            default:
                break;
            }
        }
        text += c;
    }
    return text;
}

struct Entry {
    QByteArray context;
    QByteArray source;
    QByteArray translation;
    bool fuzzy = false;
    bool hasSource = false;
};

} // namespace

QString PoCatalog::Key(const QString &context, const QString &source)
{
    return context + QChar(4) + source;
}

void PoCatalog::Parse(const QByteArray &text)
{
    Entry entry;
    QByteArray *continued = nullptr;
    const auto finish = [this, &entry, &continued] {
        if (entry.hasSource && !entry.fuzzy && !entry.source.isEmpty() && !entry.translation.isEmpty())
            translations_.insert(Key(QString::fromUtf8(entry.context), QString::fromUtf8(entry.source)),
                                 QString::fromUtf8(entry.translation));
        entry = Entry();
        continued = nullptr;
    };
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty()) {
            finish();
        } else if (line.startsWith("#,")) {
            if (entry.hasSource)
                finish();
            entry.fuzzy = line.contains("fuzzy");
        } else if (line.startsWith('#')) {
            continue;
        } else if (line.startsWith('"') && continued) {
            *continued += Unquote(line);
        } else if (line.startsWith("msgctxt")) {
            if (entry.hasSource)
                finish();
            entry.context = Unquote(line);
            continued = &entry.context;
        } else if (line.startsWith("msgid_plural")) {
            continued = nullptr;
        } else if (line.startsWith("msgid")) {
            if (entry.hasSource)
                finish();
            entry.source = Unquote(line);
            entry.hasSource = true;
            continued = &entry.source;
        } else if (line.startsWith("msgstr[0]") || line.startsWith("msgstr ")) {
            entry.translation = Unquote(line);
            continued = &entry.translation;
        } else {
            continued = nullptr;
        }
    }
    finish();
}

bool PoCatalog::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Parse(file.readAll());
    return true;
}

QString PoCatalog::Translate(const QString &context, const QString &source) const
{
    const auto exact = translations_.constFind(Key(context, source));
    if (exact != translations_.constEnd())
        return *exact;
    return translations_.value(Key(QString(), source));
}

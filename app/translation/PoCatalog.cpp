#include "PoCatalog.h"

#include "Exceptions.h"
#include "FileHelpers.h"
#include "Streams.h"
#include "TranslationPlaceholders.h"

#include <QByteArrayView>

#include <array>

namespace {

// Appends the text between the quotes of a PO string, escapes resolved.
void AppendUnquoted(QByteArrayView quoted, QByteArray &text)
{
    const qsizetype first = quoted.indexOf('"');
    const qsizetype last = quoted.lastIndexOf('"');
    // A text on one line, long or short, takes only its own room.
    if (text.isEmpty() && last > first + 1)
        text.reserve(last - first - 1);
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
}

// A translation may well be several times longer than its source, but one far longer is no translation of it:
// a heading that came out as megabytes of text would take minutes to lay out. Short sources ("OK") get room
// for any language's wording. In UTF-8 bytes, so that an over-long text is refused before it is decoded.
constexpr qsizetype MaxTranslationGrowth = 64;
constexpr qsizetype LongestTranslationOfAShortSource = 4096;

bool FitsItsSource(const QByteArray &source, const QByteArray &translation)
{
    return translation.size() <= LongestTranslationOfAShortSource ||
           translation.size() <= MaxTranslationGrowth * source.size();
}

struct Entry {
    QByteArray context;
    QByteArray source;
    QByteArray translation;
    bool fuzzy = false;
    bool hasSource = false;
};

} // namespace

// Takes a catalogue line by line, keeping only the entry being read.
class PoCatalog::Reader {
public:
    explicit Reader(PoCatalog &catalog) : catalog_(catalog) {}

    void Line(QByteArrayView rawLine)
    {
        const QByteArrayView line = rawLine.trimmed();
        if (line.isEmpty()) {
            Finish();
        } else if (line.startsWith("#,")) {
            if (entry_.hasSource)
                Finish();
            entry_.fuzzy = line.contains("fuzzy");
        } else if (line.startsWith('#')) {
            return;
        } else if (line.startsWith('"') && continued_) {
            AppendUnquoted(line, *continued_);
        } else if (line.startsWith("msgctxt")) {
            if (entry_.hasSource)
                Finish();
            Start(line, entry_.context);
        } else if (line.startsWith("msgid_plural")) {
            continued_ = nullptr;
        } else if (line.startsWith("msgid")) {
            if (entry_.hasSource)
                Finish();
            Start(line, entry_.source);
            entry_.hasSource = true;
        } else if (line.startsWith("msgstr[0]") || line.startsWith("msgstr ")) {
            Start(line, entry_.translation);
        } else {
            continued_ = nullptr;
        }
    }

    void Finish()
    {
        if (entry_.hasSource && !entry_.fuzzy && !entry_.source.isEmpty() && !entry_.translation.isEmpty() &&
            FitsItsSource(entry_.source, entry_.translation)) {
            const QString source = QString::fromUtf8(entry_.source);
            const QString translation = QString::fromUtf8(entry_.translation);
            if (SamePlaceholders(source, translation))
                catalog_.translations_.insert(Key(QString::fromUtf8(entry_.context), source), translation);
        }
        entry_ = Entry();
        continued_ = nullptr;
    }

private:
    void Start(QByteArrayView line, QByteArray &text)
    {
        text.clear();
        AppendUnquoted(line, text);
        continued_ = &text;
    }

    PoCatalog &catalog_;
    Entry entry_;
    QByteArray *continued_ = nullptr;
};

QString PoCatalog::Key(const QString &context, const QString &source)
{
    return context + QChar(4) + source;
}

void PoCatalog::Parse(const QByteArray &text)
{
    Reader reader(*this);
    qsizetype start = 0;
    for (qsizetype end = text.indexOf('\n'); end >= 0; start = end + 1, end = text.indexOf('\n', start))
        reader.Line(QByteArrayView(text).sliced(start, end - start));
    reader.Line(QByteArrayView(text).sliced(start));
    reader.Finish();
}

void PoCatalog::LoadFromFile(const QString &fileName)
{
    TFileStream file(FileNameOnDisk(fileName), TFileMode::fmOpenRead, fileName.toStdString());
    const auto tooLarge = [&] {
        return EStreamError("Catalogue \"" + fileName.toStdString() + "\" is larger than " +
                            std::to_string(MaxFileBytes / (1024 * 1024)) + " MiB");
    };
    if (file.Size() > MaxFileBytes)
        throw tooLarge();
    Reader reader(*this);
    // The line being read; it grows only for a line longer than a piece.
    QByteArray pending;
    std::array<char, 65536> piece;
    int64_t total = 0;
    for (int64_t count; (count = file.Read(piece.data(), piece.size())) > 0;) {
        // A file that grows while it is read is held to the same limit.
        total += count;
        if (total > MaxFileBytes)
            throw tooLarge();
        const qsizetype fresh = pending.size();
        pending.append(piece.data(), count);
        qsizetype start = 0;
        for (qsizetype end = pending.indexOf('\n', fresh); end >= 0;
             start = end + 1, end = pending.indexOf('\n', start))
            reader.Line(QByteArrayView(pending).sliced(start, end - start));
        pending.remove(0, start);
        // The room a long line took is given back once the line is read, not while it still grows: squeezing
        // it then would copy the whole line again for every piece.
        if (pending.size() <= static_cast<qsizetype>(piece.size()) &&
            pending.capacity() > 2 * static_cast<qsizetype>(piece.size()))
            pending.squeeze();
    }
    reader.Line(pending);
    reader.Finish();
}

QString PoCatalog::Translate(const QString &context, const QString &source) const
{
    const auto exact = translations_.constFind(Key(context, source));
    if (exact != translations_.constEnd())
        return *exact;
    return translations_.value(Key(QString(), source));
}

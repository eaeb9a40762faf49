#include "IniFile.h"

#include "FileHelpers.h"
#include "SafeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <optional>

namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QByteArray name;
    QByteArray value;
};

ParsedLine ParseLine(const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    if (text.isEmpty() || text.startsWith(';') || text.startsWith('#'))
        return {};
    if (text.startsWith('[') && text.endsWith(']'))
        return {LineKind::Section, text.mid(1, text.size() - 2).trimmed(), {}};
    const qsizetype equals = text.indexOf('=');
    if (equals <= 0)
        return {};
    const QByteArray name = text.left(equals).trimmed();
    if (name.isEmpty())
        return {};
    return {LineKind::Key, name, text.mid(equals + 1).trimmed()};
}

// A value holding a line break is stored on one line behind this marker, its breaks and backslashes
// escaped, so it can never start a section or a key of its own; so is a value that begins with the
// marker itself. Every other value is stored as it stands, byte for byte.
const QByteArray EscapedValueMarker = "\\|";

QByteArray StoredValue(const QByteArray &value)
{
    if (!value.contains('\n') && !value.contains('\r') && !value.startsWith(EscapedValueMarker))
        return value;
    QByteArray stored = EscapedValueMarker;
    for (const char c : value) {
        if (c == '\\')
            stored += "\\\\";
        else if (c == '\n')
            stored += "\\n";
        else if (c == '\r')
            stored += "\\r";
        else
            stored += c;
    }
    return stored;
}

QByteArray ValueOfStored(const QByteArray &stored)
{
    if (!stored.startsWith(EscapedValueMarker))
        return stored;
    QByteArray value;
    for (qsizetype i = EscapedValueMarker.size(); i < stored.size(); ++i) {
        const char c = stored[i];
        if (c != '\\' || i + 1 == stored.size()) {
            value += c;
            continue;
        }
        const char next = stored[++i];
        value += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return value;
}

bool SameName(const QByteArray &stored, const QString &wanted)
{
    return QString::fromUtf8(stored).compare(wanted, Qt::CaseInsensitive) == 0;
}

std::optional<int> ParseDecimal(const QByteArray &text)
{
    qsizetype i = 0;
    const bool negative = text.startsWith('-');
    if (negative || text.startsWith('+'))
        i = 1;
    if (i >= text.size())
        return std::nullopt;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : fileName_(fileName)
{
    Load();
}

void TIniFile::Load()
{
    QFile file(fileName_);
    if (!file.exists())
        return;
    // Opening a pipe would wait for a writer, and a device or a huge file may never end.
    const QFileInfo info(fileName_);
    if (!info.isFile() || info.size() > MaxIniFileSize || !file.open(QIODevice::ReadOnly)) {
        unreadable_ = true;
        return;
    }
    QByteArray content = file.read(MaxIniFileSize + 1);
    if (file.error() != QFileDevice::NoError || content.size() > MaxIniFileSize) {
        unreadable_ = true;
        return;
    }
    if (content.startsWith(ByteOrderMark)) {
        byteOrderMark_ = true;
        content.remove(0, ByteOrderMark.size());
    }
    if (content.isEmpty())
        return;
    lines_ = content.split('\n');
    if (content.endsWith('\n'))
        lines_.removeLast();
    for (QByteArray &line : lines_) {
        if (line.endsWith('\r')) {
            line.chop(1);
            lineBreak_ = "\r\n";
        }
    }
}

void TIniFile::Save() const
{
    if (unreadable_)
        throw EFOpenError(QString("Unable to open file \"%1\"").arg(fileName_).toStdString());
    QByteArray content = byteOrderMark_ ? ByteOrderMark : QByteArray();
    for (const QByteArray &line : lines_)
        content += line + lineBreak_;
    ForceDirectories(ExtractFilePath(fileName_));
    WriteFileAtomically(QFile::encodeName(fileName_).toStdString(),
                        [&content](TStream &stream) { stream.WriteBuffer(content.constData(), content.size()); });
}

TIniFile::Range TIniFile::FindSection(const QString &section) const
{
    Range range;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const ParsedLine line = ParseLine(lines_[i]);
        if (line.kind != LineKind::Section)
            continue;
        if (range.header >= 0) {
            range.end = i;
            return range;
        }
        if (SameName(line.name, section))
            range.header = i;
    }
    range.end = lines_.size();
    return range;
}

qsizetype TIniFile::FindKey(const Range &range, const QString &key) const
{
    for (qsizetype i = range.header + 1; range.header >= 0 && i < range.end; ++i) {
        const ParsedLine line = ParseLine(lines_[i]);
        if (line.kind == LineKind::Key && SameName(line.name, key))
            return i;
    }
    return -1;
}

bool TIniFile::ReadRaw(const QString &section, const QString &key, QByteArray &value) const
{
    const qsizetype index = FindKey(FindSection(section), key);
    if (index < 0)
        return false;
    value = ValueOfStored(ParseLine(lines_[index]).value);
    return true;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    QByteArray value;
    return ReadRaw(section, key, value) ? QString::fromUtf8(value) : defaultValue;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    QByteArray value;
    if (!ReadRaw(section, key, value))
        return defaultValue;
    return ParseDecimal(value).value_or(defaultValue);
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    QByteArray value;
    if (!ReadRaw(section, key, value) || value.isEmpty())
        return defaultValue;
    return value.startsWith('1');
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    QByteArray value;
    return ReadRaw(section, key, value);
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    const Range range = FindSection(section);
    QStringList keys;
    QSet<QString> seen;
    for (qsizetype i = range.header + 1; range.header >= 0 && i < range.end; ++i) {
        const ParsedLine line = ParseLine(lines_[i]);
        if (line.kind != LineKind::Key)
            continue;
        const QString name = QString::fromUtf8(line.name);
        if (!seen.contains(name.toCaseFolded())) {
            seen.insert(name.toCaseFolded());
            keys.append(name);
        }
    }
    return keys;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &text)
{
    const QByteArray value = StoredValue(text.toUtf8());
    const Range range = FindSection(section);
    const qsizetype index = FindKey(range, key);
    if (index >= 0) {
        lines_[index] = ParseLine(lines_[index]).name + '=' + value;
    } else if (range.header >= 0) {
        // New keys go after the section's last line of content, ahead of the blank lines that part sections.
        qsizetype position = range.end;
        while (position > range.header + 1 && lines_[position - 1].trimmed().isEmpty())
            --position;
        lines_.insert(position, key.toUtf8() + '=' + value);
    } else {
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
            lines_.append(QByteArray());
        lines_.append('[' + section.toUtf8() + ']');
        lines_.append(key.toUtf8() + '=' + value);
    }
    Save();
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

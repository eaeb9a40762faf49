#include "IniFile.h"

#include "FileHelpers.h"
#include "SafeFileWriter.h"
#include "Streams.h"
#include "UserPrompts.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

std::atomic<qint64> lineWalks{0};

// Text that would not read back as itself is stored on one line behind this marker, escaped; so is
// text that begins with the marker itself. Values, keys and section names share the one escaping.
// Every other text is stored as it stands, byte for byte.
const QByteArray EscapedTextMarker = "\\|";

// What follows the backslash for each character escaped. Line breaks would end the line, a backslash
// would read as an escape and "=" would end a key, wherever they stand; blanks are escaped only at
// either end of the text, where reading trims them.
constexpr struct {
    char plain;
    char code;
    bool onlyAtEnds;
} Escapes[] = {{'\\', '\\', false}, {'\n', 'n', false}, {'\r', 'r', false}, {'=', '=', false},
               {' ', 's', true},    {'\t', 't', true},  {'\v', 'v', true},  {'\f', 'f', true}};

// What QByteArray::trimmed takes off either end of a line.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Values and section names are read trimmed, up to the end of the line or to the closing bracket.
bool TextStoresAsItStands(const QByteArray &text)
{
    return !text.contains('\n') && !text.contains('\r') && !text.startsWith(EscapedTextMarker) &&
           (text.isEmpty() || (!IsBlank(text.front()) && !IsBlank(text.back())));
}

// A key also ends at its first "=", and a line that starts like a comment or a section holds none.
bool KeyStoresAsItStands(const QByteArray &key)
{
    return TextStoresAsItStands(key) && !key.isEmpty() && !key.contains('=') && !key.startsWith(';') &&
           !key.startsWith('#') && !key.startsWith('[');
}

QByteArray EscapedText(const QByteArray &text)
{
    qsizetype inner = 0;
    while (inner < text.size() && IsBlank(text[inner]))
        ++inner;
    qsizetype innerEnd = text.size();
    while (innerEnd > inner && IsBlank(text[innerEnd - 1]))
        --innerEnd;
    QByteArray stored = EscapedTextMarker;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool atAnEnd = i < inner || i >= innerEnd;
        const auto *escape = std::find_if(std::begin(Escapes), std::end(Escapes),
                                          [&](const auto &entry) { return entry.plain == text[i]; });
        if (escape != std::end(Escapes) && (atAnEnd || !escape->onlyAtEnds)) {
            stored += '\\';
            stored += escape->code;
        } else {
            stored += text[i];
        }
    }
    return stored;
}

QByteArray StoredText(const QByteArray &text)
{
    return TextStoresAsItStands(text) ? text : EscapedText(text);
}

QByteArray StoredKey(const QByteArray &key)
{
    return KeyStoresAsItStands(key) ? key : EscapedText(key);
}

// A backslash before a character that is no escape code stands for that character.
QByteArray TextOfStored(const QByteArray &stored)
{
    if (!stored.startsWith(EscapedTextMarker))
        return stored;
    QByteArray text;
    for (qsizetype i = EscapedTextMarker.size(); i < stored.size(); ++i) {
        const char c = stored[i];
        if (c != '\\' || i + 1 == stored.size()) {
            text += c;
            continue;
        }
        const char code = stored[++i];
        const auto *escape =
            std::find_if(std::begin(Escapes), std::end(Escapes), [&](const auto &entry) { return entry.code == code; });
        text += escape != std::end(Escapes) ? escape->plain : code;
    }
    return text;
}

// Where the "=" after the key is: the first one, or in an escaped key the first that is not escaped.
qsizetype KeyEnd(const QByteArray &text)
{
    if (!text.startsWith(EscapedTextMarker))
        return text.indexOf('=');
    for (qsizetype i = EscapedTextMarker.size(); i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '=')
            return i;
    }
    return -1;
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QByteArray name;
    // As the line holds it.
    QByteArray storedValue;
};

ParsedLine ParseLine(const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    if (text.isEmpty() || text.startsWith(';') || text.startsWith('#'))
        return {};
    if (text.startsWith('[') && text.endsWith(']')) {
        const QByteArray stored = text.mid(1, text.size() - 2).trimmed();
        return {LineKind::Section, TextOfStored(stored), {}};
    }
    const qsizetype equals = KeyEnd(text);
    if (equals <= 0)
        return {};
    const QByteArray stored = text.left(equals).trimmed();
    if (stored.isEmpty())
        return {};
    return {LineKind::Key, TextOfStored(stored), text.mid(equals + 1).trimmed()};
}

QString Folded(const QByteArray &name)
{
    return QString::fromUtf8(name).toCaseFolded();
}

QString TooLargeText(const QString &fileName)
{
    return QCoreApplication::translate("TIniFile", "\"%1\" is larger than %2 MiB and is not used.")
        .arg(DisplayedFileNameInText(fileName))
        .arg(TIniFile::MaxIniFileSize >> 20);
}

// Every read of such a file meets the same refusal, so the user is told once per file. The box waits for
// the event loop: a reader may run in the middle of a paint or a layout.
void ReportTooLarge(const QString &fileName)
{
    static QSet<QString> reported;
    if (reported.contains(fileName))
        return;
    reported.insert(fileName);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [text = TooLargeText(fileName)] {
            Prompts().MessageDlg(QApplication::applicationDisplayName(), text, QMessageBox::Warning, QMessageBox::Ok);
        },
        Qt::QueuedConnection);
}

QString TooLargeToWriteText(const QString &fileName)
{
    return QCoreApplication::translate("TIniFile", "\"%1\" would be larger than %2 MiB, and a larger file is not "
                                                   "used; the change was not stored.")
        .arg(DisplayedFileNameInText(fileName))
        .arg(TIniFile::MaxIniFileSize >> 20);
}

QString HeldElsewhereText(const QString &fileName)
{
    return QCoreApplication::translate("TIniFile",
                                       "Another running copy of the program holds \"%1\"; the change was not stored.")
        .arg(DisplayedFileNameInText(fileName));
}

// Another writer holds the lock for the few milliseconds its write takes; one held longer belongs to a copy that
// is stopped or stuck, and the window waiting here would freeze with it.
constexpr auto LockWait = std::chrono::seconds(2);
// How long a waiter sleeps at most between two tries when no release wakes it.
constexpr int LockRetryMilliseconds = 20;

// Writers of one file take turns, in this process and in every other running copy: each holds the lock from
// reading the file again until its new content is in place, so no write works from content that another has
// replaced meanwhile. It is taken on the file's folder, which stays while the file is replaced by a rename,
// and a folder on a read-only file system takes it too. It is released when the write ends, also when the
// writer is killed. A folder that cannot be opened or a file system that refuses locks leaves the write
// unlocked: the write then reports what is wrong with the folder, or is still made on the newest content.
// A writer waits for the lock at most LockWait.
class FolderWriteLock {
public:
    explicit FolderWriteLock(const std::string &folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ >= 0 && TryLock() == Attempt::Busy)
            WaitForLock(folder);
    }
    ~FolderWriteLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderWriteLock(const FolderWriteLock &) = delete;
    FolderWriteLock &operator=(const FolderWriteLock &) = delete;

    // True when another writer kept the lock for the whole wait.
    bool HeldElsewhere() const { return heldElsewhere_; }

private:
    enum class Attempt { Taken, Busy, Refused };

    Attempt TryLock() const
    {
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                return Attempt::Busy;
            if (errno != EINTR)
                return Attempt::Refused;
        }
        return Attempt::Taken;
    }

    // The holder releases the lock by closing the folder, which wakes the waiter at once: a writer storing key
    // after key leaves it free only for moments that a waiter trying on a fixed beat would keep missing. Without
    // a watch on the folder (none left to this user) the tries keep that beat.
    void WaitForLock(const std::string &folder)
    {
        int releases = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (releases >= 0 && ::inotify_add_watch(releases, folder.c_str(), IN_CLOSE_NOWRITE) < 0) {
            ::close(releases);
            releases = -1;
        }
        const auto deadline = std::chrono::steady_clock::now() + LockWait;
        Attempt attempt = TryLock();
        while (attempt == Attempt::Busy && std::chrono::steady_clock::now() < deadline) {
            pollfd release{releases, POLLIN, 0};
            ::poll(&release, 1, LockRetryMilliseconds);
            char events[4096];
            while (releases >= 0 && ::read(releases, events, sizeof events) > 0) {
            }
            attempt = TryLock();
        }
        heldElsewhere_ = attempt == Attempt::Busy;
        if (releases >= 0)
            ::close(releases);
    }

    int fd_;
    bool heldElsewhere_ = false;
};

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
    if (tooLarge_)
        ReportTooLarge(fileName_);
    Parse();
}

TIniFile::TIniFile(const QString &fileName, Unread) : fileName_(fileName)
{
}

qint64 TIniFile::LineWalks()
{
    return lineWalks;
}

void TIniFile::Load()
{
    lines_.clear();
    lineBreak_ = "\n";
    byteOrderMark_ = false;
    unreadable_ = false;
    tooLarge_ = false;
    // The name's own bytes, also where they are no UTF-8.
    const std::string path = FileNameOnDisk(fileName_);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return;
    QByteArray content;
    try {
        // Opens regular files only: a pipe would wait for a writer, and a device may never end.
        TFileStream file(path, TFileMode::fmOpenRead);
        const int64_t size = file.Size();
        if (size > MaxIniFileSize) {
            unreadable_ = true;
            tooLarge_ = true;
            return;
        }
        content.resize(size);
        if (file.Read(content.data(), size) != size) {
            unreadable_ = true;
            return;
        }
    } catch (const EFOpenError &) {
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

void TIniFile::Parse()
{
    ++lineWalks;
    sections_.clear();
    Section *current = nullptr;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const ParsedLine line = ParseLine(lines_[i]);
        if (line.kind == LineKind::Section) {
            if (current)
                current->end = i;
            const QString name = Folded(line.name);
            current = sections_.contains(name) ? nullptr : &sections_[name];
            if (current)
                current->header = i;
        } else if (line.kind == LineKind::Key && current) {
            const QString name = QString::fromUtf8(line.name);
            const QString folded = name.toCaseFolded();
            if (!current->keyLines.contains(folded)) {
                current->keyLines.insert(folded, i);
                current->keyNames.append(name);
            }
        }
    }
    if (current)
        current->end = lines_.size();
}

void TIniFile::Save() const
{
    QByteArray content = byteOrderMark_ ? ByteOrderMark : QByteArray();
    for (const QByteArray &line : lines_)
        content += line + lineBreak_;
    if (content.size() > MaxIniFileSize)
        throw EStreamError(TooLargeToWriteText(fileName_).toStdString());
    WriteFileAtomically(FileNameOnDisk(fileName_),
                        [&content](TStream &stream) { stream.WriteBuffer(content.constData(), content.size()); });
}

const TIniFile::Section *TIniFile::FindSection(const QString &section) const
{
    const auto found = sections_.constFind(section.toCaseFolded());
    return found == sections_.cend() ? nullptr : &*found;
}

TIniFile::Section *TIniFile::FindSection(const QString &section)
{
    const auto found = sections_.find(section.toCaseFolded());
    return found == sections_.end() ? nullptr : &*found;
}

qsizetype TIniFile::FindKey(const Section *section, const QString &key) const
{
    return section ? section->keyLines.value(key.toCaseFolded(), -1) : -1;
}

bool TIniFile::ReadRaw(const QString &section, const QString &key, QByteArray &value) const
{
    const qsizetype index = FindKey(FindSection(section), key);
    if (index < 0)
        return false;
    value = TextOfStored(ParseLine(lines_[index]).storedValue);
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
    const Section *found = FindSection(section);
    return found ? found->keyNames : QStringList();
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &text)
{
    WriteChanges([&] { SetLine(section, key, StoredText(text.toUtf8())); });
}

void TIniFile::WriteKeys(const QString &fileName, const std::function<void(TIniFile &)> &writes)
{
    TIniFile ini(fileName, Unread{});
    ini.WriteChanges([&] {
        const QScopedValueRollback<bool> together(ini.writingKeys_, true);
        writes(ini);
    });
}

void TIniFile::WriteChanges(const std::function<void()> &changes)
{
    // Inside WriteKeys only the lines change; they are saved once at its end.
    if (writingKeys_)
        return changes();
    const QString folder = ExtractFilePath(fileName_);
    ForceDirectories(folder);
    const FolderWriteLock lock(folder.isEmpty() ? std::string(".") : FileNameOnDisk(folder));
    if (lock.HeldElsewhere())
        throw EStreamError(HeldElsewhereText(fileName_).toStdString());
    // The file as it stands now, with what other objects and other running copies stored since this one read it.
    Load();
    Parse();
    if (tooLarge_)
        throw EFOpenError(TooLargeText(fileName_).toStdString());
    if (unreadable_)
        throw EFOpenError(QString("Unable to open file \"%1\"").arg(DisplayedFileNameInText(fileName_)).toStdString());
    changes();
    Save();
}

void TIniFile::SetLine(const QString &section, const QString &key, const QByteArray &storedValue)
{
    Section *found = FindSection(section);
    const qsizetype index = FindKey(found, key);
    if (index >= 0) {
        // The name as the file spells it, stored again so that no value can change what the line is.
        lines_[index] = StoredKey(ParseLine(lines_[index]).name) + '=' + storedValue;
        return;
    }
    // The names as they read back from the file.
    const QByteArray keyName = key.toUtf8();
    const QString foldedKey = Folded(keyName);
    if (found) {
        // New keys go after the section's last line of content, ahead of the blank lines that part sections.
        qsizetype position = found->end;
        while (position > found->header + 1 && lines_[position - 1].trimmed().isEmpty())
            --position;
        lines_.insert(position, StoredKey(keyName) + '=' + storedValue);
        LineInserted(position);
        if (!found->keyLines.contains(foldedKey)) {
            found->keyLines.insert(foldedKey, position);
            found->keyNames.append(QString::fromUtf8(keyName));
        }
        return;
    }
    const qsizetype formerEnd = lines_.size();
    if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
        lines_.append(QByteArray());
    const QByteArray sectionName = section.toUtf8();
    const qsizetype header = lines_.size();
    lines_.append('[' + StoredText(sectionName) + ']');
    lines_.append(StoredKey(keyName) + '=' + storedValue);
    // The section that ran to the end of the file now ends at the new one.
    for (Section &other : sections_) {
        if (other.end == formerEnd)
            other.end = header;
    }
    const QString foldedSection = Folded(sectionName);
    if (sections_.contains(foldedSection))
        return;
    Section &added = sections_[foldedSection];
    added.header = header;
    added.end = lines_.size();
    added.keyLines.insert(foldedKey, header + 1);
    added.keyNames.append(QString::fromUtf8(keyName));
}

void TIniFile::LineInserted(qsizetype position)
{
    for (Section &section : sections_) {
        if (section.header >= position)
            ++section.header;
        if (section.end >= position)
            ++section.end;
        for (qsizetype &line : section.keyLines) {
            if (line >= position)
                ++line;
        }
    }
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

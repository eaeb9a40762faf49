#include "FileHelpers.h"

#include "UserPrompts.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char16_t EscapedByteBase = 0xDC00; // + byte 0x80..0xFF

bool IsEscapedByte(char16_t unit)
{
    return unit >= EscapedByteBase + 0x80 && unit <= EscapedByteBase + 0xFF;
}

// Length of the well-formed UTF-8 sequence starting at `at`, or 0.
int Utf8SequenceLength(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<uint8_t>(bytes[i]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80)
        return 1;
    int length = 0;
    uint8_t low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > bytes.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

QByteArray LocalName(const QString &name)
{
    return FileNameBytes(name);
}

bool IsRegularFile(const QByteArray &path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

QString FileNameFromBytes(const QByteArray &bytes)
{
    QString name;
    for (qsizetype at = 0; at < bytes.size();) {
        if (const int length = Utf8SequenceLength(bytes, at)) {
            name += QString::fromUtf8(bytes.constData() + at, length);
            at += length;
        } else {
            name += QChar(static_cast<char16_t>(EscapedByteBase + static_cast<uint8_t>(bytes[at++])));
        }
    }
    return name;
}

QByteArray FileNameBytes(const QString &name)
{
    QByteArray bytes;
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype end) { bytes += QStringView(name).mid(runStart, end - runStart).toUtf8(); };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        // A low surrogate after a high one belongs to a character, not to an escaped byte.
        if (!IsEscapedByte(unit) || (i > 0 && name[i - 1].isHighSurrogate()))
            continue;
        flushRun(i);
        bytes += static_cast<char>(unit - EscapedByteBase);
        runStart = i + 1;
    }
    flushRun(name.size());
    return bytes;
}

std::string FileNameOnDisk(const QString &name)
{
    return FileNameBytes(name).toStdString();
}

QString DisplayedFileName(const QString &name)
{
    QString shown = name;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (IsEscapedByte(shown[i].unicode()) && (i == 0 || !shown[i - 1].isHighSurrogate()))
            shown[i] = QChar::ReplacementCharacter;
    return shown;
}

QString StrReplace(const QString &s, const QString &oldPattern, const QString &newPattern)
{
    if (oldPattern.isEmpty())
        return s;
    QString result;
    qsizetype from = 0;
    for (qsizetype found = s.indexOf(oldPattern, 0, Qt::CaseInsensitive); found >= 0;
         found = s.indexOf(oldPattern, from, Qt::CaseInsensitive)) {
        result += QStringView(s).mid(from, found - from);
        result += newPattern;
        from = found + oldPattern.size();
    }
    result += QStringView(s).mid(from);
    return result;
}

bool FileExists(const QString &fileName)
{
    struct stat info {};
    return !fileName.isEmpty() && ::stat(LocalName(fileName).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

QString ExtractFilePath(const QString &fullFileName)
{
    const qsizetype last = std::max(fullFileName.lastIndexOf(u'/'), fullFileName.lastIndexOf(u'\\'));
    return fullFileName.left(last + 1);
}

QString GetAppDirectory()
{
    std::vector<char> target(4096);
    const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size() - 1);
    if (length <= 0)
        return {};
    return ExtractFilePath(QFile::decodeName(QByteArray(target.data(), length)));
}

void ListIniFiles(const QString &folder, QStringList &list)
{
    const QString pattern = folder + "*.ini";
    const QString directory = ExtractFilePath(pattern);
    const QByteArray namePattern = LocalName(pattern.mid(directory.size()));
    const QByteArray directoryPath = LocalName(directory.isEmpty() ? QStringLiteral(".") : directory);

    DIR *dir = ::opendir(directoryPath.constData());
    if (!dir)
        return;
    // Sorted, so that plugins keep their numbers from one start to the next.
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (::fnmatch(namePattern.constData(), name.constData(), 0) != 0)
            continue;
        if (IsRegularFile(directoryPath + '/' + name))
            names.append(name);
        else
            qWarning("Skipped \"%s\": not a regular file", (directoryPath + '/' + name).constData());
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const QByteArray &name : names)
        list.append(QFile::decodeName(name));
}

void DeleteFileConfirmed(const QString &fileName)
{
    const auto answer = Prompts().MessageDlg(QCoreApplication::translate("FileHelpers", "Remove File"),
                                             QCoreApplication::translate("FileHelpers", "Remove File?"),
                                             QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes || ::unlink(LocalName(fileName).constData()) == 0)
        return;
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    Prompts().ShowMessage(
        QCoreApplication::translate("FileHelpers", "\"%1\" could not be removed: %2").arg(fileName, reason));
}

void ForceDirectories(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // By the name's own bytes, also where they are no UTF-8; a folder on the way that is there already,
    // or that may not be made, decides nothing: only whether the whole path ends as a folder does.
    const QByteArray path = LocalName(folder);
    for (qsizetype slash = path.indexOf('/', 1); slash >= 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0777);
    ::mkdir(path.constData(), 0777);
    struct stat info {};
    if (::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return;
    throw EInOutError(QString("Could not create directory \"%1\"").arg(folder).toStdString());
}

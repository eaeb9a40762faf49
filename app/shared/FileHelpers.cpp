#include "FileHelpers.h"

#include "TextConversion.h"
#include "UserPrompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::u16string_view Utf16Of(const QString &text)
{
    return {QStringView(text).utf16(), static_cast<size_t>(text.size())};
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
    return QStringView(FileNameBytesToUtf16(std::string_view(bytes.constData(), bytes.size()))).toString();
}

QByteArray FileNameBytes(const QString &name)
{
    return QByteArray::fromStdString(FileNameUtf16ToBytes(Utf16Of(name)));
}

std::string FileNameOnDisk(const QString &name)
{
    return FileNameUtf16ToBytes(Utf16Of(name));
}

QString DisplayedFileName(const QString &name)
{
    return QStringView(FileNameAsShown(Utf16Of(name))).toString();
}

QString DisplayedFileNameInText(const QString &name)
{
    return QChar(0x2068) + DisplayedFileName(name) + QChar(0x2069);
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

bool FolderExists(const QString &path)
{
    struct stat info {};
    return ::stat(FileNameBytes(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<FileIdentity> IdentityOf(const QString &path)
{
    struct stat info {};
    if (::stat(FileNameBytes(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

QString TListedSpellings::PathAsListed(const QString &path)
{
    const QByteArray cleaned = FileNameBytes(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    QByteArray listed;
    const QList<QByteArray> components = cleaned.split('/');
    for (qsizetype i = 1; i < components.size(); ++i) {
        const std::optional<QByteArray> name = NameAsListed(listed.isEmpty() ? "/" : listed, components[i]);
        if (!name) {
            for (qsizetype rest = i; rest < components.size(); ++rest)
                listed += '/' + components[rest];
            break;
        }
        listed += '/' + *name;
    }
    return FileNameFromBytes(listed.isEmpty() ? "/" : listed);
}

std::optional<QByteArray> TListedSpellings::NameAsListed(const QByteArray &folder, const QByteArray &name)
{
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    struct stat reached {};
    if (::lstat((prefix + name).constData(), &reached) != 0)
        return std::nullopt;
    const std::set<QByteArray> &names = NamesIn(folder);
    if (names.count(name))
        return name;
    // The folder folds names: the entry reached is the one listed under a spelling equal but for case that
    // is the same kind of entry with the same size and times. Where that leaves no single entry, or the folder
    // cannot be listed, the name stays as given.
    const QString wanted = FileNameFromBytes(name);
    std::optional<QByteArray> found;
    for (const QByteArray &candidate : names) {
        struct stat listed {};
        if (FileNameFromBytes(candidate).compare(wanted, Qt::CaseInsensitive) != 0 ||
            ::lstat((prefix + candidate).constData(), &listed) != 0)
            continue;
        if ((listed.st_mode & S_IFMT) != (reached.st_mode & S_IFMT) || listed.st_size != reached.st_size ||
            listed.st_mtim.tv_sec != reached.st_mtim.tv_sec || listed.st_mtim.tv_nsec != reached.st_mtim.tv_nsec)
            continue;
        if (found)
            return name;
        found = candidate;
    }
    return found ? *found : name;
}

const std::set<QByteArray> &TListedSpellings::NamesIn(const QByteArray &folder)
{
    const auto known = listings_.find(folder);
    if (known != listings_.end())
        return known->second;
    std::set<QByteArray> &names = listings_[folder];
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir))
            names.emplace(entry->d_name);
        ::closedir(dir);
    }
    return names;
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
    // By its bytes: a folder whose name is no UTF-8 still leads to the program's own files.
    return ExtractFilePath(FileNameFromBytes(QByteArray(target.data(), length)));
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
    Prompts().ShowMessage(QCoreApplication::translate("FileHelpers", "\"%1\" could not be removed: %2")
                              .arg(DisplayedFileNameInText(fileName), reason));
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
    throw EInOutError(QString("Could not create directory \"%1\"").arg(DisplayedFileNameInText(folder)).toStdString());
}

// QUrl::toLocalFile decodes the path as UTF-8 and would put U+FFFD in place of bytes that are none, naming
// no file. A file URL naming a host is local only when the host is this machine: another host's file is not
// here, and its path read as a local one would open whatever this machine holds under that name.
QStringList DroppedLocalFiles(const QMimeData *data)
{
    QStringList files;
    if (!data)
        return files;
    std::optional<QString> thisHost;
    const auto isThisHost = [&thisHost](const QString &host) {
        if (host.isEmpty() || host.compare("localhost", Qt::CaseInsensitive) == 0)
            return true;
        if (!thisHost)
            thisHost = QSysInfo::machineHostName();
        return !thisHost->isEmpty() && host.compare(*thisHost, Qt::CaseInsensitive) == 0;
    };
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && isThisHost(url.host()))
            files.append(FileNameFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())));
    return files;
}

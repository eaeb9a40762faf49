#include "BatchJobPlans.h"

#include "AppConfig.h"
#include "FileHelpers.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct RenameScheme {
    const char *caption;
    const char *arguments;
    CarriedName carries = CarriedName::WholeName;
};

// exiftool takes the last assignment that has a value, so the capture date wins over the file's own dates.
const std::array<RenameScheme, 9> RenameSchemes{{
    {"YYYYMMDD_HHMMSS_[oryginal_name]", "-d %Y%m%d_%H%M%S%%-c_%%f.%%e -filename<filemodifydate "
                                        "-filename<createdate -filename<DateTimeOriginal"},
    {"YYYYMMDD_HHMM_[oryginal_name]", "-d %Y%m%d_%H%M%%-c_%%f.%%e -filename<filemodifydate -filename<createdate "
                                      "-filename<DateTimeOriginal"},
    {"YYYYMMDD_[oryginal_name]",
     "-d %Y%m%d%%-c_%%f.%%e -filename<filemodifydate -filename<createdate -filename<DateTimeOriginal"},
    {"YYYY-MM-DD_HHMMSS_[oryginal_name]", "-d %Y-%m-%d_%H%M%S%%-c_%%f.%%e -filename<filemodifydate "
                                          "-filename<createdate -filename<DateTimeOriginal"},
    {"YYYY-MM-DD_HHMM_[oryginal_name]", "-d %Y-%m-%d_%H%M%%-c_%%f.%%e -filename<filemodifydate "
                                        "-filename<createdate -filename<DateTimeOriginal"},
    {"YYYY-MM-DD_[oryginal_name]",
     "-d %Y-%m-%d%%-c_%%f.%%e -filename<filemodifydate -filename<createdate -filename<DateTimeOriginal"},
    {"YYYYMMDD_HHMMSS",
     "-d %Y%m%d_%H%M%S%%-c.%%e -filename<filemodifydate -filename<createdate -filename<DateTimeOriginal",
     CarriedName::Extension},
    {"[Oryginal_name]_Width_Height", "-filename<%f_$imagesize.%e"},
    // The braces end the tag's name: without them exiftool reads a tag "imagesize_", which does not exist, and
    // renames nothing.
    {"Width_Height_[Oryginal_Name]", "-filename<${imagesize}_%f.%e"},
}};

// The copy-number codes as exiftool finds them in a new name, in Perl's and in QRegularExpression's syntax
// alike; a little wider than the codes exiftool replaces, so that no variant slips through.
const char *const CopyNumberCode = "%[-+.\\d]*n?c";

QString ExtensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf('.');
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

// Read by the names' own bytes: Qt's folder listing leaves out names that are no UTF-8, which exiftool still
// finds. Entries that are no folders count as files, links followed; only real subfolders are entered.
void CollectFilesCarryingCopyNumberCode(const QByteArray &folder, bool includeSubfolders, CarriedName part,
                                        QStringList &files)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = prefix + name;
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            if (includeSubfolders)
                CollectFilesCarryingCopyNumberCode(path, true, part, files);
            continue;
        }
        struct stat target {};
        if (S_ISLNK(info.st_mode) && ::stat(path.constData(), &target) == 0 && S_ISDIR(target.st_mode))
            continue;
        if (CarriesCopyNumberCode(FileNameFromBytes(name), part))
            files << FileNameFromBytes(path);
    }
    ::closedir(dir);
}

// exiftool's argument file ends a line at a line feed and drops the carriage return before it; any other line
// break stays inside the name, which then names the file as it is.
bool BreaksAnArgumentFileLine(const QString &entry)
{
    return entry.contains('\n') || entry.contains('\r');
}

} // namespace

QStringList RenameSchemeCaptions()
{
    QStringList captions;
    for (const auto &scheme : RenameSchemes)
        captions << QString::fromLatin1(scheme.caption);
    return captions;
}

QStringList RenameSchemeArguments(int scheme)
{
    if (scheme < 0 || static_cast<size_t>(scheme) >= RenameSchemes.size())
        return {};
    return QString::fromLatin1(RenameSchemes[static_cast<size_t>(scheme)].arguments).split(' ');
}

CarriedName RenameSchemeCarries(int scheme)
{
    if (scheme < 0 || static_cast<size_t>(scheme) >= RenameSchemes.size())
        return CarriedName::WholeName;
    return RenameSchemes[static_cast<size_t>(scheme)].carries;
}

bool CarriesCopyNumberCode(const QString &fileName, CarriedName part)
{
    static const QRegularExpression Code(QString::fromLatin1(CopyNumberCode),
                                         QRegularExpression::CaseInsensitiveOption);
    // Matched on the name's bytes, one character each, as exiftool matches them: a name that is no UTF-8
    // is no valid text for the expression, which would then find nothing in it.
    const QString bytes = QString::fromLatin1(FileNameBytes(fileName));
    return (part == CarriedName::WholeName ? bytes : ExtensionOf(bytes)).contains(Code);
}

QStringList CopyNumberCodeGuard(CarriedName part)
{
    const QString code = QString::fromLatin1(CopyNumberCode);
    // The extension is what follows the last dot. Its end is "\z": exiftool reads "$/" as a line break.
    const QString pattern = part == CarriedName::WholeName ? code : "\\.[^.]*" + code + "[^.]*\\z";
    return {"-if", "$filename !~ /" + pattern + "/i"};
}

QStringList FilesCarryingCopyNumberCode(const QString &folder, bool includeSubfolders, CarriedName part)
{
    QStringList files;
    CollectFilesCarryingCopyNumberCode(FileNameBytes(folder), includeSubfolders, part, files);
    files.sort();
    return files;
}

QStringList RenameArguments(int scheme, const QString &listFilePath)
{
    const QStringList schemeArguments = RenameSchemeArguments(scheme);
    if (schemeArguments.isEmpty())
        return {};
    return QStringList{"-progress"} + schemeArguments + CopyNumberCodeGuard(RenameSchemeCarries(scheme)) +
           QStringList{"-@", listFilePath};
}

QStringList OrganizeArguments(const OrganizeRequest &request)
{
    QStringList arguments;
    if (request.includeSubfolders)
        arguments << "-r";
    if (request.copyFiles)
        arguments << "-o"
                  << ".";
    const QString input = request.inputFolder.startsWith('-') ? "./" + request.inputFolder : request.inputFolder;
    // A folder typed without its closing "/" would become the start of the date folders' names; an empty
    // one stays empty rather than turning into the root folder.
    const QString outputDir = request.outputDir.isEmpty() ? QString() : IncludeTrailingSeparator(request.outputDir);
    arguments << "-d" << outputDir + "%Y/%m/%d"
              << "-directory<filemodifydate"
              << "-directory<createdate"
              << "-directory<datetimeoriginal";
    return arguments + CopyNumberCodeGuard(CarriedName::WholeName) + QStringList{input};
}

ListFileContent BatchListFileContent(const QStringList &entries, CarriedName carried)
{
    ListFileContent content;
    for (const QString &entry : entries) {
        if (BreaksAnArgumentFileLine(entry)) {
            content.lineBreaks << entry;
            continue;
        }
        if (FolderExists(entry)) {
            content.copyNumberCodes << FilesCarryingCopyNumberCode(entry, false, carried);
        } else if (CarriesCopyNumberCode(QFileInfo(entry).fileName(), carried)) {
            content.copyNumberCodes << entry;
            continue;
        }
        content.bytes += FileNameBytes(entry);
        content.bytes += '\n';
    }
    return content;
}

TBatchListFile::TBatchListFile(const QString &folder, const QByteArray &bytes)
{
    const QString suffix = QStringLiteral(".txt");
    const QString pattern = IncludeTrailingSeparator(folder) + "TempFileList-XXXXXX" + suffix;
    const auto fail = [](const QString &file, int reason) {
        return EInOutError("Unable to create file \"" + DisplayedFileName(file).toStdString() +
                           "\": " + std::strerror(reason));
    };
    // The list is read by a program started in another folder, where a relative folder (a configuration
    // folder given as XDG_CONFIG_HOME=cfg) would name another file: the path handed on starts at the root.
    QByteArray name = FileNameBytes(pattern);
    if (!name.startsWith('/')) {
        const std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
        if (!current)
            throw fail(pattern, errno);
        name.prepend(QByteArray(current.get()) + '/');
    }
    const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        throw fail(pattern, errno);
    path_ = FileNameFromBytes(name);
    int reason = 0;
    for (qsizetype written = 0; written < bytes.size() && reason == 0;) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n > 0)
            written += n;
        else if (n == 0)
            reason = ENOSPC;
        else if (errno != EINTR)
            reason = errno;
    }
    if (::close(fd) != 0 && reason == 0)
        reason = errno;
    if (reason != 0) {
        Remove();
        throw fail(path_, reason);
    }
}

TBatchListFile::~TBatchListFile()
{
    Remove();
}

void TBatchListFile::Remove()
{
    if (removed_)
        return;
    removed_ = true;
    ::unlink(FileNameBytes(path_).constData());
}

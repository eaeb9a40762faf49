#include "BatchJobPlans.h"

#include "AppConfig.h"
#include "FileHelpers.h"

#include <QFile>
#include <array>

namespace {

struct RenameScheme {
    const char *caption;
    const char *arguments;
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
    {"YYYYMMDD_HHMMSS", "-d %Y%m%d_%H%M%S%%-c.%%e -filename<filemodifydate -filename<createdate "
                        "-filename<DateTimeOriginal"},
    {"[Oryginal_name]_Width_Height", "-filename<%f_$imagesize.%e"},
    {"Width_Height_[Oryginal_Name]", "-filename<$imagesize_%f.%e"},
}};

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

QStringList RenameArguments(int scheme, const QString &listFilePath)
{
    const QStringList schemeArguments = RenameSchemeArguments(scheme);
    if (schemeArguments.isEmpty())
        return {};
    return QStringList{"-progress"} + schemeArguments + QStringList{"-@", listFilePath};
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
              << "-directory<datetimeoriginal" << input;
    return arguments;
}

ListFileContent BatchListFileContent(const QStringList &entries)
{
    ListFileContent content;
    for (const QString &entry : entries) {
        if (entry.contains('\n') || entry.contains('\r')) {
            content.skipped << entry;
            continue;
        }
        content.bytes += FileNameBytes(entry);
        content.bytes += '\n';
    }
    return content;
}

void WriteBatchListFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw EInOutError("Unable to create file \"" + path.toStdString() + "\": " + file.errorString().toStdString());
}

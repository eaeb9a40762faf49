#include "FormatTable.h"

#include "FileHelpers.h"
#include "IniFile.h"

#include <QFileInfo>
#include <array>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr const char *FormatsSection = "Formats";

// The table as last read, kept until its file changes: every opened file and every press of the strip
// consults it, and a large table takes a while to read.
class FormatTableCache {
public:
    const TIniFile &Current()
    {
        const QString path = FormatTablePath();
        const Stamp stamp = StampOf(path);
        if (!table_ || path != path_ || stamp != stamp_) {
            table_.emplace(path);
            path_ = path;
            stamp_ = stamp;
        }
        return *table_;
    }

private:
    // What changes when the file is edited or replaced.
    using Stamp = std::array<int64_t, 5>;

    static Stamp StampOf(const QString &path)
    {
        struct stat info {};
        if (::stat(FileNameBytes(path).constData(), &info) != 0)
            return {};
        return {int64_t(info.st_ino), int64_t(info.st_size), int64_t(info.st_mtim.tv_sec),
                int64_t(info.st_mtim.tv_nsec), int64_t(info.st_ctim.tv_nsec)};
    }

    std::optional<TIniFile> table_;
    QString path_;
    Stamp stamp_{};
};

const TIniFile &FormatTable()
{
    static FormatTableCache cache;
    return cache.Current();
}

} // namespace

QString FormatTablePath()
{
    if (QFileInfo::exists(FormatTableName))
        return FormatTableName;
    return GetAppDirectory() + FormatTableName;
}

QString UpperCaseExtension(const QString &path)
{
    const qsizetype dot = path.lastIndexOf('.');
    const qsizetype separator = path.lastIndexOf('/');
    if (dot < 0 || dot < separator)
        return {};
    return path.mid(dot).toUpper();
}

int LoaderKindOf(const QString &path)
{
    return FormatTable().ReadInteger(FormatsSection, UpperCaseExtension(path), -1);
}

QString FolderStripMask()
{
    QString mask;
    for (const QString &extension : FormatTable().ReadSection(FormatsSection))
        mask += "*" + extension + ";";
    return mask;
}

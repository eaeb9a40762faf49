#include "FormatTable.h"

#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr const char *FormatsSection = "Formats";

} // namespace

QString FormatTablePath()
{
    if (QFileInfo::exists(FormatTableName))
        return FormatTableName;
    return QDir(QCoreApplication::applicationDirPath()).filePath(FormatTableName);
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
    return TIniFile(FormatTablePath()).ReadInteger(FormatsSection, UpperCaseExtension(path), -1);
}

QString FolderStripMask()
{
    QString mask;
    for (const QString &extension : TIniFile(FormatTablePath()).ReadSection(FormatsSection))
        mask += "*" + extension + ";";
    return mask;
}

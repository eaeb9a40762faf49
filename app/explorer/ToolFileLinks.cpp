/*
 * Links are numbered from one inside a temporary folder that is made on the first name needing a
 * link, so no two links collide. The folder and every link in it are removed when the object goes.
 */
#include "ToolFileLinks.h"

#include "FileHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <unistd.h>

TToolFileLinks::TToolFileLinks() = default;

TToolFileLinks::~TToolFileLinks() = default;

QString TToolFileLinks::Readable(const QString &path)
{
    // A name that displays unchanged is taken as UTF-8 and is passed on as it is.
    if (DisplayedFileName(path) == path)
        return path;
    if (!folder_)
        folder_ = std::make_unique<QTemporaryDir>();
    // Without a usable folder, the caller still gets the original path.
    if (!folder_->isValid())
        return path;
    // Programs such as exiftool also go by the extension, which is kept when it is UTF-8 itself.
    const QString suffix = QFileInfo(path).suffix();
    // Each call takes the next number, so the third link made for x.jpg is named 3.jpg.
    QString link = folder_->filePath(QString::number(++links_));
    if (!suffix.isEmpty() && DisplayedFileName(suffix) == suffix)
        link += '.' + suffix;
    const QByteArray target = FileNameBytes(QFileInfo(path).absoluteFilePath());
    // The link points at the raw bytes of the absolute path, so it resolves from the temporary
    // folder. If the link cannot be made, the original path is returned.
    if (::symlink(target.constData(), QFile::encodeName(link).constData()) != 0)
        return path;
    return link;
}

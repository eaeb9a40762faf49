/*
 * Reads a Qt resource whole into a memory stream, adding the ":/" prefix when the name lacks it; a
 * resource QFile cannot open raises EFOpenError.
 */
#include "BGRAResourceManager.h"

#include "Exceptions.h"

#include <QFile>

std::unique_ptr<TStream> TBGRAResourceManager::OpenResourceStream(const std::string &name)
{
    const QString path = QString::fromStdString(name.starts_with(":/") ? name : ":/" + name);
    QFile resource(path);
    if (!resource.open(QIODevice::ReadOnly))
        throw EFOpenError("Unable to open resource \"" + name + "\"");
    const QByteArray bytes = resource.readAll();
    return std::make_unique<TMemoryStream>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

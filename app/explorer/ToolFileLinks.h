#pragma once

#include <QString>
#include <memory>

class QTemporaryDir;

// Outside programs get their arguments as text, so a file name that is no UTF-8 cannot reach them as it
// is. Such a file is handed on as a link with a UTF-8 name in a temporary folder of this object's own.
// Every link stays until the object goes, so a run that starts late still reads the file it was given.
class TToolFileLinks {
public:
    TToolFileLinks();
    ~TToolFileLinks();
    TToolFileLinks(const TToolFileLinks &) = delete;
    TToolFileLinks &operator=(const TToolFileLinks &) = delete;

    // The path itself when its name is UTF-8 or no link can be made, else a new link to the file.
    QString Readable(const QString &path);

private:
    std::unique_ptr<QTemporaryDir> folder_;
    int links_ = 0;
};

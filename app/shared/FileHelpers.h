#pragma once

#include "Exceptions.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

class QMimeData;

// A folder that could not be created.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// File names as the file system holds them. Bytes that are no UTF-8 (names from archives of older
// systems) travel inside a QString as U+DC80..U+DCFF, one per byte, so that a name read from a folder
// opens, renames and removes the entry it came from.
QString FileNameFromBytes(const QByteArray &bytes);
QByteArray FileNameBytes(const QString &name);
// The same bytes, for the readers and libraries that open files by their own names.
std::string FileNameOnDisk(const QString &name);
// The name as the screen shows it where it stands alone (a list's entry, a caption): each byte that is no UTF-8,
// each bidirectional control and each control character (line breaks among them) becomes the replacement
// character (see FileNameAsShown).
QString DisplayedFileName(const QString &name);
// The same name inside a message or a log line, between U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL
// ISOLATE: a name in a right-to-left script then keeps its own order without carrying the quotes, the colon and
// the words after it along, and the message reads the same around any name.
QString DisplayedFileNameInText(const QString &name);

// The local files a drop carries, each by its name's own bytes, as the command line gives them. A file URL
// is local without a host, with "localhost" or with this machine's name; another host's files are left out.
QStringList DroppedLocalFiles(const QMimeData *data);

// Replaces every occurrence of oldPattern, ignoring case, scanning left to right without overlaps.
QString StrReplace(const QString &s, const QString &oldPattern, const QString &newPattern);
// True for an existing entry that is not a folder; symbolic links are followed.
bool FileExists(const QString &fileName);
// True for an existing folder, by the name's own bytes; symbolic links are followed.
bool FolderExists(const QString &path);
// What a path names on disk, links followed: told apart from another file given the same name later, and
// the same whatever path leads to it.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    auto operator<=>(const FileIdentity &) const = default;
};
// None when nothing is there.
std::optional<FileIdentity> IdentityOf(const QString &path);

// Names as their folders hold them. A file system that folds case (the exFAT and FAT of camera cards) reaches
// an entry by any spelling of its name, and through FUSE each spelling even gets an inode number of its own, so
// neither the spelling nor the device and inode tell whether two names reach one entry; the spelling the
// folder lists does. Each folder is listed once per object, so an object serves one moment, such as one plan.
class TListedSpellings {
public:
    // `path`, made absolute and clean, with each component that reaches an entry under another spelling
    // written as its folder lists that entry; from a component that names nothing on, the path stays as given.
    QString PathAsListed(const QString &path);
    // The name `folder` lists for the entry `name` reaches in it; none when nothing is there.
    std::optional<QByteArray> NameAsListed(const QByteArray &folder, const QByteArray &name);

private:
    const std::set<QByteArray> &NamesIn(const QByteArray &folder);

    std::map<QByteArray, std::set<QByteArray>> listings_;
};

// The text up to and including the last "/" or "\"; empty when there is neither.
QString ExtractFilePath(const QString &fullFileName);
// The folder of the running program's real executable, ending with a separator, by its bytes (see FileNameFromBytes).
QString GetAppDirectory();
// Appends the names of the entries matching folder + "*.ini" that are regular files (links followed):
// a folder, a pipe or a device is no description. The folder text is used as it stands, so it must
// end with a separator to name a folder.
void ListIniFiles(const QString &folder, QStringList &list);
// Asks "Remove File?" and deletes the file on Yes; a deletion that fails is reported to the user.
void DeleteFileConfirmed(const QString &fileName);
// Creates a folder and every missing folder above it; raises EInOutError naming `folder` on failure.
void ForceDirectories(const QString &folder);

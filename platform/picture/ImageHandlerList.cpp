/*
 * Keeps the process-wide list of image handlers. Registering a reader or writer fills the entry
 * for its type name, and lookups by type name or extension return the first matching entry or
 * nullptr.
 */
#include "ImageHandlerList.h"

#include <QString>
#include <QStringList>

namespace {

bool SameText(const std::string &a, const std::string &b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// A function-local static, built on first use; C++ makes that initialisation thread-safe.
ImageHandlerList &ImageHandlerList::Instance()
{
    static ImageHandlerList list;
    return list;
}

// Type names match case-sensitively here, unlike FindByTypeName. An existing entry keeps the
// extensions it was created with. Adding an entry can reallocate entries_, so pointers returned
// earlier by the Find methods do not stay valid.
TImageHandlerEntry &ImageHandlerList::EntryFor(const std::string &typeName, const std::string &extensions)
{
    for (auto &entry : entries_)
        if (entry.TypeName == typeName)
            return entry;
    entries_.push_back({typeName, extensions, nullptr, nullptr});
    return entries_.back();
}

void ImageHandlerList::RegisterReader(const std::string &typeName, const std::string &extensions,
                                      std::function<std::unique_ptr<TFPCustomImageReader>()> create)
{
    EntryFor(typeName, extensions).CreateReader = std::move(create);
}

void ImageHandlerList::RegisterWriter(const std::string &typeName, const std::string &extensions,
                                      std::function<std::unique_ptr<TFPCustomImageWriter>()> create)
{
    EntryFor(typeName, extensions).CreateWriter = std::move(create);
}

const TImageHandlerEntry *ImageHandlerList::FindByTypeName(const std::string &typeName) const
{
    for (const auto &entry : entries_)
        if (SameText(entry.TypeName, typeName))
            return &entry;
    return nullptr;
}

const TImageHandlerEntry *ImageHandlerList::FindByExtension(const std::string &extension) const
{
    // Only one leading dot is removed: ".PNG" becomes "PNG" and matches an entry whose extensions
    // are "bmp;png". Empty parts are skipped, so an empty extension matches nothing.
    const std::string wanted = !extension.empty() && extension.front() == '.' ? extension.substr(1) : extension;
    for (const auto &entry : entries_) {
        const QStringList extensions = QString::fromStdString(entry.Extensions).split(';', Qt::SkipEmptyParts);
        for (const QString &candidate : extensions)
            if (SameText(candidate.toStdString(), wanted))
                return &entry;
    }
    return nullptr;
}

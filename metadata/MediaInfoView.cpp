#include "MediaInfoView.h"

#include "ExifTargets.h"
#include "FLProcess.h"
#include "TextConversion.h"
#include "parser_exiftool.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <unistd.h>

namespace {

void AddRow(QTreeWidget *list, const QString &name, const QString &value)
{
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{name, ShownFieldText(value)}));
}

std::u16string_view Utf16Of(const QString &text)
{
    return {QStringView(text).utf16(), static_cast<size_t>(text.size())};
}

// The path as the screen shows it: each byte of a name that is no UTF-8 as the replacement character.
QString ShownPath(const QString &path)
{
    return QStringView(FileNameAsShown(Utf16Of(path))).toString();
}

// The library takes a file's name as UTF-8 text, so a name that is no UTF-8 (its bytes travel in the text as
// U+DC80..U+DCFF) would reach it as another file's name. Such a file is opened through a link named as the
// name is shown, in a temporary folder that goes with this object: one link per listing, none left behind.
class TUtf8NamedLink {
public:
    explicit TUtf8NamedLink(const QString &path) : path_(path)
    {
        if (ShownPath(path) == path)
            return;
        folder_ = std::make_unique<QTemporaryDir>();
        if (!folder_->isValid())
            return;
        const QFileInfo file(path);
        const QString link = folder_->filePath(ShownPath(file.fileName()));
        const std::string target = FileNameUtf16ToBytes(Utf16Of(file.absoluteFilePath()));
        if (::symlink(target.c_str(), link.toUtf8().constData()) == 0)
            path_ = link;
    }

    // The name to open the file by.
    const QString &Path() const { return path_; }

private:
    std::unique_ptr<QTemporaryDir> folder_;
    QString path_;
};

QString Report(const TMediaInfoLibrary &library, const QString &fileName)
{
    const TUtf8NamedLink opened(fileName);
    void *handle = library.MediaInfoA_New();
    library.MediaInfoA_Option(handle, "CharSet", "UTF-8");
    // An unreadable file gives an empty report, which is all the listing shows of it.
    library.MediaInfoA_Open(handle, opened.Path().toUtf8().constData());
    library.MediaInfoA_Option(handle, "Complete", "");
    QString report = QString::fromUtf8(library.MediaInfoA_Inform(handle, 0));
    library.MediaInfoA_Close(handle);
    library.MediaInfoA_Delete(handle);
    // The report names the file by the name it was opened by; the user asked about the file itself.
    if (opened.Path() != fileName)
        report.replace(opened.Path(), ShownPath(QFileInfo(fileName).absoluteFilePath()));
    return report;
}

} // namespace

void ListMediaInfo(QTreeWidget *list, const QString &fileName, const TMediaInfoLibrary *library)
{
    list->clear();
    if (!library) {
        AddRow(list, "MediaInfo Status", "Error");
        return;
    }
    AddRow(list, "MediaInfo Status", "OK");
    AddRow(list, "Library version", QString::fromUtf8(library->MediaInfoA_Option(nullptr, "Info_Version", "")));
    AddToolOutputRows(list, Report(*library, fileName));
}

void ShowMediaInfo(const QString &fileName)
{
    if (QTreeWidget *list = ExifTargets().LV_ExifInfo)
        ListMediaInfo(list, fileName, TMediaInfoLibrary::Shared());
}

#include "MediaInfoView.h"

#include "ExifTargets.h"
#include "parser_exiftool.h"

namespace {

void AddRow(QTreeWidget *list, const QString &name, const QString &value)
{
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{name, value}));
}

QString Report(const TMediaInfoLibrary &library, const QString &fileName)
{
    void *handle = library.MediaInfoA_New();
    library.MediaInfoA_Option(handle, "CharSet", "UTF-8");
    // An unreadable file gives an empty report, which is all the listing shows of it.
    library.MediaInfoA_Open(handle, fileName.toUtf8().constData());
    library.MediaInfoA_Option(handle, "Complete", "");
    const QString report = QString::fromUtf8(library.MediaInfoA_Inform(handle, 0));
    library.MediaInfoA_Close(handle);
    library.MediaInfoA_Delete(handle);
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

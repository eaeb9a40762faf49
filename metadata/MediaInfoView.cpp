#include "MediaInfoView.h"

#include "Exceptions.h"
#include "ExifTargets.h"
#include "FLProcess.h"
#include "TemporaryFolder.h"
#include "TextConversion.h"
#include "parser_exiftool.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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
// Where no link can be made the listing is refused, naming the cause: the name itself would list another file.
class TUtf8NamedLink {
public:
    explicit TUtf8NamedLink(const QString &path) : path_(path)
    {
        if (ShownPath(path) == path)
            return;
        const std::string temporary = TemporaryFolder();
        const auto refuse = [&temporary](const char *what, int reason) {
            return Exception(std::string(what) + " could not be made in " + InText(temporary) + ": " +
                             std::strerror(reason));
        };
        std::string folder = temporary + "/ferolux2-media-XXXXXX";
        if (!::mkdtemp(folder.data()))
            throw refuse("A folder for a link to the file", errno);
        folder_ = folder;
        const QFileInfo file(path);
        link_ = folder_ + '/' + ShownPath(file.fileName()).toStdString();
        const std::string target = FileNameUtf16ToBytes(Utf16Of(file.absoluteFilePath()));
        if (::symlink(target.c_str(), link_.c_str()) != 0) {
            const int reason = errno;
            link_.clear();
            RemoveFolder();
            throw refuse("A link to the file", reason);
        }
        path_ = QString::fromStdString(link_);
    }
    ~TUtf8NamedLink() { RemoveFolder(); }
    TUtf8NamedLink(const TUtf8NamedLink &) = delete;
    TUtf8NamedLink &operator=(const TUtf8NamedLink &) = delete;

    // The name to open the file by.
    const QString &Path() const { return path_; }

private:
    // A folder's name inside a message, as the screen shows it and set apart from the words around it.
    static std::string InText(const std::string &folder)
    {
        return "\"\u2068" + ShownPath(QStringView(FileNameBytesToUtf16(folder)).toString()).toStdString() + "\u2069\"";
    }

    void RemoveFolder()
    {
        if (!link_.empty())
            ::unlink(link_.c_str());
        if (!folder_.empty())
            ::rmdir(folder_.c_str());
        folder_.clear();
    }

    std::string folder_;
    std::string link_;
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

#include "SaveAsCommand.h"

#include "AppConfig.h"
#include "FileHelpers.h"
#include "FormText.h"
#include "Format_JPEG.h"
#include "TextConversion.h"
#include "TransientDialog.h"
#include "UserPrompts.h"
#include "format_pnm.h"
#include "format_webp.h"

#include <QDialog>
#include <QFileInfo>
#include <algorithm>

namespace {

// A name copied from a terminal brings its line ending along into the dialog's one-line field, where it shows
// as nothing; the file would be made under a name no list shows as it is. A file of that name already there
// was chosen, and is replaced as any other.
bool RefusedForLineBreak(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    if (std::none_of(name.begin(), name.end(), [](QChar c) { return IsLineBreak(c.unicode()); }) ||
        FileExists(fileName))
        return false;
    Prompts().ShowMessage(
        FormText("\"%1\" is not a valid file name: it holds a line break.").arg(DisplayedFileNameInText(name)));
    return true;
}

} // namespace

SaveAsOptionDialogs SaveAsOptionDialogs::OfProgram(const QWidget &opener)
{
    return {Frm_JPEG, Frm_PNM, Frm_WEBP, &opener};
}

QDialog *SaveAsOptionDialogs::For(SaveAsOptions options) const
{
    switch (options) {
    case SaveAsOptions::Jpeg:
        return jpeg;
    case SaveAsOptions::PortableMap:
        return portableMap;
    case SaveAsOptions::WebP:
        return webP;
    case SaveAsOptions::None:
        break;
    }
    return nullptr;
}

void SaveAsWithPrompts(const TBGRABitmap &picture, SaveDialogState &saveDialog, const SaveAsOptionDialogs &dialogs,
                       const QString &folder)
{
    FileDialogRequest request;
    request.folder = folder;
    request.filter = SaveAsFilter();
    request.filterIndex = saveDialog.filterIndex;
    const FileDialogAnswer answer = Prompts().FileDialog(FileDialogKind::SaveFile, request);
    const QString fileName = AnswerInFolder(answer.First(), folder);
    if (fileName.isEmpty())
        return;
    saveDialog.filterIndex = answer.filterIndex;
    if (RefusedForLineBreak(fileName) || !ConfirmReplaceFile(fileName))
        return;
    if (QDialog *options = dialogs.For(OptionsOfSaveAsEntry(answer.filterIndex))) {
        if (dialogs.opener)
            MakeTransientFor(*options, *dialogs.opener);
        if (Prompts().RunModal(*options) != QDialog::Accepted)
            return;
    }
    ShowingErrors([&] { SaveAsEntry(picture, fileName, answer.filterIndex, CFGFile); });
}

#include "SaveAsCommand.h"

#include "AppConfig.h"
#include "Format_JPEG.h"
#include "UserPrompts.h"
#include "format_pnm.h"
#include "format_webp.h"

#include <QDialog>

SaveAsOptionDialogs SaveAsOptionDialogs::OfProgram()
{
    return {Frm_JPEG, Frm_PNM, Frm_WEBP};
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
    if (!ConfirmReplaceFile(fileName))
        return;
    if (QDialog *options = dialogs.For(OptionsOfSaveAsEntry(answer.filterIndex)))
        if (Prompts().RunModal(*options) != QDialog::Accepted)
            return;
    ShowingErrors([&] { SaveAsEntry(picture, fileName, answer.filterIndex, CFGFile); });
}

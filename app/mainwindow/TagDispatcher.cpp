/*
 * Routes a clicked control's Tag to an action. Click clears the status text, then SpeedButtonClick
 * or LabelClick looks up the number. The lookup calls either a MainWindowActions method or an
 * entry point from MainWindowEntryPoints. File panel commands and the link labels hide the File
 * panel afterwards, and OpenCommand runs the open-file prompt and shows the chosen file.
 */
#include "TagDispatcher.h"

#include "OpenFileDialog.h"
#include "ProductLinks.h"
#include "UserPrompts.h"

TagDispatcher::TagDispatcher(MainWindowActions &window, const MainWindowEntryPoints &entryPoints)
    : window_(window), entryPoints_(entryPoints)
{
}

void TagDispatcher::Click(ClickSender sender, int tag)
{
    // The status text is cleared for every sender, Other included, even when the tag then does
    // nothing.
    window_.ClearStatusText();
    if (sender == ClickSender::SpeedButton)
        SpeedButtonClick(tag);
    else if (sender == ClickSender::Label)
        LabelClick(tag);
}

void TagDispatcher::SpeedButtonClick(int tag)
{
    switch (tag) {
    case 1:
        return entryPoints_.setExplorerViewStyle(ExplorerViewStyle::Icons);
    case 2:
        return entryPoints_.setExplorerViewStyle(ExplorerViewStyle::SmallIcons);
    case 3:
        return entryPoints_.setExplorerViewStyle(ExplorerViewStyle::List);
    case 4:
        return entryPoints_.setExplorerViewStyle(ExplorerViewStyle::Report);
    case 100:
        return entryPoints_.explorerOpen();
    case 102:
        return entryPoints_.explorerDelete();
    case 103:
        return entryPoints_.explorerRename();
    case 104:
        return ListingThenExifPage(entryPoints_.listMetadata);
    case 105:
        return ListingThenExifPage(entryPoints_.listMediaInfo);
    case 200:
        return window_.ActivatePage(MainPage::ImgView);
    case 201:
        return window_.ActivatePage(MainPage::Explorer);
    case 202:
        return entryPoints_.showQRWindow();
    case 204:
        return window_.ActivatePage(MainPage::Player);
    case 310:
        return window_.CloseMainWindow();
    case 311:
        return window_.ShowFilePanelHelp();
    case 312:
        return OpenCommand();
    case 350:
        return entryPoints_.callScriptFunction("plugin_SetSettings");
    case 351:
        return entryPoints_.callScriptFunction("plugin_GetSettings");
    case 352:
        return entryPoints_.callScriptFunction("plugin_ShowAbout");
    case 400:
        return entryPoints_.showSettingsPage(SettingsPage::Start);
    case 401:
        return entryPoints_.showSettingsPage(SettingsPage::Paths);
    case 402:
        return entryPoints_.showSettingsPage(SettingsPage::PlugList);
    case 500:
        return window_.SetOpenWithPanelVisible(false);
    case 501:
        return window_.SetOpenWithPanelVisible(true);
    default:
        // Every tag from 291 to 309 without a case of its own reaches FilePanelCommand; 300 to 303
        // lie inside that range.
        if (tag >= 291 && tag <= 309)
            FilePanelCommand(tag);
    }
}

// The File panel's commands and the numbers reserved beside them all close the panel after acting.
void TagDispatcher::FilePanelCommand(int tag)
{
    switch (tag) {
    case 291:
        window_.ActivatePage(MainPage::Settings);
        break;
    case 292:
        entryPoints_.runUpdateCheck();
        break;
    case 293:
        entryPoints_.showBatchWindow();
        break;
    case 300:
        entryPoints_.openLink(ProductLinks::HomePage);
        break;
    case 301:
        entryPoints_.openLink(ProductLinks::HelpAndSupport);
        break;
    case 302:
        entryPoints_.openLink(ProductLinks::Documentation);
        break;
    case 303:
        entryPoints_.openLink(ProductLinks::RevisionHistory);
        break;
    default:
        break;
    }
    // This runs for every tag passed in, so an unlisted number such as 295 still hides the panel.
    window_.HideFilePanel();
}

void TagDispatcher::LabelClick(int tag)
{
    // Any other label tag returns before the panel is hidden.
    if (tag == 1)
        entryPoints_.openLink(ProductLinks::MakerWebPage);
    else if (tag == 2)
        entryPoints_.openLink(ProductLinks::MakerMail);
    else
        return;
    window_.HideFilePanel();
}

void TagDispatcher::OpenCommand()
{
    // The request starts from OpenDialog1Request and opens in the window's current dialog folder.
    FileDialogRequest request = OpenDialog1Request();
    request.folder = window_.DialogFolder();
    const QString path = AnswerInFolder(Prompts().OpenFileName(request), request.folder);
    // An empty path, as when the prompt is cancelled, shows nothing. The panel is hidden and the
    // print preview refreshed either way.
    if (!path.isEmpty())
        entryPoints_.showFile(path, ShowInImageView);
    window_.HideFilePanel();
    entryPoints_.refreshPrintPreview();
}

void TagDispatcher::ListingThenExifPage(const std::function<bool()> &listing)
{
    // The Exif page opens only when the listing reports true, so a failed listing leaves the
    // current page showing.
    if (listing())
        window_.ActivatePage(MainPage::Exif);
}

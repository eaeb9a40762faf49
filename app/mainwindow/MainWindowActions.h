#pragma once

#include <QString>

// The pages of the main window's page control that commands bring to the front.
enum class MainPage { Explorer, ImgView, Exif, Settings, Player };

// What the click dispatcher asks of the main window itself.
class MainWindowActions {
public:
    virtual ~MainWindowActions() = default;

    virtual void ClearStatusText() = 0;
    virtual void ActivatePage(MainPage page) = 0;
    virtual void HideFilePanel() = 0;
    // Switches the File panel to its help page; the panel stays as it is otherwise.
    virtual void ShowFilePanelHelp() = 0;
    virtual void SetOpenWithPanelVisible(bool visible) = 0;
    // Closing the main window ends the program.
    virtual void CloseMainWindow() = 0;
    // The folder the file dialogs start in.
    virtual QString DialogFolder() const = 0;
};

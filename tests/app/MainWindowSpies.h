#pragma once

#include "MainWindowActions.h"
#include "MainWindowEntryPoints.h"

#include <string>
#include <vector>

// Records, in order, what the main window and its neighbours were asked to do.
using CallLog = std::vector<std::string>;

// Entry points that only log their calls; the listings answer `listingStarts`.
MainWindowEntryPoints SpyEntryPoints(CallLog &log, bool listingStarts = true);

// The window's own actions, logged.
class SpyWindowActions : public MainWindowActions {
public:
    explicit SpyWindowActions(CallLog &log) : log_(log) {}

    void ClearStatusText() override { log_.push_back("clear status"); }
    void ActivatePage(MainPage page) override;
    void HideFilePanel() override { log_.push_back("hide file panel"); }
    void ShowFilePanelHelp() override { log_.push_back("file panel help"); }
    void SetOpenWithPanelVisible(bool visible) override
    {
        log_.push_back(visible ? "show open-with" : "hide open-with");
    }
    void CloseMainWindow() override { log_.push_back("close window"); }
    QString DialogFolder() const override { return "/spy/folder"; }

private:
    CallLog &log_;
};

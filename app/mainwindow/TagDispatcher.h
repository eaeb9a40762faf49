#pragma once

#include "MainWindowActions.h"
#include "MainWindowEntryPoints.h"

// The kinds of control that share the main window's click handler; only the first two act.
enum class ClickSender { SpeedButton, Label, Other };

// The main window's shared click handler: almost every button and the link labels carry a Tag number,
// and this table decides what each number does. Tags not in the table do nothing.
class TagDispatcher {
public:
    // Both must outlive the dispatcher; every entry point must be set.
    TagDispatcher(MainWindowActions &window, const MainWindowEntryPoints &entryPoints);

    void Click(ClickSender sender, int tag);

private:
    void SpeedButtonClick(int tag);
    void LabelClick(int tag);
    void FilePanelCommand(int tag);
    void OpenCommand();
    void ListingThenExifPage(const std::function<bool()> &listing);

    MainWindowActions &window_;
    const MainWindowEntryPoints &entryPoints_;
};

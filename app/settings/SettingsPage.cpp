/*
 * Builds the settings part of the main window: a fixed-width column of section buttons beside a
 * stack of pages for start options, paths, the plugin list and one plugin's settings. Section and
 * bottom-strip buttons only pass their tags to context_.dispatch. The start-page list writes
 * Startup to CFGFile, and the paths page rereads CFGFile each time it is shown. Configure reads
 * the chosen plugin's description file and then either opens its settings through showPluginConfig
 * or runs its program.
 */
#include "SettingsPage.h"

#include "AppConfig.h"
#include "DispatchedButton.h"
#include "FormText.h"
#include "IniFile.h"
#include "IniHelpers.h"
#include "PluginSettingsProgram.h"
#include "SpeedButton.h"
#include "UserPrompts.h"
#include "WidgetLook.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QColor PageBackground(67, 67, 67);
const QColor SectionColumnBackground(53, 53, 53);
const QColor PathsText(233, 233, 233);
// Captions whose colour the form leaves open take the light colour the page's dark ground calls for.
const QColor CaptionText(Qt::white);

// The plugin list's third column, after ID and name, holds the description file's name.
enum PluginListColumn { FileColumn = 2 };

// Stack indices follow the order of these calls, so pages are numbered as the constructor builds
// them.
QWidget *AddPage(QStackedWidget *pages, const char *name)
{
    auto *page = NamedWidget(pages, name);
    pages->addWidget(page);
    return page;
}

QLabel *MakeCaption(const QString &caption, QWidget *owner)
{
    auto *label = new QLabel(caption, owner);
    SetCaptionColor(label, CaptionText);
    return label;
}

// A flat list with no expand markers and no in-place editing.
QTreeWidget *MakeReportList(QWidget *owner, const char *name)
{
    auto *list = Named(new QTreeWidget(owner), name);
    list->setRootIsDecorated(false);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

} // namespace

// Reads GUI and GUI_File from [Config]: GUI=1 with GUI_File=cfg.ini under folder "/p/" gives
// SettingsScript "/p/cfg.ini", GUI=2 gives SettingsProgram, and any other value or a missing key
// gives a default-made action. The folder is joined without a separator, so it must end with one.
PluginConfigureAction PlanPluginConfigure(const QString &descriptionPath, const QString &pluginFolder)
{
    const TIniFile description(descriptionPath);
    const QString file = pluginFolder + description.ReadString("Config", "GUI_File", "");
    switch (description.ReadInteger("Config", "GUI", 0)) {
    case 1:
        return {PluginConfigureAction::SettingsScript, file};
    case 2:
        return {PluginConfigureAction::SettingsProgram, file};
    default:
        return {};
    }
}

TSettingsPage::TSettingsPage(SettingsPageContext context, QWidget *parent)
    : QWidget(parent), context_(std::move(context))
{
    setObjectName("SettingsPage");
    SetBackgroundColor(this, PageBackground);
    // BuildSectionButtons adds to layout(), so it runs after the row exists and before the stack,
    // which places the buttons on the left.
    auto *row = TightRow(this);
    BuildSectionButtons();
    PageControl3 = Named(new QStackedWidget(this), "PageControl3");
    row->addWidget(PageControl3, 1);
    BuildStartPage();
    BuildPathsPage();
    BuildPluginListPage();
    BuildPluginSettingsPage();
    PageControl3->setCurrentWidget(TS_Opt_Start);
}

void TSettingsPage::BuildSectionButtons()
{
    auto *ScrollBox2 = Named(new QScrollArea(this), "ScrollBox2");
    ScrollBox2->setFixedWidth(239);
    ScrollBox2->setFrameShape(QFrame::NoFrame);
    // Resizable content lets the button column take the viewport's width, and the viewport is
    // coloured too so that any uncovered part matches.
    ScrollBox2->setWidgetResizable(true);
    auto *buttons = new QWidget;
    SetBackgroundColor(buttons, SectionColumnBackground);
    SetBackgroundColor(ScrollBox2->viewport(), SectionColumnBackground);
    auto *column = TightColumn(buttons);
    const struct {
        const char *name;
        const char *caption;
        int tag;
    } sections[] = {
        {"SpeedButton44", "Start and Exit", 400}, {"SpeedButton14", "Paths", 401}, {"SpeedButton43", "Plugins", 402}};
    for (const auto &section : sections) {
        auto *button =
            MakeDispatchedButton(buttons, section.name, FormText(section.caption), section.tag, context_.dispatch);
        button->setFixedHeight(40);
        column->addWidget(button);
    }
    // The stretch keeps the 40-pixel buttons at the top instead of spreading them out.
    column->addStretch();
    ScrollBox2->setWidget(buttons);
    layout()->addWidget(ScrollBox2);
}

void TSettingsPage::BuildStartPage()
{
    TS_Opt_Start = AddPage(PageControl3, "TS_Opt_Start");
    auto *column = new QVBoxLayout(TS_Opt_Start);
    column->addWidget(MakeCaption(FormText("Default View:"), TS_Opt_Start));
    ComboBox2 = Named(new QComboBox(TS_Opt_Start), "ComboBox2");
    ComboBox2->addItems({FormText("Explorer"), FormText("Image View")});
    // A stored start page the list does not know shows as no choice, not as the first entry.
    ComboBox2->setCurrentIndex(-1);
    // Only the user's choice is stored; the window setting the entry at show stores nothing.
    connect(ComboBox2, &QComboBox::activated, this, &TSettingsPage::ComboBox2Change);
    column->addWidget(ComboBox2);
    column->addWidget(MakeCaption(FormText("Configuration File:"), TS_Opt_Start));
    Edit_Settings_Start_CfgFile = Named(new QLineEdit(TS_Opt_Start), "Edit_Settings_Start_CfgFile");
    // Shows the path only; it cannot be edited.
    Edit_Settings_Start_CfgFile->setEnabled(false);
    column->addWidget(Edit_Settings_Start_CfgFile);
    column->addStretch();
}

void TSettingsPage::BuildPathsPage()
{
    TS_Opt_Paths = AddPage(PageControl3, "TS_Opt_Paths");
    LV_Paths = MakeReportList(TS_Opt_Paths, "LV_Paths");
    LV_Paths->setColumnCount(2);
    LV_Paths->setHeaderHidden(true);
    // The header is hidden, yet its sections still set the two column widths.
    LV_Paths->header()->resizeSection(0, 133);
    LV_Paths->header()->resizeSection(1, 333);
    // The light text is the form's; the list's ground, left to the platform, is the page's dark one.
    SetTextColor(LV_Paths, PathsText);
    QPalette ground = LV_Paths->palette();
    ground.setColor(QPalette::Base, PageBackground);
    // AlternateBase is set as well, so that alternating rows also stay dark.
    ground.setColor(QPalette::AlternateBase, PageBackground);
    LV_Paths->setPalette(ground);
    auto *column = new QVBoxLayout(TS_Opt_Paths);
    column->addWidget(LV_Paths);
}

void TSettingsPage::BuildPluginListPage()
{
    TS_Opt_PlugList = AddPage(PageControl3, "TS_Opt_PlugList");
    auto *column = new QVBoxLayout(TS_Opt_PlugList);
    column->addWidget(MakeCaption(FormText("Plugins:"), TS_Opt_PlugList));
    LV_Plugin_List = MakeReportList(TS_Opt_PlugList, "LV_Plugin_List");
    // Whole rows and several of them can be selected, but Configure acts only on exactly one.
    LV_Plugin_List->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV_Plugin_List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LV_Plugin_List->setHeaderLabels({FormText("ID"), FormText("Plugin name"), FormText("Plugin File")});
    LV_Plugin_List->header()->resizeSection(1, 150);
    LV_Plugin_List->header()->resizeSection(2, 200);
    column->addWidget(LV_Plugin_List, 1);
    auto *SpeedButton3 = Named(new TSpeedButton(FormText("Configure"), 0, TS_Opt_PlugList), "SpeedButton3");
    connect(SpeedButton3, &TSpeedButton::clicked, this, &TSettingsPage::SpeedButton3Click);
    column->addWidget(SpeedButton3, 0, Qt::AlignLeft);
}

void TSettingsPage::BuildPluginSettingsPage()
{
    TS_Cfg_Plugin = AddPage(PageControl3, "TS_Cfg_Plugin");
    auto *column = TightColumn(TS_Cfg_Plugin);
    Lbl_PluginHeaderTitle = Named(MakeCaption({}, TS_Cfg_Plugin), "Lbl_PluginHeaderTitle");
    Lbl_PluginHeaderTitle->setContentsMargins(8, 8, 8, 8);
    column->addWidget(Lbl_PluginHeaderTitle);
    CfgPanel = Named(new QScrollArea(TS_Cfg_Plugin), "CfgPanel");
    CfgPanel->setFrameShape(QFrame::NoFrame);
    CfgPanel->setWidget(NamedWidget(nullptr, "CfgPanelContent"));
    SetBackgroundColor(CfgPanel->viewport(), PageBackground);
    SetBackgroundColor(CfgPanel->widget(), PageBackground);
    column->addWidget(CfgPanel, 1);
    auto *bottomStrip = new QHBoxLayout;
    bottomStrip->addWidget(
        MakeDispatchedButton(TS_Cfg_Plugin, "SpeedButton1", FormText("Save Settings"), 350, context_.dispatch));
    bottomStrip->addWidget(
        MakeDispatchedButton(TS_Cfg_Plugin, "SpeedButton2", FormText("Read Settings"), 351, context_.dispatch));
    bottomStrip->addWidget(
        MakeDispatchedButton(TS_Cfg_Plugin, "SpeedButton4", FormText("About plugin"), 352, context_.dispatch));
    bottomStrip->addStretch();
    column->addLayout(bottomStrip);
}

// Only the paths page is reloaded on showing, so edits to CFGFile appear there; the
// plugin-settings page is not reached through here.
void TSettingsPage::ShowPage(SettingsPage page)
{
    switch (page) {
    case SettingsPage::Start:
        PageControl3->setCurrentWidget(TS_Opt_Start);
        break;
    case SettingsPage::Paths:
        PageControl3->setCurrentWidget(TS_Opt_Paths);
        LoadPathsPage();
        break;
    case SettingsPage::PlugList:
        PageControl3->setCurrentWidget(TS_Opt_PlugList);
        break;
    }
}

// setCurrentIndex does not emit activated, so setting the entry writes nothing; -1 shows no
// choice.
void TSettingsPage::ShowStartPageChoice(int entry)
{
    ComboBox2->setCurrentIndex(entry);
}

void TSettingsPage::LoadPathsPage()
{
    // Cleared first so that showing the page again does not duplicate its rows.
    LV_Paths->clear();
    // One object serves every read, so the file is parsed once however many entries it holds.
    const TIniFile config(CFGFile);
    QList<QTreeWidgetItem *> rows;
    for (const QString &name : config.ReadSection("Paths"))
        rows.append(new QTreeWidgetItem({name, config.ReadString("Paths", name, "")}));
    LV_Paths->addTopLevelItems(rows);
}

// When the choice cannot be stored the list goes back to the start page the file still holds.
void TSettingsPage::ComboBox2Change(int entry)
{
    // Entries 0 and 1 of the list map to the stored words "Explorer" and "Image".
    const QString pages[] = {QStringLiteral("Explorer"), QStringLiteral("Image")};
    if (entry != 0 && entry != 1)
        return;
    // On a failed write the stored value is read back: "Image" shows entry 1, while anything the
    // list does not know shows -1.
    if (!ShowingWriteErrors(CFGFile, [&] { SetIniString("Settings", "Startup", pages[entry], CFGFile); })) {
        const QString stored = GetIniString("Settings", "Startup", "", CFGFile);
        ComboBox2->setCurrentIndex(stored == pages[0] ? 0 : stored == pages[1] ? 1 : -1);
    }
}

void TSettingsPage::SpeedButton3Click()
{
    const QList<QTreeWidgetItem *> selected = LV_Plugin_List->selectedItems();
    if (selected.size() != 1)
        return;
    const PluginConfigureAction action =
        PlanPluginConfigure(context_.pluginFolder + selected.first()->text(FileColumn), context_.pluginFolder);
    if (action.kind == PluginConfigureAction::SettingsScript)
        context_.showPluginConfig(action.path);
    else if (action.kind == PluginConfigureAction::SettingsProgram)
        RunPluginSettingsProgram(window(), PluginSettingsInterpreter, {action.path, CFGFile});
}

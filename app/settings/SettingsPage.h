#pragma once

#include "DispatchClick.h"
#include "MainWindowEntryPoints.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QTreeWidget;

// What the settings page needs of the main window around it.
struct SettingsPageContext {
    // The main window's shared click handler, for every button that carries a Tag.
    DispatchClick dispatch;
    // Where the plugin descriptions and their settings scripts and programs lie, ending with a separator.
    QString pluginFolder;
    // Runs a plugin's settings script on the plugin settings page.
    std::function<void(const QString &scriptPath)> showPluginConfig;
};

// What Configure does for a plugin description.
struct PluginConfigureAction {
    enum Kind { Nothing, SettingsScript, SettingsProgram } kind = Nothing;
    // The settings script or the settings window's program file.
    QString path;
};

// `GUI` 1 gives the script, 2 the settings window run by the interpreter, anything else nothing.
PluginConfigureAction PlanPluginConfigure(const QString &descriptionPath, const QString &pluginFolder);

// The settings page: a column of section buttons on the left, the chosen section on the right (start
// page and configuration file, tool paths, plugin list, and the page a plugin's script builds).
class TSettingsPage : public QWidget {
    Q_OBJECT
public:
    TSettingsPage(SettingsPageContext context, QWidget *parent);

    QStackedWidget *PageControl3 = nullptr;
    QWidget *TS_Opt_Start = nullptr;
    QWidget *TS_Opt_Paths = nullptr;
    QWidget *TS_Opt_PlugList = nullptr;
    QWidget *TS_Cfg_Plugin = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QLineEdit *Edit_Settings_Start_CfgFile = nullptr;
    QTreeWidget *LV_Paths = nullptr;
    QTreeWidget *LV_Plugin_List = nullptr;
    QLabel *Lbl_PluginHeaderTitle = nullptr;
    // Plugin scripts build their controls in here.
    QScrollArea *CfgPanel = nullptr;

    // Tags 400-402; the paths page is filled afresh each time.
    void ShowPage(SettingsPage page);
    // Shows the start-page choice without storing it.
    void ShowStartPageChoice(int entry);
    void LoadPathsPage();

    // Stores the start page the user chose.
    void ComboBox2Change(int entry);
    // Configure: opens the settings of the one selected plugin.
    void SpeedButton3Click();

private:
    void BuildSectionButtons();
    void BuildStartPage();
    void BuildPathsPage();
    void BuildPluginListPage();
    void BuildPluginSettingsPage();

    SettingsPageContext context_;
};

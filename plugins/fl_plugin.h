#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QComboBox;
class QScrollArea;
class QTreeWidget;
class QWidget;
class TSpeedButton;

// Plugins are INI descriptions in the plugin folder. Each brings up to five entries of three kinds, each
// running an outside program: "Open with" buttons, command-bar commands and batch tools. The loaders below
// read the descriptions listed in the main window's plugin list; every one takes the plugin folder (ending
// with a separator) so that another can stand in for the one beside the program.

// The batch tools, indexed like the items of the batch window's tool list; rebuilt at every show of that
// window.
extern QStringList BatchExecPaths;
extern QStringList BatchParamTemplates;
extern QList<int32_t> BatchExecuteModes;

// The folder "plugins" beside the program, ending with a separator.
QString PluginFolder();

// One row per description, sorted by file name: "ID" (counted from 1), "Plugin name", "Plugin File".
void LoadPluginList(QTreeWidget *LV_Plugin_List, const QString &folder = PluginFolder());

// What an "Open with" button works with when it is clicked.
struct OpenWithTargets {
    // The explorer's selected file.
    std::function<QString()> selectedFile;
    // Hidden after every click.
    QWidget *Panel_OpenWith = nullptr;
};

// One button per usable "Open with" entry, in the scroll box's column above its closing stretch.
void LoadOpenWithPlugins(QTreeWidget *LV_Plugin_List, QScrollArea *ScrollBox3, const OpenWithTargets &targets,
                         const QString &folder = PluginFolder());
// Starts the button's entry on the selected file (never through a shell, nobody waits) and hides the panel.
void OpenWithButtonClick(const TSpeedButton *button, const QTreeWidget *LV_Plugin_List, const OpenWithTargets &targets,
                         const QString &folder = PluginFolder());

// Captions into the command bar's list; program paths and console flags into the command-bar tables.
void LoadCommandBarPlugins(QTreeWidget *LV_Plugin_List, QComboBox *CMD_ComboBox,
                           const QString &folder = PluginFolder());

// Captions into the batch window's tool list (which the caller clears first) and the batch tables.
void LoadBatchConverterPlugins(QTreeWidget *LV_Plugin_List, QComboBox *CB_PluginList,
                               const QString &folder = PluginFolder());

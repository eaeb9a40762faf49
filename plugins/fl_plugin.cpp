/*
 * Reads the plugin descriptions, which are INI files, listed in a tree widget and turns their
 * usable entries into "Open with" buttons, command-bar items and batch tool items. Each loader
 * walks the list through ForEachPluginWithFlag, which opens each row's description and tests its
 * engine type for one flag. UsableEntries then keeps entries 1 to 5 whose caption key is present
 * and whose program, found through the configuration's Paths section, exists. A button carries its
 * row's ID as tag and "<InternalName>_<number>" as object name, which OpenWithButtonClick reads
 * back to find the description and the entry's parameters. The command-bar and batch tables are
 * kept aligned with their combo box's item indexes by AppendAt.
 */
#include "fl_plugin.h"

#include "AppConfig.h"
#include "CommandBarEntries.h"
#include "DesktopLauncher.h"
#include "FileHelpers.h"
#include "IniFile.h"
#include "PluginArguments.h"
#include "SpeedButton.h"
#include "UserPrompts.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QScrollArea>
#include <QTreeWidget>

// Filled only by LoadBatchConverterPlugins, through AppendAt, so element i belongs to the combo
// item added at index i.
QStringList BatchExecPaths;
QStringList BatchParamTemplates;
QList<int32_t> BatchExecuteModes;

namespace {

// Character positions of the engine type.
constexpr int OpenWithFlag = 1;
constexpr int BatchToolFlag = 5;
constexpr int CommandBarFlag = 7;
// Entries of a section are numbered 1 to this, giving keys such as "3_Exec" and "3_Caption".
constexpr int EntriesPerKind = 5;

// The columns LoadPluginList fills; the ID column is how buttons find their row again.
enum PluginListColumn { IdColumn = 0, NameColumn = 1, FileColumn = 2 };

// An entry that can run: its number, caption and program.
struct UsableEntry {
    QString number;
    QString caption;
    QString program;
};

QString EntryKey(const QString &number, const char *suffix)
{
    // For example, number "2" and suffix "_Caption" give the key "2_Caption".
    return number + QLatin1String(suffix);
}

// The program an entry's "_Exec" key names through the configuration's Paths section.
QString ProgramOf(const TIniFile &description, const QString &section, const QString &number, const TIniFile &config)
{
    // A two-step lookup: the description's "<n>_Exec" value is itself a key in the configuration's
    // Paths section. With "1_Exec=tool" and "tool=/opt/tool" under Paths, entry 1's program is
    // "/opt/tool"; a missing key at either step gives an empty path.
    return config.ReadString("Paths", description.ReadString(section, EntryKey(number, "_Exec"), ""), "");
}

// Entries 1 to 5 of a section whose program exists and whose caption key is there; the others are skipped.
std::vector<UsableEntry> UsableEntries(const TIniFile &description, const QString &section, const TIniFile &config)
{
    std::vector<UsableEntry> entries;
    // Entries are checked independently, so an unusable entry 2 still lets 3 to 5 through, each
    // keeping its own number.
    for (int j = 1; j <= EntriesPerKind; ++j) {
        const QString number = QString::number(j);
        const QString program = ProgramOf(description, section, number, config);
        const QString captionKey = EntryKey(number, "_Caption");
        if (FileExists(program) && description.ValueExists(section, captionKey))
            entries.push_back({number, description.ReadString(section, captionKey, ""), program});
    }
    return entries;
}

// Runs `visit` with the description of every listed plugin whose engine type has the flag.
void ForEachPluginWithFlag(const QTreeWidget *list, const QString &folder, int flag,
                           const std::function<void(const QTreeWidgetItem &row, const TIniFile &description)> &visit)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem &item = *list->topLevelItem(row);
        const TIniFile description(folder + item.text(FileColumn));
        // A description without an EngineType key is tested as "0".
        if (EngineTypeHas(description.ReadString("Config", "EngineType", "0"), flag))
            visit(item, description);
    }
}

// A new item's table elements always share its index: stale elements beyond it are dropped first.
template <typename Table, typename Element> void AppendAt(Table &table, qsizetype index, const Element &element)
{
    // Resizing to the index drops stale elements left by an earlier load, or pads with default
    // elements when the table is shorter. If the combo already holds 3 items from elsewhere and
    // the table is empty, it grows to 3 defaults and the new element lands at index 3.
    table.resize(index);
    table.append(element);
}

QBoxLayout *EntryColumnOf(QScrollArea *scrollBox)
{
    // Null when the content widget's layout is not a box layout, since qobject_cast returns null
    // on a type mismatch.
    return qobject_cast<QBoxLayout *>(scrollBox->widget()->layout());
}

} // namespace

QString PluginFolder()
{
    return GetAppDirectory() + "plugins/";
}

void LoadPluginList(QTreeWidget *LV_Plugin_List, const QString &folder)
{
    QStringList files;
    ListIniFiles(folder, files);
    // Only readable descriptions take a number, so IDs run 1, 2, 3… without gaps even when files
    // are skipped.
    int number = 0;
    for (const QString &file : files) {
        const TIniFile description(folder + file);
        if (!description.Readable()) {
            qWarning("Skipped the plugin description \"%s\": it cannot be read or is too large",
                     qPrintable(folder + file));
            continue;
        }
        LV_Plugin_List->addTopLevelItem(new QTreeWidgetItem(
            {QString::number(++number), description.ReadString("Config", "DisplayName", ""), file}));
    }
}

void LoadOpenWithPlugins(QTreeWidget *LV_Plugin_List, QScrollArea *ScrollBox3, const OpenWithTargets &targets,
                         const QString &folder)
{
    const TIniFile config(CFGFile);
    QBoxLayout *column = EntryColumnOf(ScrollBox3);
    // The buttons are owned by the scroll box's content widget.
    QWidget *owner = ScrollBox3->widget();
    ForEachPluginWithFlag(
        LV_Plugin_List, folder, OpenWithFlag, [&](const QTreeWidgetItem &row, const TIniFile &description) {
            const QString internalName = description.ReadString("Config", "InternalName", "");
            for (const UsableEntry &entry : UsableEntries(description, "OpenWith", config)) {
                auto *button = new TSpeedButton(entry.caption, row.text(IdColumn).toInt(), owner);
                // OpenWithButtonClick reads the entry number back from this name, and the tag
                // identifies the plugin row.
                button->setObjectName(internalName + "_" + entry.number);
                button->setFixedHeight(30);
                QPalette colours = button->palette();
                colours.setColor(QPalette::ButtonText, Qt::white);
                button->setPalette(colours);
                // The button is the connection's context, so the connection goes with it; targets
                // and folder are captured by value because the loader's arguments are gone by the
                // time of the click.
                QObject::connect(button, &TSpeedButton::clicked, button, [button, LV_Plugin_List, targets, folder] {
                    OpenWithButtonClick(button, LV_Plugin_List, targets, folder);
                });
                // Above the stretch that keeps the buttons at the top.
                column->insertWidget(column->count() - 1, button);
            }
        });
}

void OpenWithButtonClick(const TSpeedButton *button, const QTreeWidget *LV_Plugin_List, const OpenWithTargets &targets,
                         const QString &folder)
{
    const QString id = QString::number(button->Tag());
    const QString number = EntryNumberOfButton(button->objectName());
    const TIniFile config(CFGFile);
    for (int row = 0; row < LV_Plugin_List->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = LV_Plugin_List->topLevelItem(row);
        // Every row with the button's ID is started, since the loop does not stop at the first
        // match.
        if (item->text(IdColumn) != id)
            continue;
        const TIniFile description(folder + item->text(FileColumn));
        const QString paramTemplate = description.ReadString("OpenWith", EntryKey(number, "_Params"), "");
        const QStringList arguments = OpenWithArguments(paramTemplate, targets.selectedFile());
        // Nothing of its output is shown, so it needs no worker: started here, a program that cannot start is told.
        const QString program = ProgramOf(description, "OpenWith", number, config);
        if (const ProgramStart started = StartDetachedProgram(program, arguments); !started)
            Prompts().ShowMessage(
                QStringLiteral("Failed to execute \"%1\": %2").arg(DisplayedFileNameInText(program), started.Cause()));
    }
    // The panel is hidden even when no row matched or the program failed to start.
    if (targets.Panel_OpenWith)
        targets.Panel_OpenWith->hide();
}

void LoadCommandBarPlugins(QTreeWidget *LV_Plugin_List, QComboBox *CMD_ComboBox, const QString &folder)
{
    const TIniFile config(CFGFile);
    ForEachPluginWithFlag(
        LV_Plugin_List, folder, CommandBarFlag, [&](const QTreeWidgetItem &, const TIniFile &description) {
            for (const UsableEntry &entry : UsableEntries(description, "CommandBar", config)) {
                CMD_ComboBox->addItem(entry.caption);
                // The caption just added sits at this index, and the tables take the entry's
                // program and console flag at the same index.
                const qsizetype index = CMD_ComboBox->count() - 1;
                // Only the exact value 1 asks for a console; any other value, or a missing key,
                // means none.
                const bool console = description.ReadInteger("CommandBar", EntryKey(entry.number, "_UseCMD"), 0) == 1;
                AppendAt(CommandExecPaths, index, entry.program);
                AppendAt(CommandUseCmd, index, console ? 1 : 0);
            }
        });
}

void LoadBatchConverterPlugins(QTreeWidget *LV_Plugin_List, QComboBox *CB_PluginList, const QString &folder)
{
    const TIniFile config(CFGFile);
    ForEachPluginWithFlag(
        LV_Plugin_List, folder, BatchToolFlag, [&](const QTreeWidgetItem &, const TIniFile &description) {
            // Parameter templates live in the configuration rather than the description: with
            // DisplayName "Resize" and "1_Params=size", entry 1's template is the key "size" in
            // section "Plugin: Resize".
            const QString templateSection = "Plugin: " + description.ReadString("Config", "DisplayName", "");
            // Read once per plugin, so all of its entries share one execute mode.
            const int mode = description.ReadInteger("Config", "ExecuteMode", 0);
            for (const UsableEntry &entry : UsableEntries(description, "BatchConverter", config)) {
                const QString templateKey =
                    description.ReadString("BatchConverter", EntryKey(entry.number, "_Params"), "");
                CB_PluginList->addItem(entry.caption);
                const qsizetype index = CB_PluginList->count() - 1;
                AppendAt(BatchExecPaths, index, entry.program);
                AppendAt(BatchParamTemplates, index, config.ReadString(templateSection, templateKey, ""));
                AppendAt(BatchExecuteModes, index, mode);
            }
        });
}

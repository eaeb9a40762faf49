#pragma once

#include "ScriptEngine.h"
#include "ScriptWidgetHost.h"

#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QWidget;

// What the main window hands the plugin script host: the settings box scripts build in, the page
// title, a way to bring the plugin settings page to the front, its metadata tool name and its
// pixels per inch. The plugin folder defaults to the program's folder + "plugins/".
struct PluginScriptTargets {
    QScrollArea *cfgPanel = nullptr;
    QLabel *headerTitle = nullptr;
    std::function<void()> showSettingsPage;
    QString *exifToolPath = nullptr;
    std::function<int()> pixelsPerInch;
    QString pluginFolder;
};

// The plugin script host: the one engine of the program (`ScriptEngine`) with its import
// modules, the routines and variables offered to scripts, and the plugin settings page.
// Every message (compile, runtime, unknown function) goes to the prompt interface.
class TPluginScriptHost {
public:
    explicit TPluginScriptHost(PluginScriptTargets targets);
    ~TPluginScriptHost();

    TScriptEngine &ScriptEngine() { return engine_; }
    TScriptWidgetHost &Widgets() { return widgets_; }

    // Loads, compiles and runs a script's main block, or shows the first compiler message.
    // A file that cannot be read raises its file error.
    void RunScriptFile(const QString &fileName);
    // Runs a routine of the script compiled last, without arguments.
    void CallScriptFunction(const QString &name);
    // Frees the last script's controls, runs the script, brings the settings page to the front.
    // A file that cannot be read shows its error and switches nothing.
    void ShowPluginConfig(const QString &fileName);

    // The compile and execute handlers.
    void RegisterScriptRoutines(TScriptRegistry &registry);
    void BindScriptVariables(TScriptEngine &engine);

private:
    ScriptValue CreateGroupBox(ScriptArgs &args);
    ScriptValue CreateLabel(ScriptArgs &args);
    ScriptValue CreateButton(ScriptArgs &args);
    void ShowEngineError();
    // Steps for reading or writing a whole INI file.
    void ChargeIniFile(const ScriptValue &fileName);

    PluginScriptTargets targets_;
    TScriptEngine engine_;
    TScriptWidgetHost widgets_;
};

// Makes the host with its modules attached and its handlers set; nothing is compiled.
std::unique_ptr<TPluginScriptHost> InitScriptEngine(PluginScriptTargets targets);

// A size for 96 pixels per inch at `pixelsPerInch`, by the bands of the settings pages; halves
// round to even. Raises for results outside 32 bits ("Value out of range").
int32_t SetScaledSize(int32_t value, int pixelsPerInch);
// The text for `id` in section Translation_Default of `translateFile` inside the plugin folder,
// or `defaultText` when the file or the key is missing.
QString TranslatePluginUI(const QString &defaultText, const QString &id, const QString &translateFile,
                          const QString &pluginFolder);
// A browse button: asks for a file and puts its path into the edit named "Edit" + the button's Tag
// among the button's siblings.
void PluginBrowseButtonClick(QWidget *button);
// A label: opens its caption when it is a web or mail address, nothing else.
void PluginLabelClick(QLabel *label);

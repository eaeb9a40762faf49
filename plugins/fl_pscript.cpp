/*
 * Runs plugin settings scripts. TPluginScriptHost owns a script engine and a widget host, attaches
 * the import modules in a fixed order, registers its routines and variable declarations at compile
 * time, and binds those variables to the application's settings at execute time. ShowPluginConfig
 * is the entry point: it refuses while a script is running, frees what the previous script
 * created, reads, compiles and executes the file, and then shows the settings page. Routines whose
 * work grows with their input charge the engine one step per 64 bytes and check result sizes, so
 * scripts stay within the engine's limits. Free helpers cover DPI scaling, translation lookup, and
 * the clicks of the labels and browse buttons scripts create.
 */
#include "fl_pscript.h"

#include "AppConfig.h"
#include "DesktopLauncher.h"
#include "Exceptions.h"
#include "FileHelpers.h"
#include "IniHelpers.h"
#include "Qor.Panel.h"
#include "ScriptMessages.h"
#include "SpeedButton.h"
#include "Streams.h"
#include "UserPrompts.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// One byte more than the interpreter takes, so that a larger file gets its "too large" message.
constexpr int64_t ScriptReadLimit = 1024 * 1024 + 1;
// Host work is charged like the interpreter's own: a step per this many bytes handled.
constexpr int64_t BytesPerStep = 64;

int64_t Bytes(const ScriptValue &value)
{
    // Length in bytes, the unit the step charges are measured in.
    return static_cast<int64_t>(value.AsString().size());
}

QString Q(const ScriptValue &value)
{
    // Script strings are read as UTF-8; file names go through FileNameArgument instead.
    return QString::fromStdString(value.AsString());
}

ScriptValue S(const QString &text)
{
    return ScriptValue::String(text.toStdString());
}

// File names reach scripts as the bytes the file system holds, so that a name that is no UTF-8 leads
// back to the file it names.
QString FileNameArgument(const ScriptValue &value)
{
    return FileNameFromBytes(QByteArray::fromStdString(value.AsString()));
}

ScriptValue FileNameValue(const QString &name)
{
    return ScriptValue::String(FileNameBytes(name).toStdString());
}

void BindFileName(TScriptEngine &engine, std::string_view variable, QString &name)
{
    // The lambdas hold a reference, so every read shows the current value and every assignment
    // changes the bound string itself; that string must outlive the binding.
    engine.BindVariable(
        variable, [&name] { return FileNameValue(name); },
        [&name](const ScriptValue &value) { name = FileNameArgument(value); });
}

int32_t InRange(int64_t value)
{
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        // A value such as 3 000 000 000 raises the script's range error instead of wrapping.
        throw ERangeError(ScriptMessages::Text(ScriptMessages::ValueOutOfRange));
    }
    return static_cast<int32_t>(value);
}

int32_t RoundedProduct(int32_t value, float factor)
{
    // The product in single precision, rounded to nearest with halves to even.
    double product = std::nearbyint(static_cast<double>(static_cast<float>(value) * factor));
    // An out-of-range product raises rather than converting to int32. For example, 3 × 1.25 = 3.75
    // rounds to 4, while 2 × 1.25 = 2.5 rounds to 2, its even neighbour.
    if (!(product >= std::numeric_limits<int32_t>::min() && product <= std::numeric_limits<int32_t>::max())) {
        throw ERangeError(ScriptMessages::Text(ScriptMessages::ValueOutOfRange));
    }
    return static_cast<int32_t>(product);
}

QWidget *WhiteText(QWidget *widget)
{
    QPalette palette = widget->palette();
    // All three roles are set, so the text shows white whichever role the widget draws it with;
    // the widget is returned for chaining.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, Qt::white);
    }
    widget->setPalette(palette);
    return widget;
}

} // namespace

// Declared ahead so the filter in the unnamed namespace below can call it.
void PluginLabelClick(QLabel *label);

namespace {

// Labels have no click signal: a release of the left button on one is its click.
class LabelClicks : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The watched object is cast to QLabel, which holds because CreateLabel installs this
        // filter only on labels.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            PluginLabelClick(static_cast<QLabel *>(watched));
        }
        // Returning false lets the label still handle the event.
        return false;
    }
};

} // namespace

int32_t SetScaledSize(int32_t value, int pixelsPerInch)
{
    const int64_t v = value;
    // Each bucket's upper bound is inclusive: 110 ppi is unscaled and 111 ppi takes ×1.25. Whole
    // factors multiply in 64 bits and are range-checked, while fractional ones round through
    // RoundedProduct. For example, 10 at 120 ppi gives 13 (12.5 to even is 12? no: 12.5 rounds to
    // 12), at 200 ppi gives 20, and at 500 ppi gives 50.
    if (pixelsPerInch <= 110) {
        return value;
    }
    if (pixelsPerInch <= 130) {
        return RoundedProduct(value, 1.25f);
    }
    if (pixelsPerInch <= 150) {
        return RoundedProduct(value, 1.5f);
    }
    if (pixelsPerInch <= 180) {
        return RoundedProduct(value, 1.75f);
    }
    if (pixelsPerInch <= 220) {
        return InRange(v * 2);
    }
    if (pixelsPerInch <= 260) {
        return RoundedProduct(value, 2.5f);
    }
    if (pixelsPerInch <= 320) {
        return InRange(v * 3);
    }
    if (pixelsPerInch <= 430) {
        return InRange(v * 4);
    }
    return InRange(v * 5);
}

QString TranslatePluginUI(const QString &defaultText, const QString &id, const QString &translateFile,
                          const QString &pluginFolder)
{
    const QString file = pluginFolder + translateFile;
    // Without the translation file the default text is returned unchanged, and a missing key in
    // the file gives the default too.
    if (!FileExists(file)) {
        return defaultText;
    }
    return GetIniString(QStringLiteral("Translation_Default"), id, defaultText, file);
}

void PluginBrowseButtonClick(QWidget *button)
{
    QWidget *parent = button->parentWidget();
    // The target is a sibling whose name is "Edit" followed by the button's tag, matched without
    // regard to case, so tag 3 finds "edit3".
    const QString wanted = QStringLiteral("Edit") + QString::number(button->property("Tag").toInt());
    QWidget *target = nullptr;
    if (parent) {
        for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->objectName().compare(wanted, Qt::CaseInsensitive) == 0) {
                target = child;
                break;
            }
        }
    }
    // The dialog opens even when no target was found; the choice is then dropped, as it is on
    // cancel.
    const QString chosen = Prompts().OpenFileName(FileDialogRequest{});
    if (chosen.isEmpty() || !target) {
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(target)) {
        edit->setText(chosen);
    } else {
        // Any other widget gets a "text" property; Qt creates a dynamic property if the class
        // declares none.
        target->setProperty("text", chosen);
    }
}

void PluginLabelClick(QLabel *label)
{
    // Only addresses: a caption such as "Path to program:" or a local path must start nothing.
    const QString caption = label->text().trimmed();
    for (const char *scheme : {"http:", "https:", "mailto:"}) {
        if (caption.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) {
            OpenURL(caption);
            return;
        }
    }
}

TPluginScriptHost::TPluginScriptHost(PluginScriptTargets targets) : targets_(std::move(targets)), widgets_(engine_)
{
    // This callback is how the text held by the script's controls and lists counts toward the
    // engine's memory limit.
    engine_.SetHostHoldings([this] { return widgets_.HeldBytes(); });
    if (targets_.pluginFolder.isEmpty()) {
        // The same default as PluginFolder: the folder "plugins" beside the program.
        targets_.pluginFolder = GetAppDirectory() + QStringLiteral("plugins/");
    }
    widgets_.SetSettingsBox(targets_.cfgPanel);
    engine_.AddImportModule([this](TScriptRegistry &registry) { widgets_.RegisterClassesImport(registry); });
    // The date utilities (Now, Date, FormatDateTime) are the interpreter's own routines.
    engine_.AddImportModule([](TScriptRegistry &) {});
    engine_.AddImportModule([this](TScriptRegistry &registry) { widgets_.RegisterControlsImport(registry); });
    engine_.AddImportModule([this](TScriptRegistry &registry) { widgets_.RegisterStdCtrlsImport(registry); });
    engine_.AddImportModule([this](TScriptRegistry &registry) { widgets_.RegisterFormsImport(registry); });
    // Routines and declarations are registered at every compile, and variables are bound at every
    // execute.
    engine_.SetCompileHandler([this](TScriptRegistry &registry) { RegisterScriptRoutines(registry); });
    engine_.SetExecuteHandler([this](TScriptEngine &engine) { BindScriptVariables(engine); });
}

TPluginScriptHost::~TPluginScriptHost()
{
    // Frees whatever the last script created before the engine and widget host go.
    widgets_.FreeAll();
}

std::unique_ptr<TPluginScriptHost> InitScriptEngine(PluginScriptTargets targets)
{
    return std::make_unique<TPluginScriptHost>(std::move(targets));
}

void TPluginScriptHost::RegisterScriptRoutines(TScriptRegistry &registry)
{
    // Wraps an action returning nothing into a routine returning an empty value, which is how
    // procedures are registered.
    auto none = [](auto action) {
        return [action](ScriptArgs &args) {
            action(args);
            return ScriptValue();
        };
    };
    registry.AddRoutine("procedure ShowMessage(const aMsg:string);", none([this](ScriptArgs &args) {
                            const TScriptEngine::PromptScope prompt(engine_);
                            Prompts().ShowMessage(Q(args[0]));
                        }));
    registry.AddRoutine(
        "function StrReplace(const S:string; Const OldPattern:string; const NewPattern:string) :string;",
        [this](ScriptArgs &args) {
            // Charged before any work: a 6400-byte text and a 64-byte pattern cost (6400 + 64) /
            // 64 = 101 steps.
            engine_.ChargeSteps((Bytes(args[0]) + Bytes(args[1])) / BytesPerStep);
            const QString text = Q(args[0]);
            const QString oldPattern = Q(args[1]);
            const QString newPattern = Q(args[2]);
            if (!oldPattern.isEmpty()) {
                // The result's size is known before it is built; a huge one stops the script instead.
                int64_t count = text.count(oldPattern, Qt::CaseInsensitive);
                engine_.CheckStringLength(static_cast<int64_t>(args[0].AsString().size()) +
                                          count * static_cast<int64_t>(args[2].AsString().size()));
            }
            return S(StrReplace(text, oldPattern, newPattern));
        });
    registry.AddRoutine(
        "function AnsiContainsStr(const AText: string;const ASubText: string ):Boolean;", [this](ScriptArgs &args) {
            const std::string &text = args[0].AsString();
            const std::string &part = args[1].AsString();
            engine_.ChargeSteps((Bytes(args[0]) + Bytes(args[1])) / BytesPerStep);
            // glibc's memmem takes time linear in both lengths.
            return ScriptValue::Boolean(memmem(text.data(), text.size(), part.data(), part.size()) != nullptr);
        });
    registry.AddRoutine("procedure FLP_SetTitle(ACaption: string);", none([this](ScriptArgs &args) {
                            // Without a header title the call does nothing.
                            if (targets_.headerTitle) {
                                targets_.headerTitle->setText(Q(args[0]));
                            }
                        }));
    registry.AddRoutine("function FLP_CreateGroupBox(ACaption, AName: string; ATop, ALeft, AWidth, AHeight: Integer; "
                        "AParent: TWinControl):TWinControl",
                        [this](ScriptArgs &args) { return CreateGroupBox(args); });
    registry.AddRoutine(
        "function FLP_CreateLabel(ACaption: string; ATop, ALeft: Integer; AParent: TWinControl):TLabel;",
        [this](ScriptArgs &args) { return CreateLabel(args); });
    registry.AddRoutine("procedure FLP_CreateButton(ACaption: string;AId: Integer;  AFlat: Boolean; ATop, ALeft, "
                        "AWidth, AHeight: Integer; AParent: TWinControl);",
                        [this](ScriptArgs &args) { return CreateButton(args); });
    // Every INI access reads the whole file and every write writes it whole again: each pays for the file.
    registry.AddRoutine("function GetIniString(const Section, Key, Default, Filename: String): String;",
                        [this](ScriptArgs &args) {
                            // The file is paid for before it is read.
                            ChargeIniFile(args[3]);
                            return S(GetIniString(Q(args[0]), Q(args[1]), Q(args[2]), FileNameArgument(args[3])));
                        });
    registry.AddRoutine("procedure SetIniString(const Section, Key, Value, Filename: String);",
                        none([this](ScriptArgs &args) {
                            ChargeIniFile(args[3]);
                            // A write also pays for the value it adds to the file.
                            engine_.ChargeSteps(Bytes(args[2]) / BytesPerStep);
                            SetIniString(Q(args[0]), Q(args[1]), Q(args[2]), FileNameArgument(args[3]));
                        }));
    registry.AddRoutine(
        "function GetIniInt(const Section, Key: String; const Default: Integer; const Filename: String): Integer;",
        [this](ScriptArgs &args) {
            ChargeIniFile(args[3]);
            return ScriptValue::Integer(
                GetIniInt(Q(args[0]), Q(args[1]), args[2].AsInteger(), FileNameArgument(args[3])));
        });
    registry.AddRoutine(
        "procedure SetIniInt(const Section, Key: String; const Value: Integer; const Filename: String);",
        none([this](ScriptArgs &args) {
            ChargeIniFile(args[3]);
            SetIniInt(Q(args[0]), Q(args[1]), args[2].AsInteger(), FileNameArgument(args[3]));
        }));
    registry.AddRoutine(
        "function GetIniBool(const Section, Key: string; const Default: boolean; const Filename: String): boolean;",
        [this](ScriptArgs &args) {
            ChargeIniFile(args[3]);
            return ScriptValue::Boolean(
                GetIniBool(Q(args[0]), Q(args[1]), args[2].AsBoolean(), FileNameArgument(args[3])));
        });
    registry.AddRoutine("function FileExists(const FileName: string):boolean;",
                        [](ScriptArgs &args) { return ScriptValue::Boolean(FileExists(FileNameArgument(args[0]))); });
    registry.AddRoutine("function ExtractFilePath ( const FullFileName : String ) : String;",
                        [](ScriptArgs &args) { return FileNameValue(ExtractFilePath(FileNameArgument(args[0]))); });
    registry.AddRoutine("function GetAppDirectory():String;",
                        [](ScriptArgs &) { return FileNameValue(GetAppDirectory()); });
    // Only declared here; BindScriptVariables gives them their values at execute time.
    registry.AddVariable("CFGFile", "String");
    registry.AddVariable("CfgDir", "String");
    registry.AddVariable("ExifToolPath", "String");
    registry.AddVariable("CfgPanel", "TScrollBox");
    registry.AddRoutine(
        "function TranslatePluginUI(const default_text:string;const id: string;const TranslateFile: String):string;",
        [this](ScriptArgs &args) {
            // The translation file is looked up in the host's plugin folder.
            return S(TranslatePluginUI(Q(args[0]), Q(args[1]), FileNameArgument(args[2]), targets_.pluginFolder));
        });
    registry.AddRoutine("function SetScaledSize(AValue:integer):integer;", [this](ScriptArgs &args) {
        // Without a DPI source 96 is assumed, which leaves sizes unchanged.
        int pixelsPerInch = targets_.pixelsPerInch ? targets_.pixelsPerInch() : 96;
        return ScriptValue::Integer(::SetScaledSize(args[0].AsInteger(), pixelsPerInch));
    });
}

void TPluginScriptHost::BindScriptVariables(TScriptEngine &engine)
{
    // Bound to the application's configuration paths, so a script's assignment changes them
    // directly.
    BindFileName(engine, "CFGFile", CFGFile);
    BindFileName(engine, "CfgDir", CfgDir);
    // ExifToolPath gets a binding only when a target string is given.
    if (targets_.exifToolPath) {
        engine.BindVariable("ExifToolPath", *targets_.exifToolPath);
    }
    // Each read wraps the settings box afresh, and any assignment raises the read-only error.
    engine.BindVariable(
        "CfgPanel", [this] { return widgets_.Wrap(targets_.cfgPanel); },
        [](const ScriptValue &) -> void {
            throw Exception(ScriptMessages::Text(ScriptMessages::ReadOnly, "CfgPanel"));
        });
}

ScriptValue TPluginScriptHost::CreateGroupBox(ScriptArgs &args)
{
    // The parent is checked first, so an unreachable parent raises before anything is created.
    // Adopting right after creation puts the panel among the objects the next FreeAll deletes.
    QWidget *parent = widgets_.PlacementOf(args[6].AsQObject());
    auto *panel = new TQorPanel();
    widgets_.Adopt(panel);
    panel->setObjectName(Q(args[1]));
    // Scripts pass top before left, hence arguments 3 then 2 for x and y; negative sizes become 0.
    panel->setGeometry(args[3].AsInteger(), args[2].AsInteger(), std::max(args[4].AsInteger(), 0),
                       std::max(args[5].AsInteger(), 0));
    panel->SetCaption(Q(args[0]));
    panel->SetFontColor(Qt::white);
    panel->SetShowBorder(true);
    widgets_.Place(panel, parent);
    // Returned as TWinControl, the type the routine declares, so scripts can pass it as a parent.
    return widgets_.WrapAs(panel, "TWinControl");
}

ScriptValue TPluginScriptHost::CreateLabel(ScriptArgs &args)
{
    QWidget *parent = widgets_.PlacementOf(args[3].AsQObject());
    auto *label = new QLabel();
    widgets_.Adopt(label);
    label->setText(Q(args[0]));
    WhiteText(label);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->adjustSize();
    // The width comes from the text through adjustSize; the height is always 24.
    label->setGeometry(args[2].AsInteger(), args[1].AsInteger(), label->width(), 24);
    widgets_.Place(label, parent);
    // The filter is a child of the label, so it is deleted along with the label.
    label->installEventFilter(new LabelClicks(label));
    return widgets_.WrapAs(label, "TLabel");
}

ScriptValue TPluginScriptHost::CreateButton(ScriptArgs &args)
{
    QWidget *parent = widgets_.PlacementOf(args[7].AsQObject());
    // AId becomes the tag, which PluginBrowseButtonClick uses to find "Edit<AId>"; the button gets
    // its parent from Place.
    auto *button = new TSpeedButton(Q(args[0]), args[1].AsInteger(), nullptr);
    widgets_.Adopt(button);
    button->setFlat(args[2].AsBoolean());
    button->setGeometry(args[4].AsInteger(), args[3].AsInteger(), std::max(args[5].AsInteger(), 0),
                        std::max(args[6].AsInteger(), 0));
    WhiteText(button);
    QObject::connect(button, &TSpeedButton::clicked, button, [button] { PluginBrowseButtonClick(button); });
    widgets_.Place(button, parent);
    // A procedure, so the script receives no handle to the button.
    return ScriptValue();
}

void TPluginScriptHost::ChargeIniFile(const ScriptValue &fileName)
{
    const QFileInfo file(Q(fileName));
    // Only an existing regular file is charged, at 1 + size / 64 steps: a 6400-byte file costs
    // 101, and a missing one costs nothing.
    if (file.isFile()) {
        engine_.ChargeSteps(1 + file.size() / BytesPerStep);
    }
}

void TPluginScriptHost::ShowEngineError()
{
    Prompts().ShowMessage(QString::fromStdString(engine_.LastError()));
}

void TPluginScriptHost::RunScriptFile(const QString &fileName)
{
    TFileStream file(fileName.toStdString(), TFileMode::fmOpenRead);
    // Reads at most one byte beyond what the interpreter accepts.
    std::vector<uint8_t> bytes = file.ReadAll(ScriptReadLimit);
    engine_.SetScript(std::string(bytes.begin(), bytes.end()));
    if (!engine_.Compile()) {
        // Compile errors show the compiler's message, and execution errors show the engine's last
        // error.
        Prompts().ShowMessage(QString::fromStdString(engine_.CompilerMessage()));
        return;
    }
    if (!engine_.Execute()) {
        ShowEngineError();
    }
}

void TPluginScriptHost::CallScriptFunction(const QString &name)
{
    if (!engine_.CallFunction(name.toStdString())) {
        ShowEngineError();
    }
}

void TPluginScriptHost::ShowPluginConfig(const QString &fileName)
{
    // A second run while a script is running is refused with a message, and nothing is freed.
    if (engine_.IsRunning()) {
        Prompts().ShowMessage(QString::fromStdString(ScriptMessages::Text(ScriptMessages::ScriptIsBusy)));
        return;
    }
    widgets_.FreeAll();
    // Exceptions from reading or running the file end here with their message, and the settings
    // page stays hidden. Compile or execution errors do not raise, so the page is still shown
    // after them.
    try {
        RunScriptFile(fileName);
    } catch (const std::exception &error) {
        Prompts().ShowMessage(QString::fromUtf8(error.what()));
        return;
    }
    if (targets_.showSettingsPage) {
        targets_.showSettingsPage();
    }
}

#pragma once

#include "ScriptEngine.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class QComboBox;
class QPlainTextEdit;
class QScrollArea;
class QWidget;

// The list behind a TStrings handle: a plain list of its own (TStringList), or a view of a
// combo box's items or a memo's lines. A list of its own changes in place: adding at its end takes
// amortised constant time.
class ScriptStrings : public QObject {
public:
    explicit ScriptStrings(QObject *parent = nullptr) : QObject(parent) {}
    ScriptStrings(QComboBox *combo, QObject *parent) : QObject(parent), combo_(combo) {}
    ScriptStrings(QPlainTextEdit *memo, QObject *parent) : QObject(parent), memo_(memo) {}

    QStringList Items() const;
    void SetItems(const QStringList &items);
    int Count() const;
    QString At(int index) const;
    void SetAt(int index, const QString &text);
    void Insert(int index, const QString &text);
    void Delete(int index);
    // The bytes the items of a list of its own take; a view's belong to its control.
    int64_t OwnBytes() const { return ownBytes_; }
    // Steps reading the list costs: a memo's lines are its whole text split anew.
    int64_t ReadCost() const;
    // Steps a change at `index` costs: the items moved behind it, or a memo's whole text, which is
    // split and joined again.
    int64_t ChangeCost(int index) const;

private:
    void CheckIndex(int index, int count) const;
    QStringList own_;
    int64_t ownBytes_ = 0;
    QComboBox *combo_ = nullptr;
    QPlainTextEdit *memo_ = nullptr;
};

// Widgets for plugin settings scripts: the classes, enumerations and colours the import modules
// offer, and the bookkeeping that keeps scripts to their own controls. A script reaches the
// settings box (CfgPanel), what it created and what the host made for it; everything it created
// goes when the next script runs or the host is destroyed.
class TScriptWidgetHost {
public:
    static constexpr int MaxControls = 10000;

    explicit TScriptWidgetHost(TScriptEngine &engine);
    ~TScriptWidgetHost();
    TScriptWidgetHost(const TScriptWidgetHost &) = delete;
    TScriptWidgetHost &operator=(const TScriptWidgetHost &) = delete;

    // The settings box; its content widget holds the script's controls.
    void SetSettingsBox(QScrollArea *box) { box_ = box; }
    QScrollArea *SettingsBox() const { return box_; }
    // Where errors of event handlers are shown (the prompt interface by default).
    void SetErrorSink(std::function<void(const QString &)> sink) { showError_ = std::move(sink); }

    // The import modules, in the order the engine attaches them.
    void RegisterClassesImport(TScriptRegistry &registry);
    void RegisterControlsImport(TScriptRegistry &registry);
    void RegisterStdCtrlsImport(TScriptRegistry &registry);
    void RegisterFormsImport(TScriptRegistry &registry);

    // A handle for a widget under the class scripts know it by.
    ScriptValue Wrap(QObject *object);
    ScriptValue WrapAs(QObject *object, const char *className);
    // Records an object the script or a host routine made for it; past MaxControls a runtime error.
    void Adopt(QObject *object);
    bool IsReachable(const QObject *object) const;
    // The widget a control given `parent` goes into (the box's content for the box itself);
    // raises for a parent the script may not reach.
    QWidget *PlacementOf(QObject *parent) const;
    // Places a widget in a parent (or keeps it hidden without one) and shows it as it asked.
    void Place(QWidget *widget, QWidget *parent);
    // Deletes everything the last script made, the box's controls last to first included.
    void FreeAll();
    // Runs a widget's script event; errors go to the error sink.
    void Fire(QObject *sender, const ScriptValue &handler);
    // The bytes of text the script's controls and lists hold, for the engine's memory limit.
    int64_t HeldBytes();

private:
    const ScriptClass *ClassOf(const QObject *object) const;
    void FreeObject(QObject *object);
    void GrowContent();
    ScriptValue ParentOf(QWidget *widget);

    // The members of TControl and TWinControl, in the order scripts list them.
    void AddControlBounds(TScriptRegistry &registry, ScriptClass &control);
    // Font, Parent and OnClick: what a control leads to.
    void AddControlLinks(TScriptRegistry &registry, ScriptClass &control, const ScriptType &font,
                         const ScriptType &winControl);
    void AddWinControlChildren(TScriptRegistry &registry, ScriptClass &winControl, const ScriptType &control);
    // The standard controls, one class (or family) each.
    void RegisterLabelClass(TScriptRegistry &registry, const ScriptType &alignment, const ScriptType &layout);
    void RegisterEditClass(TScriptRegistry &registry);
    // TButton, TCheckBox and TRadioButton.
    void RegisterButtonClasses(TScriptRegistry &registry);
    void RegisterComboBoxClass(TScriptRegistry &registry, const ScriptType &style);
    void RegisterMemoClass(TScriptRegistry &registry);
    // OnChange: the change signals of edits, memos and combo boxes.
    void AddOnChange(ScriptClass &cls, const ScriptType &event);

    TScriptEngine &engine_;
    TScriptRegistry *registry_ = nullptr;
    QPointer<QScrollArea> box_;
    std::vector<QPointer<QObject>> created_;
    std::function<void(const QString &)> showError_;
};

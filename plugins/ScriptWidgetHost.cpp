/*
 * Presents Qt widgets to the script engine as script classes such as TControl, TEdit, TStrings and
 * TFont, and keeps track of the controls scripts make. The Register*Import methods add classes,
 * constants, properties and methods to a TScriptRegistry; each accessor receives the wrapped
 * QObject and casts it to the widget kind its class stands for. Objects a script makes are
 * recorded in created_ through Adopt, and IsReachable limits what a script may name as parent or
 * owner to those objects and the settings box box_. Helper QObject children of a widget hold its
 * events, its font handle and its string-list view, and dynamic_cast finds them again. Reading and
 * changing lists is charged to the engine as steps, scaled by MovesPerStep and BytesPerStep.
 */
#include "ScriptWidgetHost.h"

#include "BGRColor.h"
#include "Exceptions.h"
#include "Qor.Panel.h"
#include "ScriptMessages.h"
#include "UserPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextDocument>

#include <cmath>
#include <type_traits>

namespace {

QString HostText(const char *text)
{
    return QCoreApplication::translate("TScriptWidgetHost", text);
}

// Every refusal is thrown as an Exception carrying the text translated under the TScriptWidgetHost
// context.
[[noreturn]] void Refuse(const char *text)
{
    throw Exception(HostText(text).toStdString());
}

QString Q(const ScriptValue &value)
{
    return QString::fromStdString(value.AsString());
}

ScriptValue S(const QString &text)
{
    return ScriptValue::String(text.toStdString());
}

// Makes no type check; the caller must pass an object that is a QWidget.
QWidget *W(QObject *object)
{
    return static_cast<QWidget *>(object);
}

// Red goes in the low byte, green in the next and blue in the third, so pure red (255, 0, 0) packs
// to 0x0000FF, the same value clRed gets below.
uint32_t BgrOf(const QColor &color)
{
    return static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8 |
           static_cast<uint32_t>(color.blue()) << 16;
}

// Colours that mean "no colour of its own": the control goes back to its parent's.
constexpr uint32_t ColorNone = 0x1FFFFFFF;
// Both values lie above 0xFFFFFF, so no colour packed by BgrOf can equal them.
constexpr uint32_t ColorDefault = 0x20000000;

// A control's script events and the signals that fire them, made on first use.
class ScriptEvents : public QObject {
public:
    using QObject::QObject;
    // These handlers are stored per control. Fire reads them at each signal, so assigning a new
    // handler takes effect without reconnecting anything.
    ScriptValue onClick = ScriptValue::Event({});
    ScriptValue onChange = ScriptValue::Event({});
    // Set once the signal is connected, so that assigning a handler a second time does not connect
    // again and fire twice.
    bool clickConnected = false;
    bool changeConnected = false;
};

// A helper object of our own among a widget's children (these classes carry no Qt meta-object,
// so findChild cannot tell them apart).
template <typename Helper> Helper *HelperOf(QObject *widget)
{
    // Only direct children are searched, and the first one of the type is returned. EventsOf and
    // FontOf make a helper only when none is found, which keeps one of each per widget.
    for (QObject *child : widget->children()) {
        if (auto *helper = dynamic_cast<Helper *>(child)) {
            return helper;
        }
    }
    return nullptr;
}

ScriptEvents *EventsOf(QObject *widget)
{
    auto *events = HelperOf<ScriptEvents>(widget);
    // The new helper has the widget as its QObject parent, so it is deleted together with the
    // widget.
    return events ? events : new ScriptEvents(widget);
}

// What a control's TFont stands for: the control it is a child of. Found by its class, since a script may
// give its own controls any name.
class ScriptFont : public QObject {
public:
    using QObject::QObject;
};

ScriptFont *FontOf(QObject *widget)
{
    auto *font = HelperOf<ScriptFont>(widget);
    // There is one font handle per control, so every read of Font wraps the same QObject.
    return font ? font : new ScriptFont(widget);
}

// The control whose font a TFont handle changes; once the control is gone, a script error.
QWidget *FontOwner(QObject *self)
{
    auto *font = dynamic_cast<ScriptFont *>(self);
    // A handle whose object is not a ScriptFont, or whose parent is not a widget, counts as freed.
    QWidget *owner = font ? qobject_cast<QWidget *>(font->parent()) : nullptr;
    if (!owner) {
        throw Exception(ScriptMessages::Text(ScriptMessages::ObjectWasFreed));
    }
    return owner;
}

// Labels and plain widgets have no click signal: a release of the left button inside is a click.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject *parent, std::function<void()> click) : QObject(parent), click_(std::move(click)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only a release of the left button inside the widget's rectangle counts, so a press that
        // is dragged out before release is no click.
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && W(watched)->rect().contains(mouse->position().toPoint())) {
                click_();
            }
        }
        // Returns false, so the widget still receives the event after the click has fired.
        return false;
    }

private:
    std::function<void()> click_;
};

template <typename Getter> ScriptValue Integer(Getter get)
{
    // The value is narrowed to int32_t, the width of a script Integer.
    return ScriptValue::Integer(static_cast<int32_t>(get()));
}

} // namespace

// ---- ScriptStrings

namespace {

int64_t TextBytes(const QString &text)
{
    // Counts two bytes per UTF-16 unit, so "abc" counts 6.
    return static_cast<int64_t>(text.size()) * static_cast<int64_t>(sizeof(QChar));
}

int64_t TextBytes(const QStringList &items)
{
    int64_t bytes = 0;
    for (const QString &item : items) {
        bytes += TextBytes(item);
    }
    return bytes;
}

// Moving one item of a list costs about as little as a step's worth of a string's bytes.
constexpr int64_t MovesPerStep = 16;
// With these values, shifting 160 items costs 10 steps, and reading a 6400-byte text costs 100
// steps.
constexpr int64_t BytesPerStep = 64;

} // namespace

int ScriptStrings::Count() const
{
    // A list has one of three backings: a combo box's items, a memo's lines, or its own
    // QStringList. combo_ is tested first.
    if (combo_) {
        return combo_->count();
    }
    // A memo has to be split into lines to count them, which touches its whole text; callers
    // charge ReadCost for this.
    return static_cast<int>(memo_ ? Items().size() : own_.size());
}

int64_t ScriptStrings::ReadCost() const
{
    // Only a memo costs anything to read, because its lines are rebuilt from the whole text each
    // time. Combo and own lists answer from stored items.
    return memo_ ? TextBytes(memo_->toPlainText()) / BytesPerStep : 0;
}

int64_t ScriptStrings::ChangeCost(int index) const
{
    if (memo_) {
        return ReadCost();
    }
    // The items from index to the end shift on an insert or delete. Inserting at 0 into 48 items
    // costs 3 steps, and appending costs none. A memo rewrites its whole text on every change, so
    // it pays ReadCost instead.
    return std::max<int64_t>(Count() - index, 0) / MovesPerStep;
}

QStringList ScriptStrings::Items() const
{
    if (combo_) {
        QStringList items;
        for (int i = 0; i < combo_->count(); ++i) {
            items.append(combo_->itemText(i));
        }
        return items;
    }
    if (memo_) {
        QString text = memo_->toPlainText();
        // An empty memo has no lines rather than one empty line, while the text "a\n" gives two
        // lines, "a" and "".
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    return own_;
}

void ScriptStrings::SetItems(const QStringList &items)
{
    if (combo_) {
        combo_->clear();
        combo_->addItems(items);
    } else if (memo_) {
        // Lines are joined without a final newline, the reverse of the split in Items.
        memo_->setPlainText(items.join(QLatin1Char('\n')));
    } else {
        own_ = items;
        // ownBytes_ follows every change to own_ in SetItems, SetAt, Insert and Delete, so
        // HeldBytes can read the size without walking the list.
        ownBytes_ = TextBytes(own_);
    }
}

void ScriptStrings::CheckIndex(int index, int count) const
{
    // Errors are raised as the script's index error. Insert passes count + 1, so an index equal to
    // the count, which appends, is allowed.
    if (index < 0 || index >= count) {
        ThrowScriptIndexError(index);
    }
}

QString ScriptStrings::At(int index) const
{
    CheckIndex(index, Count());
    if (combo_) {
        return combo_->itemText(index);
    }
    // A memo line is found by splitting the whole text.
    return memo_ ? Items()[index] : own_[index];
}

void ScriptStrings::SetAt(int index, const QString &text)
{
    CheckIndex(index, Count());
    if (combo_) {
        combo_->setItemText(index, text);
    } else if (memo_) {
        // A memo is changed by splitting it, editing the list and writing the whole text back, so
        // every change rewrites the memo and emits its textChanged.
        QStringList items = Items();
        items[index] = text;
        SetItems(items);
    } else {
        // The byte tally is adjusted by the size difference before the old text is replaced.
        ownBytes_ += TextBytes(text) - TextBytes(own_[index]);
        own_[index] = text;
    }
}

void ScriptStrings::Insert(int index, const QString &text)
{
    CheckIndex(index, Count() + 1);
    if (combo_) {
        combo_->insertItem(index, text);
    } else if (memo_) {
        QStringList items = Items();
        items.insert(index, text);
        SetItems(items);
    } else {
        own_.insert(index, text);
        ownBytes_ += TextBytes(text);
    }
}

void ScriptStrings::Delete(int index)
{
    CheckIndex(index, Count());
    if (combo_) {
        combo_->removeItem(index);
    } else if (memo_) {
        QStringList items = Items();
        items.removeAt(index);
        SetItems(items);
    } else {
        ownBytes_ -= TextBytes(own_[index]);
        own_.removeAt(index);
    }
}

// ---- the host

TScriptWidgetHost::TScriptWidgetHost(TScriptEngine &engine)
    : engine_(engine), showError_([](const QString &message) { Prompts().ShowMessage(message); })
{
}

TScriptWidgetHost::~TScriptWidgetHost()
{
    // Controls the script made must not outlive the host that tracks them, so they are deleted
    // here.
    FreeAll();
}

const ScriptClass *TScriptWidgetHost::ClassOf(const QObject *object) const
{
    // Any object that none of the tests below match keeps the class TWinControl.
    const char *name = "TWinControl";
    if (qobject_cast<const QScrollArea *>(object)) {
        name = "TScrollBox";
    } else if (qobject_cast<const QLineEdit *>(object)) {
        name = "TEdit";
    } else if (qobject_cast<const QLabel *>(object)) {
        name = "TLabel";
    } else if (qobject_cast<const QCheckBox *>(object)) {
        name = "TCheckBox";
    } else if (qobject_cast<const QRadioButton *>(object)) {
        name = "TRadioButton";
    } else if (qobject_cast<const QComboBox *>(object)) {
        name = "TComboBox";
    } else if (qobject_cast<const QPlainTextEdit *>(object)) {
        name = "TMemo";
    } else if (qobject_cast<const QGroupBox *>(object)) {
        name = "TGroupBox";
    } else if (object->inherits("TSpeedButton")) {
        name = "TControl";
    } else if (qobject_cast<const QPushButton *>(object)) {
        name = "TButton";
    } else if (auto *strings = dynamic_cast<const ScriptStrings *>(object)) {
        // A ScriptStrings with a parent is a view of a combo box's items or a memo's lines
        // (TStrings). One without a parent is a script's own TStringList.
        name = strings->parent() ? "TStrings" : "TStringList";
    } else if (!object->isWidgetType()) {
        name = "TFont";
    }
    // Without a registry no class is found, and the engine is given nullptr.
    return registry_ ? registry_->FindClass(name) : nullptr;
}

ScriptValue TScriptWidgetHost::Wrap(QObject *object)
{
    // A null object wraps to the script's nil.
    return object ? engine_.Wrap(object, ClassOf(object)) : ScriptValue::Nil();
}

ScriptValue TScriptWidgetHost::WrapAs(QObject *object, const char *className)
{
    return engine_.Wrap(object, registry_ ? registry_->FindClass(className) : nullptr);
}

void TScriptWidgetHost::Adopt(QObject *object)
{
    // Entries whose objects were deleted are pruned first, so freed controls do not count toward
    // MaxControls.
    std::erase_if(created_, [](const QPointer<QObject> &entry) { return entry.isNull(); });
    if (created_.size() >= MaxControls) {
        // Over the limit, the object is deleted before the refusal, so nothing holds an object the
        // script never received.
        delete object;
        Refuse("Too many controls");
    }
    // created_ holds QPointers, which become null when the object is deleted; the pruning above
    // relies on this.
    created_.emplace_back(object);
}

bool TScriptWidgetHost::IsReachable(const QObject *object) const
{
    if (!object) {
        return false;
    }
    // A script can name only the settings box and the objects adopted through Adopt; any other
    // object is treated as unknown.
    if (object == box_.data()) {
        return true;
    }
    for (const QPointer<QObject> &entry : created_) {
        if (entry.data() == object) {
            return true;
        }
    }
    return false;
}

QWidget *TScriptWidgetHost::PlacementOf(QObject *parent) const
{
    // A nil parent leaves the control unplaced and hidden.
    if (!parent) {
        return nullptr;
    }
    if (parent == box_.data()) {
        // A control given the box as parent goes onto its scroll content widget, not onto the
        // QScrollArea itself.
        return box_->widget();
    }
    // Objects that are not widgets, such as a TStringList, are refused as parents.
    if (!IsReachable(parent) || !parent->isWidgetType()) {
        Refuse("Invalid parent");
    }
    return W(parent);
}

void TScriptWidgetHost::Place(QWidget *widget, QWidget *parent)
{
    // A parentless widget shown by Qt becomes a window of its own; it waits hidden for a parent.
    bool wanted = !widget->property("scriptHidden").toBool();
    widget->setParent(parent);
    // The control is shown only when it has a parent and the script has not set Visible to false.
    // That choice is kept in scriptHidden, so it survives a time without a parent.
    widget->setVisible(parent && wanted);
    // A control placed anywhere may need more room inside the box.
    GrowContent();
}

void TScriptWidgetHost::GrowContent()
{
    if (!box_ || !box_->widget()) {
        return;
    }
    QWidget *content = box_->widget();
    // The content must cover every child and at least the visible viewport. A child whose
    // rectangle ends at x = 499 needs a width of 500, because right() is one less than the edge.
    QRect needed = content->childrenRect().united(QRect(QPoint(0, 0), box_->viewport()->size()));
    // The content only grows, so moving controls back never shrinks it.
    content->resize(std::max(content->width(), needed.right() + 1), std::max(content->height(), needed.bottom() + 1));
}

ScriptValue TScriptWidgetHost::ParentOf(QWidget *widget)
{
    QWidget *parent = widget->parentWidget();
    // A control on the content widget reports the box itself as its parent, matching how the
    // script placed it.
    if (box_ && parent == box_->widget()) {
        return Wrap(box_);
    }
    // A parent the script cannot reach reads as nil.
    return IsReachable(parent) ? Wrap(parent) : ScriptValue::Nil();
}

void TScriptWidgetHost::FreeObject(QObject *object)
{
    if (object == box_.data()) {
        Refuse("CfgPanel cannot be freed");
    }
    // Objects that are neither the box nor adopted are refused, so Free cannot reach the
    // application's own widgets.
    if (!IsReachable(object)) {
        Refuse("Invalid operation");
    }
    // The object may be sending the signal that runs this script: it goes once control is back in
    // the event loop, and scripts see it as freed at once, and its font with it.
    Wrap(object).AsObject()->MarkFreed();
    // The TFont handle is a child of the object and goes with it, so its wrapper is marked freed
    // as well.
    if (auto *font = HelperOf<ScriptFont>(object)) {
        Wrap(font).AsObject()->MarkFreed();
    }
    if (object->isWidgetType()) {
        // The control is hidden and unparented at once, so it leaves the box and ControlCount
        // before the deferred delete runs.
        W(object)->hide();
        W(object)->setParent(nullptr);
    }
    object->deleteLater();
}

void TScriptWidgetHost::FreeAll()
{
    if (box_ && box_->widget()) {
        // Direct children of the content are deleted last first. Deleting a widget deletes its own
        // children, and their QPointers in created_ then read null.
        QList<QWidget *> controls = box_->widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (auto control = controls.rbegin(); control != controls.rend(); ++control) {
            delete *control;
        }
    }
    for (auto entry = created_.rbegin(); entry != created_.rend(); ++entry) {
        // Deleting a null pointer does nothing, so entries whose objects are already gone are
        // skipped.
        delete entry->data();
    }
    created_.clear();
}

int64_t TScriptWidgetHost::HeldBytes()
{
    // Walking the list itself is charged at one step per MovesPerStep entries, so 160 objects cost
    // 10 steps.
    engine_.ChargeSteps(static_cast<int64_t>(created_.size()) / MovesPerStep);
    int64_t bytes = 0;
    for (const QPointer<QObject> &entry : created_) {
        QObject *object = entry.data();
        if (!object) {
            continue;
        }
        // Each object counts its name. Widgets also count their hint, their font family and the
        // main text of their kind, and a memo uses its document's character count instead of
        // copying its text.
        bytes += TextBytes(object->objectName());
        // The ScriptStrings objects in created_ are the script's TStringLists, counted by their
        // running tally without walking the items.
        if (auto *strings = dynamic_cast<const ScriptStrings *>(object)) {
            bytes += strings->OwnBytes();
            continue;
        }
        if (!object->isWidgetType()) {
            continue;
        }
        auto *widget = W(object);
        bytes += TextBytes(widget->toolTip()) + TextBytes(widget->font().family());
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            bytes += TextBytes(label->text());
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            bytes += TextBytes(button->text());
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            bytes += TextBytes(edit->text());
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget)) {
            bytes += int64_t{memo->document()->characterCount()} * static_cast<int64_t>(sizeof(QChar));
        } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
            bytes += TextBytes(group->title());
        } else if (auto *panel = qobject_cast<TQorPanel *>(widget)) {
            bytes += TextBytes(panel->Caption());
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            // A combo box's items are walked one by one, so the walk is charged before it starts.
            engine_.ChargeSteps(combo->count() / MovesPerStep);
            for (int i = 0; i < combo->count(); ++i) {
                bytes += TextBytes(combo->itemText(i));
            }
        }
    }
    return bytes;
}

void TScriptWidgetHost::Fire(QObject *sender, const ScriptValue &handler)
{
    // Signals are ignored while no handler is assigned or while the script is not compiled.
    if (!handler.IsAssignedEvent() || !engine_.IsCompiled()) {
        return;
    }
    // A failing handler shows the engine's last error through showError_ instead of passing it
    // back into Qt's signal.
    if (!engine_.FireEvent(handler, Wrap(sender))) {
        showError_(QString::fromStdString(engine_.LastError()));
    }
}

// ---- import modules

void TScriptWidgetHost::RegisterClassesImport(TScriptRegistry &registry)
{
    // registry_ is kept so that ClassOf and WrapAs can look classes up later; until this has run
    // they find no class.
    registry_ = &registry;
    const ScriptType integer = registry.Type("Integer");
    const ScriptType text = registry.Type("String");
    // Free on any object goes through FreeObject, which refuses the box and unknown objects.
    registry.AddClass("TObject").AddMethod("procedure Free;", [this](QObject *self, ScriptArgs &) {
        FreeObject(self);
        return ScriptValue();
    });
    registry.AddClass("TPersistent");
    ScriptClass &component = registry.AddClass("TComponent", "TPersistent");
    component.AddProperty(
        "Name", text, [](QObject *self) { return S(self->objectName()); },
        [](QObject *self, const ScriptValue &value) { self->setObjectName(Q(value)); });
    // Tag is a dynamic property; an object that never had it set reads 0.
    component.AddProperty(
        "Tag", integer, [](QObject *self) { return Integer([self] { return self->property("Tag").toInt(); }); },
        [](QObject *self, const ScriptValue &value) { self->setProperty("Tag", value.AsInteger()); });
    // Owner is the QObject parent, given only when reachable. A control placed on the box
    // therefore reads nil, because the box's content widget is not reachable.
    component.AddProperty("Owner", component.Type(), [this](QObject *self) {
        QObject *owner = self->parent();
        return IsReachable(owner) ? Wrap(owner) : ScriptValue::Nil();
    });

    ScriptClass &strings = registry.AddClass("TStrings", "TPersistent");
    // Assumes self is a ScriptStrings, the object behind every TStrings handle made here.
    auto list = [](QObject *self) { return static_cast<ScriptStrings *>(self); };
    strings.AddProperty("Count", integer, [this, list](QObject *self) {
        engine_.ChargeSteps(list(self)->ReadCost());
        return ScriptValue::Integer(list(self)->Count());
    });
    strings.AddIndexedProperty(
        "Strings", text,
        [this, list](QObject *self, int32_t index) {
            engine_.ChargeSteps(list(self)->ReadCost());
            return S(list(self)->At(index));
        },
        [this, list](QObject *self, int32_t index, const ScriptValue &value) {
            // Writing an item pays the read cost plus the size of the new text, so a 640-byte
            // string adds 10 steps.
            engine_.ChargeSteps(list(self)->ReadCost() + static_cast<int64_t>(value.AsString().size()) / BytesPerStep);
            list(self)->SetAt(index, Q(value));
        },
        true);
    strings.AddProperty(
        "Text", text,
        [this, list](QObject *self) {
            QStringList items = list(self)->Items();
            // One extra character is counted per item for the newline each line gets in the joined
            // text.
            const int64_t bytes = TextBytes(items) + static_cast<int64_t>(items.size() * sizeof(QChar));
            // The length is checked with the engine before the joined string is built.
            engine_.CheckStringLength(bytes / static_cast<int64_t>(sizeof(QChar)));
            engine_.ChargeSteps(bytes / BytesPerStep);
            // Every line ends with a newline, so items a and b read as "a\nb\n", and no items read
            // as an empty string.
            return S(items.isEmpty() ? QString() : items.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        },
        [this, list](QObject *self, const ScriptValue &value) {
            QString all = Q(value);
            // One trailing newline is dropped so that the read form round-trips: "a\nb\n" sets two
            // items, not three.
            if (all.endsWith(QLatin1Char('\n'))) {
                all.chop(1);
            }
            QStringList items = all.isEmpty() ? QStringList() : all.split(QLatin1Char('\n'));
            engine_.ChargeSteps(items.size() + TextBytes(all) / BytesPerStep);
            list(self)->SetItems(items);
        });
    // Each change pays for the bytes it takes in and the items it moves.
    auto charge = [this, list](QObject *self, int index, size_t pieceBytes) {
        // Adding a 64-byte string at the end of an own list costs 1 + 0 + 1 = 2 steps.
        engine_.ChargeSteps(1 + list(self)->ChangeCost(index) + static_cast<int64_t>(pieceBytes) / BytesPerStep);
    };
    strings.AddMethod("function Add(const S: string): Integer;", [list, charge](QObject *self, ScriptArgs &args) {
        // Add inserts at Count, which CheckIndex accepts as an append.
        int index = list(self)->Count();
        charge(self, index, args[0].AsString().size());
        list(self)->Insert(index, Q(args[0]));
        return ScriptValue::Integer(index);
    });
    strings.AddMethod("procedure Insert(Index: Integer; const S: string);",
                      [list, charge](QObject *self, ScriptArgs &args) {
                          // The charge is made before Insert checks the index.
                          charge(self, args[0].AsInteger(), args[1].AsString().size());
                          list(self)->Insert(args[0].AsInteger(), Q(args[1]));
                          return ScriptValue();
                      });
    strings.AddMethod("procedure Delete(Index: Integer);", [list, charge](QObject *self, ScriptArgs &args) {
        charge(self, args[0].AsInteger(), 0);
        list(self)->Delete(args[0].AsInteger());
        return ScriptValue();
    });
    strings.AddMethod("procedure Clear;", [list](QObject *self, ScriptArgs &) {
        // Clear is not charged.
        list(self)->SetItems({});
        return ScriptValue();
    });
    strings.AddMethod("function IndexOf(const S: string): Integer;", [this, list](QObject *self, ScriptArgs &args) {
        QStringList items = list(self)->Items();
        // The charge covers every item and byte that may be compared, whether or not a match comes
        // early.
        engine_.ChargeSteps(1 + items.size() / MovesPerStep + TextBytes(items) / BytesPerStep);
        return ScriptValue::Integer(static_cast<int32_t>(items.indexOf(Q(args[0]))));
    });
    registry.AddClass("TStringList", "TStrings")
        .SetConstructor(
            [this](QObject *) {
                // A TStringList has no parent, so only created_ keeps track of it, and Free or
                // FreeAll deletes it.
                auto *made = new ScriptStrings();
                Adopt(made);
                return made;
            },
            false);
}

namespace {

void RegisterColorConstants(TScriptRegistry &registry)
{
    const ScriptType integer = registry.Type("Integer");
    const char *const colors[][2] = {
        {"clBlack", "000000"},  {"clMaroon", "000080"},  {"clGreen", "008000"}, {"clOlive", "008080"},
        {"clNavy", "800000"},   {"clPurple", "800080"},  {"clTeal", "808000"},  {"clGray", "808080"},
        {"clSilver", "C0C0C0"}, {"clRed", "0000FF"},     {"clLime", "00FF00"},  {"clYellow", "00FFFF"},
        {"clBlue", "FF0000"},   {"clFuchsia", "FF00FF"}, {"clAqua", "FFFF00"},  {"clWhite", "FFFFFF"},
    };
    // Each hex string is read in base 16 into the packed value, with red in the low byte as BgrOf
    // packs it.
    for (const auto &[name, bgr] : colors) {
        registry.AddConstant(name, integer,
                             ScriptValue::Integer(static_cast<int32_t>(QString(bgr).toUInt(nullptr, 16))));
    }
    // System colours are read from the application palette once, at registration, so later palette
    // changes do not reach these constants.
    QPalette palette = QApplication::palette();
    registry.AddConstant("clNone", integer, ScriptValue::Integer(static_cast<int32_t>(ColorNone)));
    registry.AddConstant("clDefault", integer, ScriptValue::Integer(static_cast<int32_t>(ColorDefault)));
    registry.AddConstant("clBtnFace", integer,
                         ScriptValue::Integer(static_cast<int32_t>(BgrOf(palette.button().color()))));
    registry.AddConstant("clWindow", integer,
                         ScriptValue::Integer(static_cast<int32_t>(BgrOf(palette.base().color()))));
    registry.AddConstant("clWindowText", integer,
                         ScriptValue::Integer(static_cast<int32_t>(BgrOf(palette.windowText().color()))));
}

ScriptType RegisterFontClass(TScriptRegistry &registry)
{
    const ScriptType integer = registry.Type("Integer");
    const ScriptType text = registry.Type("String");
    ScriptClass &font = registry.AddClass("TFont", "TPersistent");
    font.AddProperty(
        "Name", text, [](QObject *self) { return S(FontOwner(self)->font().family()); },
        [](QObject *self, const ScriptValue &value) {
            // FontOwner is called again at each use, so a freed control raises the script error
            // before anything is touched.
            QFont changed = FontOwner(self)->font();
            changed.setFamily(Q(value));
            FontOwner(self)->setFont(changed);
        });
    font.AddProperty(
        "Size", integer, [](QObject *self) { return ScriptValue::Integer(FontOwner(self)->font().pointSize()); },
        [](QObject *self, const ScriptValue &value) {
            QFont changed = FontOwner(self)->font();
            // Sizes outside 1 to 1000 points are ignored without an error.
            if (value.AsInteger() > 0 && value.AsInteger() <= 1000) {
                changed.setPointSize(value.AsInteger());
                FontOwner(self)->setFont(changed);
            }
        });
    font.AddProperty(
        "Color", integer,
        [](QObject *self) {
            return ScriptValue::Integer(
                static_cast<int32_t>(BgrOf(FontOwner(self)->palette().color(QPalette::WindowText))));
        },
        [](QObject *self, const ScriptValue &value) {
            QWidget *widget = FontOwner(self);
            QColor color = ColorFromBGR(static_cast<uint32_t>(value.AsInteger()));
            // QorControl widgets set their font colour themselves. Other widgets get the colour in
            // three palette roles, so label text, edit text and button captions all follow it.
            if (auto *control = qobject_cast<QorControl *>(widget)) {
                control->SetFontColor(color);
                return;
            }
            QPalette changed = widget->palette();
            for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
                changed.setColor(role, color);
            }
            widget->setPalette(changed);
        });
    return font.Type();
}

// How a control shows: visible, enabled, its hint, its alignment and its background colour.
void AddControlLook(TScriptRegistry &registry, ScriptClass &control, const ScriptType &align)
{
    const ScriptType integer = registry.Type("Integer");
    const ScriptType boolean = registry.Type("Boolean");
    const ScriptType text = registry.Type("String");
    control.AddProperty(
        "Visible", boolean,
        [](QObject *self) { return ScriptValue::Boolean(!self->property("scriptHidden").toBool()); },
        [](QObject *self, const ScriptValue &value) {
            self->setProperty("scriptHidden", !value.AsBoolean());
            // The wish is stored even while the control has no parent; the widget shows only once
            // it has one, as Place also checks.
            W(self)->setVisible(value.AsBoolean() && W(self)->parentWidget());
        });
    control.AddProperty(
        "Enabled", boolean, [](QObject *self) { return ScriptValue::Boolean(W(self)->isEnabled()); },
        [](QObject *self, const ScriptValue &value) { W(self)->setEnabled(value.AsBoolean()); });
    control.AddProperty(
        "Hint", text, [](QObject *self) { return S(W(self)->toolTip()); },
        [](QObject *self, const ScriptValue &value) { W(self)->setToolTip(ShownText(Q(value))); });
    // ShowHint and Align are only stored as dynamic properties and read back.
    control.AddProperty(
        "ShowHint", boolean, [](QObject *self) { return ScriptValue::Boolean(self->property("ShowHint").toBool()); },
        [](QObject *self, const ScriptValue &value) { self->setProperty("ShowHint", value.AsBoolean()); });
    control.AddProperty(
        "Align", align, [](QObject *self) { return ScriptValue::Integer(self->property("Align").toInt()); },
        [](QObject *self, const ScriptValue &value) { self->setProperty("Align", value.AsInteger()); });
    control.AddProperty(
        "Color", integer,
        [](QObject *self) {
            return ScriptValue::Integer(static_cast<int32_t>(BgrOf(W(self)->palette().color(QPalette::Window))));
        },
        [](QObject *self, const ScriptValue &value) {
            auto bgr = static_cast<uint32_t>(value.AsInteger());
            QWidget *widget = W(self);
            // clNone and clDefault drop the control's own palette and fill, so it shows its
            // parent's background again.
            if (bgr == ColorNone || bgr == ColorDefault) {
                widget->setAutoFillBackground(false);
                widget->setPalette(QPalette());
                return;
            }
            // QorControl widgets take their colour through their own setter instead of the
            // palette.
            if (auto *own = qobject_cast<QorControl *>(widget)) {
                own->SetColor(ColorFromBGR(bgr));
                return;
            }
            QPalette changed = widget->palette();
            changed.setColor(QPalette::Window, ColorFromBGR(bgr));
            widget->setPalette(changed);
            // Without autoFillBackground, a plain widget does not paint its Window role behind its
            // contents.
            widget->setAutoFillBackground(true);
        });
}

} // namespace

void TScriptWidgetHost::RegisterControlsImport(TScriptRegistry &registry)
{
    RegisterColorConstants(registry);
    const ScriptType align =
        registry.AddEnum("TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"});

    const ScriptType font = RegisterFontClass(registry);
    // Both first: each one's members name the other.
    ScriptClass &control = registry.AddClass("TControl", "TComponent");
    ScriptClass &winControl = registry.AddClass("TWinControl", "TControl");
    // Bounds, look and links go on TControl, and the child listing only on TWinControl.
    AddControlBounds(registry, control);
    AddControlLook(registry, control, align);
    AddControlLinks(registry, control, font, winControl.Type());
    AddWinControlChildren(registry, winControl, control.Type());
}

void TScriptWidgetHost::AddControlBounds(TScriptRegistry &registry, ScriptClass &control)
{
    const ScriptType integer = registry.Type("Integer");
    // Adds one Integer property from a getter and a setter that act on the widget's QRect.
    auto geometry = [&](const char *name, auto get, auto set) {
        control.AddProperty(
            name, integer, [get](QObject *self) { return ScriptValue::Integer(get(W(self)->geometry())); },
            [this, set](QObject *self, const ScriptValue &value) {
                // Values are clamped to ±100000 before use, so Left = 250000 puts the control at
                // 100000.
                QRect rect = W(self)->geometry();
                set(rect, std::clamp(value.AsInteger(), -100000, 100000));
                W(self)->setGeometry(rect);
                GrowContent();
            });
    };
    geometry(
        "Left", [](QRect r) { return r.x(); }, [](QRect &r, int v) { r.moveLeft(v); });
    geometry(
        "Top", [](QRect r) { return r.y(); }, [](QRect &r, int v) { r.moveTop(v); });
    // A Width or Height below zero becomes 0.
    geometry(
        "Width", [](QRect r) { return r.width(); }, [](QRect &r, int v) { r.setWidth(std::max(v, 0)); });
    geometry(
        "Height", [](QRect r) { return r.height(); }, [](QRect &r, int v) { r.setHeight(std::max(v, 0)); });
    control.AddMethod("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer);",
                      [this](QObject *self, ScriptArgs &args) {
                          auto at = [&](size_t i) { return std::clamp(args[i].AsInteger(), -100000, 100000); };
                          // SetBounds clamps and floors the same way as the single properties,
                          // then grows the box's content once.
                          W(self)->setGeometry(at(0), at(1), std::max(at(2), 0), std::max(at(3), 0));
                          GrowContent();
                          return ScriptValue();
                      });
}

void TScriptWidgetHost::AddControlLinks(TScriptRegistry &registry, ScriptClass &control, const ScriptType &font,
                                        const ScriptType &winControl)
{
    const ScriptType event = registry.Type("TNotifyEvent");
    // Every read wraps the one ScriptFont child of the control, made on first use.
    control.AddProperty("Font", font, [this](QObject *self) { return WrapAs(FontOf(self), "TFont"); });
    control.AddProperty(
        "Parent", winControl, [this](QObject *self) { return ParentOf(W(self)); },
        [this](QObject *self, const ScriptValue &value) {
            if (self == box_.data()) {
                Refuse("CfgPanel cannot be given another parent");
            }
            // PlacementOf refuses unknown or non-widget parents and maps the box to its content
            // widget.
            QWidget *parent = PlacementOf(value.AsQObject());
            // Qt would paint such a loop of parents until the stack runs out.
            for (QWidget *above = parent; above; above = above->parentWidget()) {
                // Placing A into B while B already sits inside A finds A among B's ancestors and
                // is refused.
                if (above == self) {
                    Refuse("A control cannot be placed inside itself");
                }
            }
            // Place keeps any hidden state the script set.
            Place(W(self), parent);
        });
    control.AddProperty(
        "OnClick", event, [](QObject *self) { return EventsOf(self)->onClick; },
        [this](QObject *self, const ScriptValue &value) {
            ScriptEvents *events = EventsOf(self);
            events->onClick = value;
            // The signal is connected only once; later assignments only change the stored handler.
            if (events->clickConnected) {
                return;
            }
            events->clickConnected = true;
            // fire reads events->onClick when it runs, so the handler in force at that moment is
            // used.
            auto fire = [this, self, events] { Fire(self, events->onClick); };
            if (auto *button = qobject_cast<QAbstractButton *>(self)) {
                // The connection uses events as its context, so it ends when the helper is
                // destroyed with the widget.
                QObject::connect(button, &QAbstractButton::clicked, events, fire);
            } else if (auto *own = qobject_cast<QorControl *>(self)) {
                QObject::connect(own, &QorControl::OnClick, events, fire);
            } else {
                // The filter is a child of events, so it is deleted together with them.
                self->installEventFilter(new ClickFilter(events, fire));
            }
        });
}

void TScriptWidgetHost::AddWinControlChildren(TScriptRegistry &registry, ScriptClass &winControl,
                                              const ScriptType &control)
{
    const ScriptType integer = registry.Type("Integer");
    auto reachableChildren = [this](QObject *self) {
        // For the box, the children listed are those of its content widget.
        QWidget *inside = self == box_.data() ? box_->widget() : W(self);
        QList<QWidget *> children;
        if (inside) {
            for (QWidget *child : inside->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                // Only reachable children are listed, so Controls and ControlCount index the same
                // filtered list.
                if (IsReachable(child)) {
                    children.append(child);
                }
            }
        }
        return children;
    };
    winControl.AddProperty("ControlCount", integer, [reachableChildren](QObject *self) {
        return ScriptValue::Integer(static_cast<int32_t>(reachableChildren(self).size()));
    });
    winControl.AddIndexedProperty("Controls", control, [this, reachableChildren](QObject *self, int32_t index) {
        QList<QWidget *> children = reachableChildren(self);
        if (index < 0 || index >= children.size()) {
            // Both negative indexes and indexes at or past the count raise the script's index
            // error.
            ThrowScriptIndexError(index);
        }
        return Wrap(children[index]);
    });
    winControl.AddMethod("procedure SetFocus;", [](QObject *self, ScriptArgs &) {
        W(self)->setFocus();
        return ScriptValue();
    });
}

namespace {

// Constructor of a control class: made with its owner as parent when that is a place for it.
// Captions drawn straight on the settings box's dark ground take the light colour the FLP_ routines give
// theirs (the box's style sheet keeps them from inheriting a parent's); edits, lists and buttons with a
// ground of their own keep the platform's colours, and so do the marks of check boxes and radio buttons.
// A script's Font.Color still sets its own.
template <typename Widget>
constexpr bool CaptionOnGround = std::is_same_v<Widget, QLabel> || std::is_same_v<Widget, QCheckBox> ||
                                 std::is_same_v<Widget, QRadioButton> || std::is_same_v<Widget, QGroupBox>;

template <typename Widget> ScriptConstructor ControlMaker(TScriptWidgetHost &host)
{
    // The constructor keeps a reference to host, so it is valid only while that host lives.
    return [&host](QObject *owner) -> QObject * {
        // The parent is checked before the widget is made, so a refused parent leaves nothing to
        // delete.
        QWidget *parent = host.PlacementOf(owner);
        auto *made = new Widget();
        if constexpr (CaptionOnGround<Widget>) {
            QPalette light = made->palette();
            light.setColor(QPalette::WindowText, Qt::white);
            made->setPalette(light);
        }
        // The widget is adopted before it is placed: at the control limit it is deleted and
        // refused before it is placed anywhere.
        host.Adopt(made);
        host.Place(made, parent);
        return made;
    };
}

void AddCaption(ScriptClass &cls, const ScriptType &text)
{
    cls.AddProperty(
        "Caption", text,
        [](QObject *self) {
            // Labels and group boxes have texts of their own; every other class given Caption is
            // taken as a button.
            if (auto *label = qobject_cast<QLabel *>(self)) {
                return S(label->text());
            }
            if (auto *box = qobject_cast<QGroupBox *>(self)) {
                return S(box->title());
            }
            return S(static_cast<QAbstractButton *>(self)->text());
        },
        [](QObject *self, const ScriptValue &value) {
            if (auto *label = qobject_cast<QLabel *>(self)) {
                label->setText(Q(value));
            } else if (auto *box = qobject_cast<QGroupBox *>(self)) {
                box->setTitle(Q(value));
            } else {
                static_cast<QAbstractButton *>(self)->setText(Q(value));
            }
        });
}

} // namespace

void TScriptWidgetHost::RegisterStdCtrlsImport(TScriptRegistry &registry)
{
    const ScriptType alignment = registry.AddEnum("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
    const ScriptType layout = registry.AddEnum("TTextLayout", {"tlTop", "tlCenter", "tlBottom"});
    const ScriptType style = registry.AddEnum("TComboBoxStyle", {"csDropDown", "csDropDownList"});
    RegisterLabelClass(registry, alignment, layout);
    RegisterEditClass(registry);
    RegisterButtonClasses(registry);
    RegisterComboBoxClass(registry, style);
    RegisterMemoClass(registry);
    ScriptClass &group = registry.AddClass("TGroupBox", "TWinControl");
    group.SetConstructor(ControlMaker<QGroupBox>(*this), true);
    AddCaption(group, registry.Type("String"));
}

void TScriptWidgetHost::AddOnChange(ScriptClass &cls, const ScriptType &event)
{
    cls.AddProperty(
        "OnChange", event, [](QObject *self) { return EventsOf(self)->onChange; },
        [this](QObject *self, const ScriptValue &value) {
            ScriptEvents *events = EventsOf(self);
            events->onChange = value;
            if (events->changeConnected) {
                return;
            }
            events->changeConnected = true;
            auto fire = [this, self, events] { Fire(self, events->onChange); };
            if (auto *edit = qobject_cast<QLineEdit *>(self)) {
                QObject::connect(edit, &QLineEdit::textChanged, events, fire);
            } else if (auto *memo = qobject_cast<QPlainTextEdit *>(self)) {
                QObject::connect(memo, &QPlainTextEdit::textChanged, events, fire);
            } else if (auto *combo = qobject_cast<QComboBox *>(self)) {
                // A combo box connects both signals, so both a new selection and edited text raise
                // OnChange.
                QObject::connect(combo, &QComboBox::currentIndexChanged, events, fire);
                QObject::connect(combo, &QComboBox::editTextChanged, events, fire);
            }
        });
}

void TScriptWidgetHost::RegisterLabelClass(TScriptRegistry &registry, const ScriptType &alignment,
                                           const ScriptType &layout)
{
    const ScriptType boolean = registry.Type("Boolean");
    const ScriptType text = registry.Type("String");
    ScriptClass &label = registry.AddClass("TLabel", "TControl");
    label.SetConstructor(ControlMaker<QLabel>(*this), true);
    AddCaption(label, text);
    auto asLabel = [](QObject *self) { return static_cast<QLabel *>(self); };
    label.AddProperty(
        "AutoSize", boolean, [](QObject *self) { return ScriptValue::Boolean(self->property("AutoSize").toBool()); },
        [asLabel](QObject *self, const ScriptValue &value) {
            self->setProperty("AutoSize", value.AsBoolean());
            // Only turning AutoSize on resizes the label; later caption changes do not resize it
            // again.
            if (value.AsBoolean()) {
                asLabel(self)->adjustSize();
            }
        });
    label.AddProperty(
        "WordWrap", boolean, [asLabel](QObject *self) { return ScriptValue::Boolean(asLabel(self)->wordWrap()); },
        [asLabel](QObject *self, const ScriptValue &value) { asLabel(self)->setWordWrap(value.AsBoolean()); });
    label.AddProperty(
        "Alignment", alignment,
        [asLabel](QObject *self) {
            Qt::Alignment a = asLabel(self)->alignment();
            // Right is tested before centre, so a label aligned right reads 1 (taRightJustify).
            return ScriptValue::Integer(a & Qt::AlignRight ? 1 : a & Qt::AlignHCenter ? 2 : 0);
        },
        [asLabel](QObject *self, const ScriptValue &value) {
            const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
            QLabel *l = asLabel(self);
            // The vertical bits are kept while the horizontal ones are replaced; value 2 picks
            // AlignHCenter.
            l->setAlignment((l->alignment() & Qt::AlignVertical_Mask) | horizontal[value.AsInteger() % 3]);
        });
    label.AddProperty(
        "Layout", layout,
        [asLabel](QObject *self) {
            Qt::Alignment a = asLabel(self)->alignment();
            return ScriptValue::Integer(a & Qt::AlignVCenter ? 1 : a & Qt::AlignBottom ? 2 : 0);
        },
        [asLabel](QObject *self, const ScriptValue &value) {
            const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
            QLabel *l = asLabel(self);
            // The horizontal bits are kept while the vertical ones are replaced; value 1 picks
            // AlignVCenter.
            l->setAlignment((l->alignment() & Qt::AlignHorizontal_Mask) | vertical[value.AsInteger() % 3]);
        });
}

void TScriptWidgetHost::RegisterEditClass(TScriptRegistry &registry)
{
    const ScriptType integer = registry.Type("Integer");
    const ScriptType boolean = registry.Type("Boolean");
    const ScriptType text = registry.Type("String");
    const ScriptType event = registry.Type("TNotifyEvent");
    ScriptClass &edit = registry.AddClass("TEdit", "TWinControl");
    edit.SetConstructor(ControlMaker<QLineEdit>(*this), true);
    auto asEdit = [](QObject *self) { return static_cast<QLineEdit *>(self); };
    edit.AddProperty(
        "Text", text, [asEdit](QObject *self) { return S(asEdit(self)->text()); },
        [asEdit](QObject *self, const ScriptValue &value) { asEdit(self)->setText(Q(value)); });
    edit.AddProperty(
        "ReadOnly", boolean, [asEdit](QObject *self) { return ScriptValue::Boolean(asEdit(self)->isReadOnly()); },
        [asEdit](QObject *self, const ScriptValue &value) { asEdit(self)->setReadOnly(value.AsBoolean()); });
    edit.AddProperty(
        "MaxLength", integer, [asEdit](QObject *self) { return ScriptValue::Integer(asEdit(self)->maxLength()); },
        [asEdit](QObject *self, const ScriptValue &value) {
            // Zero or a negative value is given to Qt as 32767.
            asEdit(self)->setMaxLength(value.AsInteger() > 0 ? value.AsInteger() : 32767);
        });
    edit.AddProperty(
        "PasswordChar", registry.Type("Char"),
        [](QObject *self) {
            return ScriptValue::Char(static_cast<unsigned char>(self->property("PasswordChar").toInt()));
        },
        [asEdit](QObject *self, const ScriptValue &value) {
            // The script's character is only stored to be read back. Whether it is 0 chooses
            // between normal echo and Qt's own password echo.
            self->setProperty("PasswordChar", value.AsInteger());
            asEdit(self)->setEchoMode(value.AsChar() == 0 ? QLineEdit::Normal : QLineEdit::Password);
        });
    AddOnChange(edit, event);
}

void TScriptWidgetHost::RegisterButtonClasses(TScriptRegistry &registry)
{
    const ScriptType boolean = registry.Type("Boolean");
    const ScriptType text = registry.Type("String");
    ScriptClass &button = registry.AddClass("TButton", "TWinControl");
    button.SetConstructor(ControlMaker<QPushButton>(*this), true);
    AddCaption(button, text);

    auto addChecked = [boolean](ScriptClass &cls) {
        cls.AddProperty(
            "Checked", boolean,
            [](QObject *self) { return ScriptValue::Boolean(static_cast<QAbstractButton *>(self)->isChecked()); },
            [](QObject *self, const ScriptValue &value) {
                static_cast<QAbstractButton *>(self)->setChecked(value.AsBoolean());
            });
    };
    ScriptClass &check = registry.AddClass("TCheckBox", "TWinControl");
    check.SetConstructor(ControlMaker<QCheckBox>(*this), true);
    AddCaption(check, text);
    addChecked(check);
    ScriptClass &radio = registry.AddClass("TRadioButton", "TWinControl");
    radio.SetConstructor(ControlMaker<QRadioButton>(*this), true);
    AddCaption(radio, text);
    addChecked(radio);
}

void TScriptWidgetHost::RegisterComboBoxClass(TScriptRegistry &registry, const ScriptType &style)
{
    const ScriptType integer = registry.Type("Integer");
    const ScriptType text = registry.Type("String");
    const ScriptType event = registry.Type("TNotifyEvent");
    ScriptClass &combo = registry.AddClass("TComboBox", "TWinControl");
    combo.SetConstructor(ControlMaker<QComboBox>(*this), true);
    auto asCombo = [](QObject *self) { return static_cast<QComboBox *>(self); };
    const ScriptType strings = registry.Type("TStrings");
    combo.AddProperty("Items", strings, [this, asCombo](QObject *self) {
        // One view per combo box is made on first read as its child, so later reads wrap the same
        // object, and the view goes with the combo box.
        auto *view = HelperOf<ScriptStrings>(self);
        return WrapAs(view ? view : new ScriptStrings(asCombo(self), self), "TStrings");
    });
    combo.AddProperty(
        "ItemIndex", integer, [asCombo](QObject *self) { return ScriptValue::Integer(asCombo(self)->currentIndex()); },
        [asCombo](QObject *self, const ScriptValue &value) {
            int index = value.AsInteger();
            // -1 is accepted and clears the selection.
            if (index < -1 || index >= asCombo(self)->count()) {
                ThrowScriptIndexError(index);
            }
            asCombo(self)->setCurrentIndex(index);
        });
    combo.AddProperty(
        "Text", text, [asCombo](QObject *self) { return S(asCombo(self)->currentText()); },
        [asCombo](QObject *self, const ScriptValue &value) {
            QComboBox *box = asCombo(self);
            if (box->isEditable()) {
                box->setEditText(Q(value));
            } else {
                // A combo box that is not editable selects the item with matching text; when there
                // is no match, findText gives -1 and the selection is cleared.
                box->setCurrentIndex(box->findText(Q(value)));
            }
        });
    combo.AddProperty(
        "Style", style, [asCombo](QObject *self) { return ScriptValue::Integer(asCombo(self)->isEditable() ? 0 : 1); },
        [asCombo](QObject *self, const ScriptValue &value) { asCombo(self)->setEditable(value.AsInteger() == 0); });
    AddOnChange(combo, event);
}

void TScriptWidgetHost::RegisterMemoClass(TScriptRegistry &registry)
{
    const ScriptType strings = registry.Type("TStrings");
    const ScriptType boolean = registry.Type("Boolean");
    const ScriptType text = registry.Type("String");
    const ScriptType event = registry.Type("TNotifyEvent");
    ScriptClass &memo = registry.AddClass("TMemo", "TWinControl");
    memo.SetConstructor(ControlMaker<QPlainTextEdit>(*this), true);
    auto asMemo = [](QObject *self) { return static_cast<QPlainTextEdit *>(self); };
    memo.AddProperty("Lines", strings, [this, asMemo](QObject *self) {
        auto *view = HelperOf<ScriptStrings>(self);
        // One view per memo is made on first read as its child, so Lines always wraps the same
        // object.
        return WrapAs(view ? view : new ScriptStrings(asMemo(self), self), "TStrings");
    });
    memo.AddProperty(
        "Text", text,
        [this, asMemo](QObject *self) {
            QString all = asMemo(self)->toPlainText();
            // The check uses three times the UTF-16 length, since one unit can take up to three
            // bytes once converted to UTF-8.
            engine_.CheckStringLength(all.size() * 3);
            return S(all);
        },
        [asMemo](QObject *self, const ScriptValue &value) { asMemo(self)->setPlainText(Q(value)); });
    memo.AddProperty(
        "ReadOnly", boolean, [asMemo](QObject *self) { return ScriptValue::Boolean(asMemo(self)->isReadOnly()); },
        [asMemo](QObject *self, const ScriptValue &value) { asMemo(self)->setReadOnly(value.AsBoolean()); });
    memo.AddProperty(
        "WordWrap", boolean,
        [asMemo](QObject *self) {
            return ScriptValue::Boolean(asMemo(self)->lineWrapMode() != QPlainTextEdit::NoWrap);
        },
        [asMemo](QObject *self, const ScriptValue &value) {
            // True wraps lines at the widget's width; false turns wrapping off.
            asMemo(self)->setLineWrapMode(value.AsBoolean() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        });
    AddOnChange(memo, event);
}

void TScriptWidgetHost::RegisterFormsImport(TScriptRegistry &registry)
{
    // TScrollBox adds nothing of its own; ClassOf maps the QScrollArea of the box to it.
    registry.AddClass("TScrollBox", "TWinControl");
}

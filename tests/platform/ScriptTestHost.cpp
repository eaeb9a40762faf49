/*
 * Sets up the script engine that the interpreter tests drive. The constructor sets a step budget
 * and adds Register as an import module, which declares the TObject, TFakeList, TFake and TOther
 * classes. It also installs a compile handler that adds the Emit, Fail, Greeting, TakeObject and
 * Reenter routines and a Path variable, and an execute handler that binds Path to the host's path
 * string. Routines and property setters write into emitted, created and the fake objects, which
 * tests then inspect. Run and Click return the engine's message, and Click and the Text setter
 * depend on fakeClass, which only Register sets.
 */
#include "ScriptTestHost.h"

#include "Exceptions.h"

namespace {

// Downcasts without a check, so the object passed in must really be a FakeObject. Only the TFake
// members below call it.
FakeObject *Fake(QObject *self)
{
    return static_cast<FakeObject *>(self);
}

} // namespace

ScriptTestHost::ScriptTestHost(int64_t stepBudget)
{
    // Limits how many steps a script may run. The header's default is 100000.
    engine.SetStepBudget(stepBudget);
    // Captures this, so the engine calls back into the host for as long as the host exists.
    engine.AddImportModule([this](TScriptRegistry &registry) { Register(registry); });
    engine.SetCompileHandler([this](TScriptRegistry &registry) {
        registry.AddRoutine("procedure Emit(const S: string);", [this](ScriptArgs &args) {
            // Emit records its argument, and the empty ScriptValue stands for a procedure's
            // missing result.
            emitted.push_back(args[0].AsString());
            return ScriptValue();
        });
        registry.AddRoutine("procedure Fail(const S: string);",
                            [](ScriptArgs &args) -> ScriptValue { throw Exception(args[0].AsString()); });
        registry.AddRoutine("function Greeting(): String;", [](ScriptArgs &) { return ScriptValue::String("hello"); });
        registry.AddRoutine("procedure TakeObject(AObject: TObject);", [this](ScriptArgs &args) {
            // Records whether the argument wrapped an object or nil, so tests can see how nil and
            // objects cross into native code.
            emitted.push_back(args[0].AsQObject() ? "object" : "nil");
            return ScriptValue();
        });
        registry.AddRoutine("procedure Reenter;", [this](ScriptArgs &) {
            // Compiles, executes and calls back into the engine while a script routine is still
            // running. The message after each step goes to emitted, so a test can see how the
            // engine answers reentrant use.
            engine.Compile();
            emitted.push_back(engine.CompilerMessage());
            engine.Execute();
            emitted.push_back(engine.LastError());
            engine.CallFunction("Reenter");
            emitted.push_back(engine.LastError());
            return ScriptValue();
        });
        // Declared here as a String, and given its value only when the execute handler binds it to
        // path.
        registry.AddVariable("Path", "String");
    });
    // Binds the host's path member, so a test can change path before running a script.
    engine.SetExecuteHandler([this](TScriptEngine &running) { running.BindVariable("Path", path); });
}

void ScriptTestHost::Register(TScriptRegistry &registry)
{
    registry.AddClass("TObject").AddMethod("procedure Free;", [](QObject *self, ScriptArgs &) {
        delete self;
        return ScriptValue();
    });
    ScriptClass &list = registry.AddClass("TFakeList");
    list.AddProperty("Count", registry.Type("Integer"),
                     [](QObject *self) { return ScriptValue::Integer(static_cast<FakeList *>(self)->items.size()); });
    list.AddIndexedProperty(
        "Strings", registry.Type("String"),
        [](QObject *self, int32_t index) {
            const QStringList &items = static_cast<FakeList *>(self)->items;
            // Guards the range [0, size). With two items, index 2 raises a script index error
            // instead of reading past the end.
            if (index < 0 || index >= items.size()) {
                ThrowScriptIndexError(index);
            }
            return ScriptValue::String(items[index].toStdString());
        },
        [](QObject *self, int32_t index, const ScriptValue &value) {
            QStringList &items = static_cast<FakeList *>(self)->items;
            // The setter applies the same bounds as the getter before replacing an item.
            if (index < 0 || index >= items.size()) {
                ThrowScriptIndexError(index);
            }
            items[index] = QString::fromStdString(value.AsString());
        },
        true);
    list.AddMethod("function Add(const S: string): Integer;", [](QObject *self, ScriptArgs &args) {
        QStringList &items = static_cast<FakeList *>(self)->items;
        items.append(QString::fromStdString(args[0].AsString()));
        // Returns the new item's index, size minus one after the append, so the first Add returns
        // 0.
        return ScriptValue::Integer(items.size() - 1);
    });

    ScriptClass &fake = registry.AddClass("TFake");
    // Kept so that Click and the Text setter can wrap a native object as TFake.
    fakeClass = &fake;
    fake.SetConstructor(
        [this](QObject *) {
            // Each object is a child of owner_, so it is destroyed with the host, and it is
            // recorded in created so tests can find the objects scripts made.
            created.push_back(new FakeObject(&owner_));
            return created.back();
        },
        false);
    fake.AddProperty(
        "Value", registry.Type("Integer"), [](QObject *self) { return ScriptValue::Integer(Fake(self)->value); },
        [](QObject *self, const ScriptValue &value) { Fake(self)->value = value.AsInteger(); });
    fake.AddProperty(
        "Letter", registry.Type("Char"), [](QObject *self) { return ScriptValue::Char(Fake(self)->letter); },
        [](QObject *self, const ScriptValue &value) { Fake(self)->letter = value.AsChar(); });
    fake.AddProperty(
        "Text", registry.Type("String"), [](QObject *self) { return ScriptValue::String(Fake(self)->text); },
        [this](QObject *self, const ScriptValue &value) {
            // Like a widget whose change signal fires on any change, the script's own included.
            Fake(self)->text = value.AsString();
            // Stores the text first, so an OnChange handler that reads Text sees the new value.
            engine.FireEvent(Fake(self)->onChange, engine.Wrap(self, fakeClass));
        });
    for (const char *name : {"OnClick", "OnChange"}) {
        // One loop builds both event properties. The click flag picks which field the getter and
        // setter touch.
        bool click = std::string(name) == "OnClick";
        fake.AddProperty(
            name, registry.Type("TNotifyEvent"),
            [click](QObject *self) { return click ? Fake(self)->onClick : Fake(self)->onChange; },
            [click](QObject *self, const ScriptValue &value) {
                (click ? Fake(self)->onClick : Fake(self)->onChange) = value;
            });
    }
    const ScriptClass *listClass = &list;
    // Items wraps the object's FakeList with the TFakeList class, so scripts reach its Count,
    // Strings and Add.
    fake.AddProperty("Items", list.Type(),
                     [this, listClass](QObject *self) { return engine.Wrap(Fake(self)->list, listClass); });
    // TOther is registered with no members.
    registry.AddClass("TOther");
}

std::string ScriptTestHost::Run(const std::string &script)
{
    engine.SetScript(script);
    // A failed compile returns the compiler message and skips Execute.
    if (!engine.Compile()) {
        return engine.CompilerMessage();
    }
    engine.Execute();
    return engine.LastError();
}

std::string ScriptTestHost::Click(FakeObject *object)
{
    // FireEvent's false result selects the runtime message, and true gives an empty string.
    return engine.FireEvent(object->onClick, engine.Wrap(object, fakeClass)) ? std::string() : engine.LastError();
}

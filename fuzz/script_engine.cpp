#include "ScriptEngine.h"

#include <QObject>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <string>

// Compiles any bytes as a settings script and, when they compile, runs the main block under a
// small budget against a fake host: a sink routine and an object class with a value, an event
// and Free. Messages are valid outcomes; a crash, a sanitizer report or a hang is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QObject owner;
    TScriptEngine engine;
    engine.SetStepBudget(10000);
    engine.SetCompileHandler([&](TScriptRegistry &registry) {
        registry.AddClass("TObject").AddMethod("procedure Free;", [](QObject *self, ScriptArgs &) {
            delete self;
            return ScriptValue();
        });
        ScriptClass &fake = registry.AddClass("TFake");
        fake.SetConstructor([&owner](QObject *) { return new QObject(&owner); }, false);
        fake.AddProperty(
            "Value", registry.Type("Integer"),
            [](QObject *self) { return ScriptValue::Integer(self->property("value").toInt()); },
            [](QObject *self, const ScriptValue &value) { self->setProperty("value", value.AsInteger()); });
        fake.AddProperty(
            "OnClick", registry.Type("TNotifyEvent"), [](QObject *) { return ScriptValue::Event({}); },
            [&engine, &fake](QObject *self, const ScriptValue &handler) {
                engine.FireEvent(handler, engine.Wrap(self, &fake));
            });
        registry.AddRoutine("procedure Emit(const S: string);", [](ScriptArgs &) { return ScriptValue(); });
        registry.AddVariable("Path", "String");
    });
    std::string path;
    engine.SetExecuteHandler([&path](TScriptEngine &running) { running.BindVariable("Path", path); });
    engine.SetScript(std::string(reinterpret_cast<const char *>(data), size));
    if (engine.Compile()) {
        engine.Execute();
    }
    return 0;
}

#pragma once

#include "ScriptEngine.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

// A small host for the interpreter's tests: `Emit` collects lines, `TFake` objects have a value,
// a text whose change fires OnChange, a click event, a character and a list of strings.
class FakeList : public QObject {
public:
    using QObject::QObject;
    QStringList items;
};

class FakeObject : public QObject {
public:
    explicit FakeObject(QObject *parent) : QObject(parent), list(new FakeList(this)) {}
    int32_t value = 0;
    std::string text;
    unsigned char letter = 0;
    ScriptValue onClick = ScriptValue::Event({});
    ScriptValue onChange = ScriptValue::Event({});
    FakeList *list;
};

class ScriptTestHost {
public:
    explicit ScriptTestHost(int64_t stepBudget = 100000);

    TScriptEngine engine;
    std::vector<std::string> emitted;
    std::string path = "/old/path";
    std::vector<FakeObject *> created;
    const ScriptClass *fakeClass = nullptr;

    // Compiles and runs the main block; the compiler or runtime message, or "" when both succeed.
    std::string Run(const std::string &script);
    // Fires an object's OnClick as the host would; "" or the runtime message.
    std::string Click(FakeObject *object);

private:
    void Register(TScriptRegistry &registry);
    QObject owner_;
};

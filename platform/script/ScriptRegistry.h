#pragma once

#include "ScriptValue.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the host offers one compile of a script: routines declared by Pascal text and bound to
// C++ callables, variables bound to program data, classes with properties, methods and events,
// enumerations and named constants. Names are compared without regard to case.
//
// Registration mistakes (an unknown type name, a declaration that does not parse, a name given
// twice) raise Exception; a compile that meets one reports it as its message.

using ScriptArgs = std::vector<ScriptValue>;
// Arguments arrive converted to the declared types; a `var` argument written by the callable is
// stored back. An exception the callable raises becomes a runtime error with its message.
using ScriptNative = std::function<ScriptValue(ScriptArgs &args)>;
using ScriptNativeMethod = std::function<ScriptValue(QObject *self, ScriptArgs &args)>;
using ScriptGetter = std::function<ScriptValue(QObject *self)>;
using ScriptSetter = std::function<void(QObject *self, const ScriptValue &value)>;
using ScriptIndexedGetter = std::function<ScriptValue(QObject *self, int32_t index)>;
using ScriptIndexedSetter = std::function<void(QObject *self, int32_t index, const ScriptValue &value)>;
// Makes a new object; `owner` is null for constructors without an owner argument and for Create(nil).
using ScriptConstructor = std::function<QObject *(QObject *owner)>;

enum class ScriptParameterMode : uint8_t { Value, Const, Var };

struct ScriptParameter {
    std::string name;
    ScriptType type;
    ScriptParameterMode mode = ScriptParameterMode::Value;
};

// A routine's header: its name as declared, its parameters and its result (Void for a procedure).
struct ScriptSignature {
    std::string name;
    std::vector<ScriptParameter> parameters;
    ScriptType result;
    bool IsFunction() const { return result.kind != ScriptKind::Void; }
};

class TScriptRegistry;

struct ScriptProperty {
    std::string name;
    ScriptType type;
    bool indexed = false;
    ScriptGetter get;
    ScriptSetter set;
    ScriptIndexedGetter getAt;
    ScriptIndexedSetter setAt;
    bool IsReadOnly() const { return indexed ? !setAt : !set; }
};

struct ScriptMethod {
    ScriptSignature signature;
    ScriptNativeMethod call;
};

class ScriptClass {
public:
    ScriptClass(TScriptRegistry &registry, std::string name, const ScriptClass *base)
        : registry_(registry), name_(std::move(name)), base_(base)
    {
    }
    ScriptClass(const ScriptClass &) = delete;
    ScriptClass &operator=(const ScriptClass &) = delete;

    const std::string &Name() const { return name_; }
    const ScriptClass *Base() const { return base_; }
    bool InheritsFrom(const ScriptClass *other) const;
    ScriptType Type() const { return ScriptType::OfClass(this); }

    // A property without setter is read-only. A TNotifyEvent property is an event: its setter
    // receives a ScriptValue holding a ScriptEvent (or an unassigned one for nil).
    void AddProperty(std::string name, ScriptType type, ScriptGetter get, ScriptSetter set = {});
    // `Name[Index]`; the default property also answers `Object[Index]`.
    void AddIndexedProperty(std::string name, ScriptType type, ScriptIndexedGetter get, ScriptIndexedSetter set = {},
                            bool isDefault = false);
    // The declaration is a procedure or function header, as for host routines.
    void AddMethod(std::string_view declaration, ScriptNativeMethod call);
    // `TName.Create` (takesOwner false) or `TName.Create(AOwner)` (takesOwner true).
    void SetConstructor(ScriptConstructor create, bool takesOwner);

    // Looked up here, then in the base classes.
    const ScriptProperty *FindProperty(std::string_view name) const;
    const ScriptProperty *DefaultProperty() const;
    const ScriptMethod *FindMethod(std::string_view name) const;
    const ScriptClass *ConstructorClass() const;
    const ScriptConstructor &Constructor() const { return constructor_; }
    bool ConstructorTakesOwner() const { return constructorTakesOwner_; }

private:
    void CheckNewMember(std::string_view name) const;

    TScriptRegistry &registry_;
    std::string name_;
    const ScriptClass *base_;
    std::vector<std::unique_ptr<ScriptProperty>> properties_;
    std::vector<std::unique_ptr<ScriptMethod>> methods_;
    const ScriptProperty *defaultProperty_ = nullptr;
    ScriptConstructor constructor_;
    bool constructorTakesOwner_ = false;
};

class ScriptEnum {
public:
    ScriptEnum(std::string name, std::vector<std::string> values) : name_(std::move(name)), values_(std::move(values))
    {
    }
    const std::string &Name() const { return name_; }
    const std::vector<std::string> &Values() const { return values_; }

private:
    std::string name_;
    std::vector<std::string> values_;
};

struct ScriptHostRoutine {
    ScriptSignature signature;
    ScriptNative call;
};

struct ScriptHostVariable {
    std::string name;
    ScriptType type;
    std::function<ScriptValue()> get;
    std::function<void(const ScriptValue &)> set;
};

struct ScriptConstant {
    std::string name;
    ScriptType type;
    std::shared_ptr<const ScriptValue> value;
};

class TScriptRegistry {
public:
    TScriptRegistry();
    TScriptRegistry(const TScriptRegistry &) = delete;
    TScriptRegistry &operator=(const TScriptRegistry &) = delete;
    ~TScriptRegistry();

    // A class derived from `baseName` ("TObject" when empty). "TObject" itself always exists;
    // adding it again returns it, so a host can give it members.
    ScriptClass &AddClass(std::string name, std::string_view baseName = {});
    // An enumeration type; its values become constants of that type.
    ScriptType AddEnum(std::string name, std::vector<std::string> values);
    void AddConstant(std::string name, ScriptType type, ScriptValue value);
    void AddRoutine(std::string_view declaration, ScriptNative call);
    // Declared at compile time, bound to program data later (TScriptEngine::BindVariable).
    void AddVariable(std::string name, std::string_view typeName);

    // A type by name: the built-in types, the classes and the enumerations. Raises for an unknown name.
    ScriptType Type(std::string_view name) const;
    bool TryType(std::string_view name, ScriptType &type) const;
    ScriptClass *FindClass(std::string_view name) const;
    const ScriptClass *RootClass() const { return root_; }

    // What a name means among the host's names, for the compiler.
    enum class SymbolKind { None, Routine, Variable, Constant, Class, Type };
    struct Symbol {
        SymbolKind kind = SymbolKind::None;
        size_t index = 0;
    };
    Symbol Find(std::string_view name) const;
    const ScriptHostRoutine &Routine(size_t index) const { return *routines_[index]; }
    ScriptHostVariable &Variable(size_t index) { return *variables_[index]; }
    const ScriptConstant &Constant(size_t index) const { return constants_[index]; }
    ScriptHostVariable *FindVariable(std::string_view name);

private:
    void AddSymbol(const std::string &name, SymbolKind kind, size_t index);

    std::map<std::string, Symbol, std::less<>> symbols_;
    std::map<std::string, ScriptType, std::less<>> types_;
    std::vector<std::unique_ptr<ScriptClass>> classes_;
    std::vector<std::unique_ptr<ScriptEnum>> enums_;
    std::vector<std::unique_ptr<ScriptHostRoutine>> routines_;
    std::vector<std::unique_ptr<ScriptHostVariable>> variables_;
    std::vector<ScriptConstant> constants_;
    ScriptClass *root_ = nullptr;
};

// Lower-case ASCII form of a name, the key under which names are compared.
std::string ScriptNameKey(std::string_view name);

// Parses a procedure or function header ("function F(const A: string; B, C: Integer): Boolean;",
// the closing semicolon optional) with the script compiler. Raises Exception with the compiler's message.
ScriptSignature ParseScriptDeclaration(std::string_view declaration, const TScriptRegistry &registry);

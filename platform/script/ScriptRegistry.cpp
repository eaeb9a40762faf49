/*
 * Keeps the names the host offers scripts: built-in and enumeration types, classes with their
 * properties, methods and constructors, constants, host routines and host variables. All lookups
 * go through ScriptNameKey, so names match without regard to ASCII case. symbols_ maps a key to a
 * kind and an index into that kind's vector, and types_ maps a key to a type. A name may appear
 * only once across both, and a repeat throws Exception with DuplicateIdentifier. Class lookups
 * walk from a class up through its bases, so a class's own member hides a base member of the same
 * name.
 */
#include "ScriptRegistry.h"

#include "AsciiCase.h"
#include "Exceptions.h"
#include "ScriptMessages.h"

// Only ASCII letters are folded: "Caption" and "CAPTION" share a key, while non-ASCII bytes stay
// as they are.
std::string ScriptNameKey(std::string_view name)
{
    return AsciiLowerCase(name);
}

namespace {

// A linear scan that lower-cases each member's name on every call; the first match is returned.
template <typename Member>
const Member *FindByName(const std::vector<std::unique_ptr<Member>> &members, std::string_view key,
                         const std::string &(*nameOf)(const Member &))
{
    for (const auto &member : members) {
        if (ScriptNameKey(nameOf(*member)) == key) {
            return member.get();
        }
    }
    return nullptr;
}

const std::string &PropertyName(const ScriptProperty &property)
{
    return property.name;
}

const std::string &MethodName(const ScriptMethod &method)
{
    return method.signature.name;
}

} // namespace

bool ScriptClass::InheritsFrom(const ScriptClass *other) const
{
    // Starts at this class, so a class inherits from itself; a null `other` never matches and
    // gives false.
    for (const ScriptClass *c = this; c; c = c->base_) {
        if (c == other) {
            return true;
        }
    }
    return false;
}

void ScriptClass::CheckNewMember(std::string_view name) const
{
    // Only this class's own members are checked, so a derived class may reuse a base class's name
    // and hide it. Properties and methods share one set of names.
    std::string key = ScriptNameKey(name);
    if (FindByName(properties_, key, PropertyName) || FindByName(methods_, key, MethodName)) {
        throw Exception(ScriptMessages::Text(ScriptMessages::DuplicateIdentifier, name));
    }
}

void ScriptClass::AddProperty(std::string name, ScriptType type, ScriptGetter get, ScriptSetter set)
{
    CheckNewMember(name);
    auto property = std::make_unique<ScriptProperty>();
    property->name = std::move(name);
    property->type = type;
    property->get = std::move(get);
    property->set = std::move(set);
    properties_.push_back(std::move(property));
}

void ScriptClass::AddIndexedProperty(std::string name, ScriptType type, ScriptIndexedGetter get,
                                     ScriptIndexedSetter set, bool isDefault)
{
    CheckNewMember(name);
    auto property = std::make_unique<ScriptProperty>();
    property->name = std::move(name);
    property->type = type;
    property->indexed = true;
    property->getAt = std::move(get);
    property->setAt = std::move(set);
    // A later default property of the same class replaces an earlier one.
    if (isDefault) {
        defaultProperty_ = property.get();
    }
    properties_.push_back(std::move(property));
}

void ScriptClass::AddMethod(std::string_view declaration, ScriptNativeMethod call)
{
    // The declaration is parsed against the registry, so its parameter and result types must be
    // registered first.
    ScriptSignature signature = ParseScriptDeclaration(declaration, registry_);
    CheckNewMember(signature.name);
    methods_.push_back(std::make_unique<ScriptMethod>(ScriptMethod{std::move(signature), std::move(call)}));
}

void ScriptClass::SetConstructor(ScriptConstructor create, bool takesOwner)
{
    constructor_ = std::move(create);
    constructorTakesOwner_ = takesOwner;
}

const ScriptProperty *ScriptClass::FindProperty(std::string_view name) const
{
    std::string key = ScriptNameKey(name);
    // This class first, then each base in turn; the nearest definition wins.
    for (const ScriptClass *c = this; c; c = c->base_) {
        if (const ScriptProperty *property = FindByName(c->properties_, key, PropertyName)) {
            return property;
        }
    }
    return nullptr;
}

const ScriptProperty *ScriptClass::DefaultProperty() const
{
    // The nearest class in the chain with a default decides, so a derived class's default hides
    // its base's.
    for (const ScriptClass *c = this; c; c = c->base_) {
        if (c->defaultProperty_) {
            return c->defaultProperty_;
        }
    }
    return nullptr;
}

const ScriptMethod *ScriptClass::FindMethod(std::string_view name) const
{
    std::string key = ScriptNameKey(name);
    for (const ScriptClass *c = this; c; c = c->base_) {
        if (const ScriptMethod *method = FindByName(c->methods_, key, MethodName)) {
            return method;
        }
    }
    return nullptr;
}

const ScriptClass *ScriptClass::ConstructorClass() const
{
    // May return a base class when the class itself has no constructor, and null when none in the
    // chain has one.
    for (const ScriptClass *c = this; c; c = c->base_) {
        if (c->constructor_) {
            return c;
        }
    }
    return nullptr;
}

TScriptRegistry::TScriptRegistry()
{
    // Several names map to the same kind, so "tcolor" and "integer" are one type to the compiler.
    for (const char *name : {"integer", "longint", "tcolor"}) {
        types_.emplace(name, ScriptType::Of(ScriptKind::Integer));
    }
    for (const char *name : {"double", "extended", "tdatetime"}) {
        types_.emplace(name, ScriptType::Of(ScriptKind::Double));
    }
    types_.emplace("boolean", ScriptType::Of(ScriptKind::Boolean));
    types_.emplace("string", ScriptType::Of(ScriptKind::String));
    types_.emplace("char", ScriptType::Of(ScriptKind::Char));
    types_.emplace("tnotifyevent", ScriptType::Of(ScriptKind::Event));
    // TObject is the first class, which is why its symbol points at index 0.
    classes_.push_back(std::make_unique<ScriptClass>(*this, "TObject", nullptr));
    root_ = classes_.back().get();
    types_.emplace("tobject", root_->Type());
    symbols_.emplace("tobject", Symbol{SymbolKind::Class, 0});
}

TScriptRegistry::~TScriptRegistry() = default;

void TScriptRegistry::AddSymbol(const std::string &name, SymbolKind kind, size_t index)
{
    std::string key = ScriptNameKey(name);
    // A name is refused if it is already a symbol or a type, built-in names such as "integer"
    // included.
    if (symbols_.count(key) || types_.count(key)) {
        throw Exception(ScriptMessages::Text(ScriptMessages::DuplicateIdentifier, name));
    }
    symbols_.emplace(std::move(key), Symbol{kind, index});
}

ScriptClass &TScriptRegistry::AddClass(std::string name, std::string_view baseName)
{
    // Asking for TObject again returns the root instead of adding a class.
    if (ScriptNameKey(name) == "tobject") {
        return *root_;
    }
    // An empty base name means TObject; an unknown base throws UnknownIdentifier.
    const ScriptClass *base = baseName.empty() ? root_ : FindClass(baseName);
    if (!base) {
        throw Exception(ScriptMessages::Text(ScriptMessages::UnknownIdentifier, baseName));
    }
    // Added before the push, so the index recorded equals the new class's place in classes_, and a
    // duplicate throws before classes_ grows.
    AddSymbol(name, SymbolKind::Class, classes_.size());
    classes_.push_back(std::make_unique<ScriptClass>(*this, name, base));
    types_.emplace(ScriptNameKey(name), classes_.back()->Type());
    return *classes_.back();
}

ScriptType TScriptRegistry::AddEnum(std::string name, std::vector<std::string> values)
{
    AddSymbol(name, SymbolKind::Type, enums_.size());
    enums_.push_back(std::make_unique<ScriptEnum>(name, values));
    ScriptType type = ScriptType::OfEnum(enums_.back().get());
    types_.emplace(ScriptNameKey(name), type);
    // The values become constants numbered from 0 in the order given: {"a", "b"} gives a = 0 and b
    // = 1, both of the new enumeration's type.
    for (size_t i = 0; i < values.size(); ++i) {
        AddConstant(values[i], type, ScriptValue::Integer(static_cast<int32_t>(i)));
    }
    return type;
}

void TScriptRegistry::AddConstant(std::string name, ScriptType type, ScriptValue value)
{
    AddSymbol(name, SymbolKind::Constant, constants_.size());
    // Kept behind a shared pointer to const, so anything that shares the pointer sees the one
    // stored value.
    constants_.push_back(ScriptConstant{std::move(name), type, std::make_shared<const ScriptValue>(std::move(value))});
}

void TScriptRegistry::AddRoutine(std::string_view declaration, ScriptNative call)
{
    ScriptSignature signature = ParseScriptDeclaration(declaration, *this);
    AddSymbol(signature.name, SymbolKind::Routine, routines_.size());
    routines_.push_back(std::make_unique<ScriptHostRoutine>(ScriptHostRoutine{std::move(signature), std::move(call)}));
}

void TScriptRegistry::AddVariable(std::string name, std::string_view typeName)
{
    // Resolved first, so an unknown type name throws before the name is added.
    ScriptType type = Type(typeName);
    AddSymbol(name, SymbolKind::Variable, variables_.size());
    // Its accessors start empty.
    variables_.push_back(std::make_unique<ScriptHostVariable>(ScriptHostVariable{std::move(name), type, {}, {}}));
}

bool TScriptRegistry::TryType(std::string_view name, ScriptType &type) const
{
    // Unlike Type(), reports an unknown name by returning false instead of throwing.
    auto found = types_.find(ScriptNameKey(name));
    if (found == types_.end()) {
        return false;
    }
    type = found->second;
    return true;
}

ScriptType TScriptRegistry::Type(std::string_view name) const
{
    ScriptType type;
    if (!TryType(name, type)) {
        throw Exception(ScriptMessages::Text(ScriptMessages::UnknownIdentifier, name));
    }
    return type;
}

ScriptClass *TScriptRegistry::FindClass(std::string_view name) const
{
    auto found = symbols_.find(ScriptNameKey(name));
    // Only class symbols qualify: an enumeration, constant or other symbol of the same name gives
    // null.
    if (found == symbols_.end() || found->second.kind != SymbolKind::Class) {
        return nullptr;
    }
    return classes_[found->second.index].get();
}

TScriptRegistry::Symbol TScriptRegistry::Find(std::string_view name) const
{
    auto found = symbols_.find(ScriptNameKey(name));
    // Symbols are searched first; a type known only in types_, such as a built-in, is reported as
    // a Type with index 0, and an unknown name gives a default Symbol.
    if (found != symbols_.end()) {
        return found->second;
    }
    if (types_.count(ScriptNameKey(name))) {
        return Symbol{SymbolKind::Type, 0};
    }
    return {};
}

ScriptHostVariable *TScriptRegistry::FindVariable(std::string_view name)
{
    Symbol symbol = Find(name);
    // Any other kind of symbol, or an unknown name, gives null.
    return symbol.kind == SymbolKind::Variable ? variables_[symbol.index].get() : nullptr;
}

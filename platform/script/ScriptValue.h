#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

// Values and types of the Pascal-subset interpreter for plugin settings scripts.

class ScriptClass;
class ScriptEnum;
struct ScriptRoutine;

enum class ScriptKind : uint8_t { Void, Integer, Boolean, Char, String, Double, Object, Enum, Event, Nil };

// A type as the compiler sees it: a kind, and for objects and enumerations which one.
struct ScriptType {
    ScriptKind kind = ScriptKind::Void;
    const ScriptClass *objectClass = nullptr;
    const ScriptEnum *enumeration = nullptr;

    static ScriptType Of(ScriptKind kind) { return ScriptType{kind, nullptr, nullptr}; }
    static ScriptType OfClass(const ScriptClass *objectClass) { return {ScriptKind::Object, objectClass, nullptr}; }
    static ScriptType OfEnum(const ScriptEnum *enumeration) { return {ScriptKind::Enum, nullptr, enumeration}; }
    friend bool operator==(const ScriptType &, const ScriptType &) = default;
};

// What a script holds of a host object. A script never holds the object itself: the handle
// watches it, so an object deleted by anyone reads as freed instead of dangling.
class TScriptHandle {
public:
    TScriptHandle(QObject *object, const ScriptClass *objectClass) : object_(object), class_(objectClass) {}

    // Null once the object is gone or the host declared it freed.
    QObject *Object() const { return freed_ ? nullptr : object_.data(); }
    bool IsFreed() const { return freed_ || object_.isNull(); }
    // For an object whose deletion is pending (deleteLater): scripts see it as freed at once.
    void MarkFreed() { freed_ = true; }
    const ScriptClass *Class() const { return class_; }
    void SetClass(const ScriptClass *objectClass) { class_ = objectClass; }

private:
    QPointer<QObject> object_;
    const ScriptClass *class_;
    bool freed_ = false;
};
using ScriptObject = std::shared_ptr<TScriptHandle>;

// A script procedure assigned to an event; it belongs to the program that was compiled
// when it was taken and does nothing once another program has replaced that one.
struct ScriptEvent {
    std::weak_ptr<const void> program;
    const ScriptRoutine *routine = nullptr;
};

// Integer, Boolean, Char and enumeration values are kept as 32-bit integers, Double as double,
// String as UTF-8 bytes, objects as handles (nil is an empty handle), events as ScriptEvent.
class ScriptValue {
public:
    ScriptValue() = default;
    static ScriptValue Integer(int32_t value) { return ScriptValue(Storage(std::in_place_type<int32_t>, value)); }
    static ScriptValue Boolean(bool value) { return Integer(value ? 1 : 0); }
    static ScriptValue Char(unsigned char value) { return Integer(value); }
    static ScriptValue Double(double value) { return ScriptValue(Storage(std::in_place_type<double>, value)); }
    static ScriptValue String(std::string value)
    {
        return ScriptValue(Storage(std::in_place_type<std::string>, std::move(value)));
    }
    static ScriptValue Object(ScriptObject handle)
    {
        return ScriptValue(Storage(std::in_place_type<ScriptObject>, std::move(handle)));
    }
    static ScriptValue Event(ScriptEvent event)
    {
        return ScriptValue(Storage(std::in_place_type<ScriptEvent>, std::move(event)));
    }
    static ScriptValue Nil() { return Object(nullptr); }

    int32_t AsInteger() const
    {
        const auto *value = std::get_if<int32_t>(&storage_);
        return value ? *value : 0;
    }
    bool AsBoolean() const { return AsInteger() != 0; }
    unsigned char AsChar() const { return static_cast<unsigned char>(AsInteger()); }
    double AsDouble() const
    {
        if (const auto *value = std::get_if<double>(&storage_)) {
            return *value;
        }
        return AsInteger();
    }
    const std::string &AsString() const
    {
        static const std::string empty;
        const auto *value = std::get_if<std::string>(&storage_);
        return value ? *value : empty;
    }
    std::string &MutableString()
    {
        if (!std::holds_alternative<std::string>(storage_)) {
            storage_ = std::string();
        }
        return std::get<std::string>(storage_);
    }
    const ScriptObject &AsObject() const
    {
        static const ScriptObject none;
        const auto *value = std::get_if<ScriptObject>(&storage_);
        return value ? *value : none;
    }
    // The object behind a handle; null for nil and for a freed object.
    QObject *AsQObject() const
    {
        const ScriptObject &handle = AsObject();
        return handle ? handle->Object() : nullptr;
    }
    ScriptEvent AsEvent() const
    {
        const auto *value = std::get_if<ScriptEvent>(&storage_);
        return value ? *value : ScriptEvent{};
    }
    bool IsAssignedEvent() const
    {
        const auto *value = std::get_if<ScriptEvent>(&storage_);
        return value && value->routine;
    }

private:
    using Storage = std::variant<std::monostate, int32_t, double, std::string, ScriptObject, ScriptEvent>;
    explicit ScriptValue(Storage storage) : storage_(std::move(storage)) {}
    Storage storage_;
};

/*
 * Renders a loaded container as indented text for inspection: an Imports line per assembly, then
 * every object as a top-level block in load order. DebugTextWriter keeps its own stack of objects
 * whose fields are still being written. WriteOpenObjects closes a finished object or writes its
 * next field through WriteField, which may push that field's target through BeginObject. Each
 * object's Dumping flag marks it as already expanded, so a second reach prints only its id and
 * every object is expanded once.
 */
#include "BGRADNetDeserial.h"

#include "NumberText.h"

#include <string>
#include <vector>

namespace {

// Nested dumps indent by two blanks a level, so a long chain of references would make text that
// grows with the square of its length. Deeper objects are named by id and dumped at top level.
constexpr size_t MaxDumpNesting = 32;

constexpr uint32_t FirstAnonymousId = 2147483648u;

// Writes the graph object by object, following references depth first through a stack of its
// own, so that a long chain of objects cannot exhaust the call stack.
class DebugTextWriter {
public:
    explicit DebugTextWriter(const TDotNetDeserialization &container) : container_(container) {}

    std::string Write()
    {
        for (const auto &library : container_.Assemblies())
            Append("Imports ", library.Name, "\n");
        text_ += "\n";
        // Flags are cleared first so that a second call to Write expands every object again
        // instead of finding them all marked.
        for (const auto &object : container_.Objects())
            object->Dumping = false;
        for (const auto &object : container_.Objects()) {
            // An object already expanded inside an earlier one prints nothing here.
            BeginObject(*object, "Object", 0, true);
            WriteOpenObjects();
        }
        return std::move(text_);
    }

private:
    struct OpenObject {
        TCustomSerializedObject *object;
        uint32_t nextField;
        size_t indent;
        std::string elementType;
        bool topLevel;
    };

    template <class... Parts> void Append(const Parts &...parts) { (text_.append(parts), ...); }
    void Indent(size_t blanks) { text_.append(blanks, ' '); }

    void BeginObject(TCustomSerializedObject &object, std::string_view expectedType, size_t indent, bool topLevel)
    {
        const std::string id = std::to_string(object.RefId);
        if (object.Dumping) {
            if (!topLevel)
                Append("#", id, "\n");
            return;
        }
        object.Dumping = true;
        const std::string typeText = object.TypeText();
        // The type is left out when it adds nothing, e.g. a field declared String whose target is
        // a String.
        const bool showType = !typeText.empty() && typeText != expectedType;
        if (topLevel) {
            Indent(indent);
            Append("Object #", id);
            if (showType)
                Append(" As ", typeText);
            text_ += " = ";
        } else {
            if (showType)
                Append("(", typeText, ") ");
            // Ids at or above 2^31 are the ones the reader makes up for boxed values; only a
            // stream id that some reference pointed at is printed.
            if (object.RefId < FirstAnonymousId && object.RefCount > 0)
                Append("#", id, " = ");
            // Single values go on the field's own line and open no block.
            if (const auto *value = dynamic_cast<const TSerializedValue *>(&object)) {
                Append(value->ValueText(), "\n");
                return;
            }
        }
        if (object.FieldCount() == 0) {
            text_ += "{}\n";
            return;
        }
        text_ += "{\n";
        // The element type, e.g. Int32 from Int32[], lets the array's fields leave that type out.
        const bool arrayType = typeText.size() > 2 && typeText.ends_with("[]");
        open_.push_back(
            {&object, 0, indent, arrayType ? typeText.substr(0, typeText.size() - 2) : std::string(), topLevel});
    }

    void WriteOpenObjects()
    {
        while (!open_.empty()) {
            OpenObject &top = open_.back();
            if (top.nextField == top.object->FieldCount()) {
                Indent(top.indent);
                // A blank line parts top-level blocks.
                text_ += top.topLevel ? "}\n\n" : "}\n";
                open_.pop_back();
                continue;
            }
            WriteField(top.nextField++);
        }
    }

    // May open a nested object, which invalidates references into the stack.
    void WriteField(uint32_t index)
    {
        const OpenObject &owner = open_.back();
        const TCustomSerializedObject &object = *owner.object;
        const size_t indent = owner.indent + 2;
        const std::string fieldType = object.FieldTypeText(index);
        Indent(indent);
        text_ += object.FieldName(index);
        // Inside arrays a type is shown only when it differs from the element type; elsewhere
        // Int32, Boolean and Double are left out as well.
        if (!fieldType.empty() && fieldType != owner.elementType &&
            (!owner.elementType.empty() || (fieldType != "Int32" && fieldType != "Boolean" && fieldType != "Double")))
            Append(" As ", fieldType);
        text_ += " = ";
        const std::string value = object.FieldValueText(index);
        if (!object.FieldIsReference(index)) {
            Append(value, "\n");
            return;
        }
        int64_t id = 0;
        // A reference value reads like #12: the first character is dropped and the rest parsed,
        // and text that does not parse is printed between exclamation marks.
        if (value.empty() || !TryStrToInt64(std::string_view(value).substr(1), id)) {
            Append("!", value, "!\n");
            return;
        }
        if (id == 0) {
            text_ += "null\n";
            return;
        }
        TCustomSerializedObject *target = container_.FindObjectById(static_cast<uint32_t>(id));
        if (!target) {
            Append("(Not found) #", std::to_string(id), "\n");
            return;
        }
        // Past the nesting limit the target stays unmarked, so the top-level loop expands it
        // later.
        if (open_.size() >= MaxDumpNesting) {
            Append("#", std::to_string(target->RefId), "\n");
            return;
        }
        BeginObject(*target, fieldType, indent, false);
    }

    const TDotNetDeserialization &container_;
    std::vector<OpenObject> open_;
    std::string text_;
};

} // namespace

std::string TDotNetDeserialization::ToDebugText()
{
    // A new writer for each call.
    return DebugTextWriter(*this).Write();
}

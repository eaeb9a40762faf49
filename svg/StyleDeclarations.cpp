#include "StyleDeclarations.h"

#include "AsciiBlanks.h"
#include "Exceptions.h"
#include "NumberText.h"

#include <optional>

namespace {

struct Declaration {
    size_t nameStart;
    size_t colon;
    size_t valueEnd; // the ";" that ends the value, or the end of the text
};

bool StartsName(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == '\\';
}

// One pass over the text: a name runs from its first character to the next ":", its value up to
// the next ";". A text without ":" after a name holds no further declaration.
std::optional<Declaration> FindDeclaration(std::string_view text, std::string_view name)
{
    size_t i = 0;
    while (i < text.size()) {
        if (!StartsName(text[i])) {
            ++i;
            continue;
        }
        const size_t colon = text.find(':', i);
        if (colon == std::string_view::npos)
            return std::nullopt;
        size_t valueEnd = text.find(';', colon + 1);
        if (valueEnd == std::string_view::npos)
            valueEnd = text.size();
        if (Trim(text.substr(i, colon - i)) == name)
            return Declaration{i, colon, valueEnd};
        i = valueEnd + 1;
    }
    return std::nullopt;
}

} // namespace

std::string GetPropertyFromStyleDeclaration(std::string_view text, std::string_view name, std::string_view defaultValue)
{
    const std::optional<Declaration> found = FindDeclaration(text, name);
    if (!found)
        return std::string(defaultValue);
    return std::string(Trim(text.substr(found->colon + 1, found->valueEnd - found->colon - 1)));
}

void SetPropertyInStyleDeclaration(std::string &text, std::string_view name, std::string_view value)
{
    if (value.find(';') != std::string_view::npos)
        throw Exception("Invalid character in value");
    if (name.find(':') != std::string_view::npos)
        throw Exception("Invalid character in name");
    if (const std::optional<Declaration> found = FindDeclaration(text, name)) {
        text.replace(found->colon + 1, found->valueEnd - found->colon - 1, " " + std::string(Trim(value)));
        return;
    }
    while (!text.empty() && IsCssWhitespace(text.back()))
        text.pop_back();
    if (!text.empty() && text.back() != ';')
        text += "; ";
    text += std::string(name) + ": " + std::string(value);
}

bool RemovePropertyFromStyleDeclaration(std::string &text, std::string_view name)
{
    const std::optional<Declaration> found = FindDeclaration(text, name);
    if (!found)
        return false;
    size_t end = found->valueEnd;
    while (end < text.size() && IsCssWhitespace(text[end]))
        ++end;
    if (end < text.size() && text[end] == ';')
        ++end;
    text.erase(found->nameStart, end - found->nameStart);
    return true;
}

/*
 * Reads and edits the text of CSS style declarations using one scanner, ScanDeclarations, so that
 * lookups, edits and cached blocks all agree on where names and values lie. Edits locate the first
 * declaration of a name and rewrite the text in place around its recorded positions.
 * TStyleDeclarationBlock scans its text once and keeps views of every name and value.
 */
#include "StyleDeclarations.h"

#include "AsciiBlanks.h"
#include "Exceptions.h"
#include "NumberText.h"

#include <atomic>
#include <optional>

namespace {

// Positions in the scanned text: the name starts at nameStart, and the value lies between colon
// and valueEnd.
struct Declaration {
    size_t nameStart;
    size_t colon;
    size_t valueEnd; // the ";" that ends the value, or the end of the text
};

// Characters that cannot start a name, such as ";", blanks or digits, are skipped between
// declarations.
bool StartsName(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == '\\';
}

// One counter shared by all blocks, raised once per block on its first lookup.
std::atomic<uint64_t> blocksParsed{0};

// One pass over the text: a name runs from its first character to the next ":", its value up to
// the next ";". A text without ":" after a name holds no further declaration. Stops at the first
// declaration for which `visit` returns true.
template <typename Visit> std::optional<Declaration> ScanDeclarations(std::string_view text, Visit visit)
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
        const Declaration declaration{i, colon, valueEnd};
        if (visit(Trim(text.substr(i, colon - i)), declaration))
            return declaration;
        // Resumes after the ";", or past the end when the value ran to the end of the text.
        i = valueEnd + 1;
    }
    return std::nullopt;
}

std::optional<Declaration> FindDeclaration(std::string_view text, std::string_view name)
{
    // Names compare exactly, case included, after trimming; the first match wins.
    return ScanDeclarations(text, [name](std::string_view found, const Declaration &) { return found == name; });
}

std::string_view ValueOf(std::string_view text, const Declaration &declaration)
{
    return Trim(text.substr(declaration.colon + 1, declaration.valueEnd - declaration.colon - 1));
}

} // namespace

std::string GetPropertyFromStyleDeclaration(std::string_view text, std::string_view name, std::string_view defaultValue)
{
    const std::optional<Declaration> found = FindDeclaration(text, name);
    if (!found)
        return std::string(defaultValue);
    return std::string(ValueOf(text, *found));
}

void SetPropertyInStyleDeclaration(std::string &text, std::string_view name, std::string_view value)
{
    if (value.find(';') != std::string_view::npos)
        throw Exception("Invalid character in value");
    if (name.find(':') != std::string_view::npos)
        throw Exception("Invalid character in name");
    if (const std::optional<Declaration> found = FindDeclaration(text, name)) {
        // Only the value span is replaced, so the old ";" and everything after it stay: setting
        // fill to green in "fill:red; stroke:blue" gives "fill: green; stroke:blue".
        text.replace(found->colon + 1, found->valueEnd - found->colon - 1, " " + std::string(Trim(value)));
        return;
    }
    // A new declaration is appended after trailing blanks are dropped: "fill:red" with stroke set
    // to blue becomes "fill:red; stroke: blue", and a text already ending in ";" gets no
    // separator.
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
    // Erases from the name through the ";" that ends the value and leaves the blanks after it:
    // removing fill from "fill:red; stroke:blue" leaves " stroke:blue".
    size_t end = found->valueEnd;
    while (end < text.size() && IsCssWhitespace(text[end]))
        ++end;
    if (end < text.size() && text[end] == ';')
        ++end;
    text.erase(found->nameStart, end - found->nameStart);
    return true;
}

std::string_view TStyleDeclarationBlock::Value(std::string_view name) const
{
    // The map is filled on the first lookup only. Its views stay valid because text_ is never
    // changed after construction.
    if (!values_) {
        ++blocksParsed;
        values_.emplace();
        ScanDeclarations(text_, [this](std::string_view found, const Declaration &declaration) {
            // The first declaration of a name is the one a search finds.
            values_->emplace(found, ValueOf(text_, declaration));
            return false;
        });
    }
    const auto found = values_->find(name);
    return found == values_->end() ? std::string_view() : found->second;
}

uint64_t TStyleDeclarationBlock::ParseCount()
{
    return blocksParsed.load(std::memory_order_relaxed);
}

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// The declaration text of a style attribute ("fill:red; stroke:blue"). Names are matched exactly;
// there is no quoting, so a value can never hold ";".
std::string GetPropertyFromStyleDeclaration(std::string_view text, std::string_view name,
                                            std::string_view defaultValue);
// Raises "Invalid character in value" or "Invalid character in name" for text that would change
// the declarations around it.
void SetPropertyInStyleDeclaration(std::string &text, std::string_view name, std::string_view value);
bool RemovePropertyFromStyleDeclaration(std::string &text, std::string_view name);

// One declaration text read once: the cascade asks a style attribute or a style-sheet rule for
// many properties, which would otherwise scan the text again for each. Names and values are those
// GetPropertyFromStyleDeclaration finds.
class TStyleDeclarationBlock {
public:
    explicit TStyleDeclarationBlock(std::string text) : text_(std::move(text)) {}
    TStyleDeclarationBlock(const TStyleDeclarationBlock &) = delete;
    TStyleDeclarationBlock &operator=(const TStyleDeclarationBlock &) = delete;

    const std::string &Text() const { return text_; }
    // The value of the first declaration of that name, trimmed; empty when there is none.
    std::string_view Value(std::string_view name) const;

    // How many times a text was read into declarations, for tests that check texts are read once.
    static uint64_t ParseCount();

private:
    std::string text_;
    // Read on first use; views into text_.
    mutable std::optional<std::unordered_map<std::string_view, std::string_view>> values_;
};

// The declarations of one style-sheet rule, shared by every selector and every element it styles.
using TSVGRuleBody = std::shared_ptr<const TStyleDeclarationBlock>;

#pragma once

#include <string>
#include <string_view>

// The declaration text of a style attribute ("fill:red; stroke:blue"). Names are matched exactly;
// there is no quoting, so a value can never hold ";".
std::string GetPropertyFromStyleDeclaration(std::string_view text, std::string_view name,
                                            std::string_view defaultValue);
// Raises "Invalid character in value" or "Invalid character in name" for text that would change
// the declarations around it.
void SetPropertyInStyleDeclaration(std::string &text, std::string_view name, std::string_view value);
bool RemovePropertyFromStyleDeclaration(std::string &text, std::string_view name);

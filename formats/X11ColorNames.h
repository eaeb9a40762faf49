#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The colour of an X11 colour name as 0xRRGGBB. Case, blanks and the spellings "grey" and
// "gray" do not matter; shades such as "red3" and "gray0" to "gray100" are included.
std::optional<uint32_t> LookupX11Color(std::string_view name);

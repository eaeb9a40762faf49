#pragma once

#include <cstdint>
#include <string>

// The compression codes a TIFF directory may name, whether decodable here or not.
bool IsKnownTiffCompression(uint32_t compression);
// The code's name as messages give it; "unknown(N)" for codes no writer uses.
std::string TiffCompressionName(uint32_t compression);

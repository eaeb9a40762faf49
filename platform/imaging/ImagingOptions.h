#pragma once

#include <cstdint>

// The kit's option table: numbered 32-bit variables of the format objects and of the kit itself,
// read and set by number. Booleans are stored as -1 (true) and 0.
namespace Imaging {

// What reading an unknown or unregistered option gives.
inline constexpr int32_t InvalidOption = -2147483647;

// The kit's own options.
inline constexpr int ImagingColorReductionMask = 128;
inline constexpr int ImagingLoadOverrideFormat = 129;
inline constexpr int ImagingSaveOverrideFormat = 130;
inline constexpr int ImagingMipMapFilter = 131;
inline constexpr int ImagingBinaryTreshold = 132;

// Channels of ImagingColorReductionMask.
inline constexpr int32_t ChannelRed = 1;
inline constexpr int32_t ChannelGreen = 2;
inline constexpr int32_t ChannelBlue = 4;
inline constexpr int32_t ChannelAlpha = 8;

// Lets the option id refer to the variable until it is unregistered; false for a negative id.
bool RegisterFormatOption(int id, int32_t *variable);
// Takes the variable's latest registration under the id away; the id then refers to the variable
// registered before it, if any. Format objects call it for their variables as they are destroyed.
void UnregisterFormatOption(int id, const int32_t *variable);
// The variable's value; InvalidOption when the id is out of range or unregistered.
int32_t GetOption(int id);
// False when the id is out of range or unregistered. The kit's own options are clamped as
// they are set.
bool SetOption(int id, int32_t value);
// Registers options 128 to 132 with their defaults (once).
void RegisterKitOptions();

inline int32_t OptionBool(bool value)
{
    return value ? -1 : 0;
}

} // namespace Imaging

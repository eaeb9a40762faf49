/*
 * Maps each option id to a stack of registered 32-bit variables and reads or writes the one
 * registered last. The kit's own options live in one static KitOptions and enter the table only
 * when RegisterKitOptions runs; until then ids 128 to 132 read as InvalidOption and SetOption
 * refuses them. The table keeps raw pointers, so each variable has to be unregistered before it is
 * destroyed.
 */
#include "ImagingOptions.h"

#include "ImagingTypes.h"

#include <algorithm>
#include <vector>

namespace Imaging {

namespace {

// Starting values of the kit options; SetOption later writes straight into these fields.
struct KitOptions {
    int32_t ColorReductionMask = 255;
    int32_t LoadOverrideFormat = ifUnknown;
    int32_t SaveOverrideFormat = ifUnknown;
    int32_t MipMapFilter = 1;
    int32_t BinaryTreshold = 128;
};

KitOptions &Kit()
{
    static KitOptions options;
    return options;
}

// Every id keeps its registrations, the latest last: the latest one is the option's variable, and
// when an object that registered it goes away the registration before it counts again.
std::vector<std::vector<int32_t *>> &Table()
{
    // Starts with 256 empty slots, covering ids 0 to 255; RegisterFormatOption grows it for larger
    // ids.
    static std::vector<std::vector<int32_t *>> table(256);
    return table;
}

int32_t KnownFormatOrNone(int32_t value)
{
    return PixelFormatInfo(static_cast<TImageFormat>(value)).IsKnown() ? value : ifUnknown;
}

int32_t ClampedKitOption(int id, int32_t value)
{
    switch (id) {
    case ImagingColorReductionMask:
        // For example, 300 becomes 255 and -5 becomes 0.
        return std::clamp(value, 0, 255);
    case ImagingLoadOverrideFormat:
    case ImagingSaveOverrideFormat:
        // A value that names no known pixel format is stored as ifUnknown.
        return KnownFormatOrNone(value);
    case ImagingMipMapFilter:
        return std::clamp(value, 0, 9);
    default:
        // BinaryTreshold and every format object's options are stored as given.
        return value;
    }
}

int32_t *Variable(int id)
{
    const auto &table = Table();
    if (id < 0 || static_cast<size_t>(id) >= table.size() || table[static_cast<size_t>(id)].empty())
        return nullptr;
    return table[static_cast<size_t>(id)].back();
}

} // namespace

bool RegisterFormatOption(int id, int32_t *variable)
{
    if (id < 0)
        return false;
    auto &table = Table();
    if (static_cast<size_t>(id) >= table.size())
        table.resize(static_cast<size_t>(id) + 256);
    table[static_cast<size_t>(id)].push_back(variable);
    return true;
}

void UnregisterFormatOption(int id, const int32_t *variable)
{
    auto &table = Table();
    if (id < 0 || static_cast<size_t>(id) >= table.size())
        return;
    auto &registrations = table[static_cast<size_t>(id)];
    // Searching from the back removes only the latest registration of this pointer, so a pointer
    // registered twice needs two calls; a pointer never registered changes nothing.
    const auto latest = std::find(registrations.rbegin(), registrations.rend(), variable);
    if (latest != registrations.rend())
        registrations.erase(std::next(latest).base());
}

int32_t GetOption(int id)
{
    const int32_t *variable = Variable(id);
    return variable ? *variable : InvalidOption;
}

bool SetOption(int id, int32_t value)
{
    int32_t *variable = Variable(id);
    // Clamping happens before the store, so reading the option back can give a different value
    // from the one passed in.
    if (!variable)
        return false;
    *variable = ClampedKitOption(id, value);
    return true;
}

void RegisterKitOptions()
{
    // The static initialiser runs the lambda once, so repeated calls add no second registrations.
    static const bool registered = [] {
        KitOptions &kit = Kit();
        RegisterFormatOption(ImagingColorReductionMask, &kit.ColorReductionMask);
        RegisterFormatOption(ImagingLoadOverrideFormat, &kit.LoadOverrideFormat);
        RegisterFormatOption(ImagingSaveOverrideFormat, &kit.SaveOverrideFormat);
        RegisterFormatOption(ImagingMipMapFilter, &kit.MipMapFilter);
        RegisterFormatOption(ImagingBinaryTreshold, &kit.BinaryTreshold);
        return true;
    }();
    (void)registered;
}

} // namespace Imaging

/*
 * Keeps two separate item maps, one filled while a picture is loaded and one a writer reads when
 * saving, and answers item and physical pixel size lookups on either. Store and Find both build
 * the map key through ItemKey, so an item stored for an image index is found only under that same
 * index. A physical pixel size is kept as three items (X, Y and unit) and is returned only when
 * all three are present and numeric, converted into the unit the caller asks for. GlobalMetadata
 * hands every caller the same function-local store.
 */
#include "ImagingMetadata.h"

#include "Format.h"

namespace Imaging {

namespace {

void Store(std::map<std::string, TMetadataItem> &items, const std::string &id, const TMetadataValue &value,
           int imageIndex)
{
    // operator[] creates the slot when it is missing, so storing the same id and index again
    // overwrites the earlier item instead of adding a second one.
    items[TMetadata::ItemKey(id, imageIndex)] = TMetadataItem{id, imageIndex, value};
}

const TMetadataItem *Find(const std::map<std::string, TMetadataItem> &items, const std::string &id, int imageIndex)
{
    const auto found = items.find(TMetadata::ItemKey(id, imageIndex));
    // The pointer points into the map, so it lives only until the matching Clear call empties that
    // map.
    return found == items.end() ? nullptr : &found->second;
}

// Pixels per metre in one unit.
double MetresPer(TResolutionUnit unit)
{
    // Gives the length of one unit in metres (an inch is 0.0254, a centimetre 0.01); the ratio of
    // two of these converts a count per unit.
    switch (unit) {
    case TResolutionUnit::ruDpi:
        return 0.0254;
    case TResolutionUnit::ruDpcm:
        return 0.01;
    case TResolutionUnit::ruDpm:
        break;
    }
    return 1;
}

std::optional<double> AsNumber(const TMetadataItem *item)
{
    if (!item)
        return std::nullopt;
    // Sizes are stored as double and the unit as int64_t; a text value counts as missing.
    if (const double *value = std::get_if<double>(&item->Value))
        return *value;
    if (const int64_t *value = std::get_if<int64_t>(&item->Value))
        return static_cast<double>(*value);
    return std::nullopt;
}

} // namespace

std::string TMetadata::ItemKey(const std::string &id, int imageIndex)
{
    // Image 0 keeps the bare identifier, so ("PhysicalPixelSizeX", 2) becomes PhysicalPixelSizeX/2
    // while index 0 stays PhysicalPixelSizeX.
    return imageIndex == 0 ? id : Format("%s/%d", {id, imageIndex});
}

void TMetadata::SetMetaItem(const std::string &id, const TMetadataValue &value, int imageIndex)
{
    Store(loaded_, id, value, imageIndex);
}

void TMetadata::SetMetaItemForSaving(const std::string &id, const TMetadataValue &value, int imageIndex)
{
    Store(forSaving_, id, value, imageIndex);
}

const TMetadataItem *TMetadata::MetaItem(const std::string &id, int imageIndex) const
{
    return Find(loaded_, id, imageIndex);
}

const TMetadataItem *TMetadata::MetaItemForSaving(const std::string &id, int imageIndex) const
{
    return Find(forSaving_, id, imageIndex);
}

void TMetadata::SetPhysicalPixelSize(TResolutionUnit unit, double xPerUnit, double yPerUnit, int imageIndex)
{
    SetMetaItem(MetaPhysicalPixelSizeX, xPerUnit, imageIndex);
    SetMetaItem(MetaPhysicalPixelSizeY, yPerUnit, imageIndex);
    // The unit goes in as an integer so that AsNumber reads it back and PhysicalPixelSizeIn can
    // range-check it.
    SetMetaItem(MetaPhysicalPixelSizeUnit, static_cast<int64_t>(unit), imageIndex);
}

std::optional<std::pair<double, double>>
TMetadata::PhysicalPixelSizeIn(const std::map<std::string, TMetadataItem> &items, TResolutionUnit unit, int imageIndex)
{
    const std::optional<double> x = AsNumber(Find(items, MetaPhysicalPixelSizeX, imageIndex));
    const std::optional<double> y = AsNumber(Find(items, MetaPhysicalPixelSizeY, imageIndex));
    const std::optional<double> stored = AsNumber(Find(items, MetaPhysicalPixelSizeUnit, imageIndex));
    // A missing item or a unit outside ruDpi..ruDpm gives nothing rather than a guessed size.
    if (!x || !y || !stored || *stored < 0 || *stored > static_cast<double>(TResolutionUnit::ruDpm))
        return std::nullopt;
    // Example: 300 stored in ruDpi and asked for in ruDpcm gives a factor of 0.01 / 0.0254, about
    // 0.3937, so 300 becomes about 118.11.
    const double factor = MetresPer(unit) / MetresPer(static_cast<TResolutionUnit>(*stored));
    return std::make_pair(*x * factor, *y * factor);
}

std::optional<std::pair<double, double>> TMetadata::GetPhysicalPixelSize(TResolutionUnit unit, int imageIndex) const
{
    return PhysicalPixelSizeIn(loaded_, unit, imageIndex);
}

void TMetadata::SetPhysicalPixelSizeForSaving(TResolutionUnit unit, double xPerUnit, double yPerUnit, int imageIndex)
{
    SetMetaItemForSaving(MetaPhysicalPixelSizeX, xPerUnit, imageIndex);
    SetMetaItemForSaving(MetaPhysicalPixelSizeY, yPerUnit, imageIndex);
    SetMetaItemForSaving(MetaPhysicalPixelSizeUnit, static_cast<int64_t>(unit), imageIndex);
}

std::optional<std::pair<double, double>> TMetadata::GetPhysicalPixelSizeForSaving(TResolutionUnit unit,
                                                                                  int imageIndex) const
{
    return PhysicalPixelSizeIn(forSaving_, unit, imageIndex);
}

void StoreMetadataItem(TMetadata &metadata, const std::string &id, const TMetadataValue &value, int imageIndex)
{
    // Writes into the loaded items, not into the items for saving.
    metadata.SetMetaItem(id, value, imageIndex);
}

TMetadata &GlobalMetadata()
{
    static TMetadata metadata;
    return metadata;
}

} // namespace Imaging

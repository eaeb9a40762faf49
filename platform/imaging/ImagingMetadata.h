#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace Imaging {

// A metadata value: a number, a floating-point number or a text.
using TMetadataValue = std::variant<int64_t, double, std::string>;

struct TMetadataItem {
    std::string Id;
    int ImageIndex = 0;
    TMetadataValue Value;
};

// Units a physical pixel size is stored in.
enum class TResolutionUnit { ruDpi, ruDpcm, ruDpm };

// Item identifiers of the physical pixel size and its unit.
inline constexpr const char *MetaPhysicalPixelSizeX = "PhysicalPixelSizeX";
inline constexpr const char *MetaPhysicalPixelSizeY = "PhysicalPixelSizeY";
inline constexpr const char *MetaPhysicalPixelSizeUnit = "PhysicalPixelSizeUnit";

// What was found while loading, and what a writer is to write. Items are keyed by identifier
// for image 0 and by "identifier/index" otherwise; storing under a key replaces its value.
class TMetadata {
public:
    static std::string ItemKey(const std::string &id, int imageIndex);

    void SetMetaItem(const std::string &id, const TMetadataValue &value, int imageIndex = 0);
    void SetMetaItemForSaving(const std::string &id, const TMetadataValue &value, int imageIndex = 0);
    const TMetadataItem *MetaItem(const std::string &id, int imageIndex = 0) const;
    const TMetadataItem *MetaItemForSaving(const std::string &id, int imageIndex = 0) const;
    const std::map<std::string, TMetadataItem> &LoadedItems() const { return loaded_; }
    const std::map<std::string, TMetadataItem> &ItemsForSaving() const { return forSaving_; }
    void ClearMetaItems() { loaded_.clear(); }
    void ClearMetaItemsForSaving() { forSaving_.clear(); }

    // Stores the size of one pixel as the number of pixels per unit, with the unit.
    void SetPhysicalPixelSize(TResolutionUnit unit, double xPerUnit, double yPerUnit, int imageIndex = 0);
    // The loaded pixel size converted into the unit asked for; nothing when none was stored.
    std::optional<std::pair<double, double>> GetPhysicalPixelSize(TResolutionUnit unit, int imageIndex = 0) const;

    // The same for the size a writer is to write.
    void SetPhysicalPixelSizeForSaving(TResolutionUnit unit, double xPerUnit, double yPerUnit, int imageIndex = 0);
    std::optional<std::pair<double, double>> GetPhysicalPixelSizeForSaving(TResolutionUnit unit,
                                                                           int imageIndex = 0) const;

private:
    static std::optional<std::pair<double, double>>
    PhysicalPixelSizeIn(const std::map<std::string, TMetadataItem> &items, TResolutionUnit unit, int imageIndex);

    std::map<std::string, TMetadataItem> loaded_;
    std::map<std::string, TMetadataItem> forSaving_;
};

// Stores an item found while loading into the metadata store.
void StoreMetadataItem(TMetadata &metadata, const std::string &id, const TMetadataValue &value, int imageIndex = 0);

// The store of format objects created without one of their own.
TMetadata &GlobalMetadata();

} // namespace Imaging

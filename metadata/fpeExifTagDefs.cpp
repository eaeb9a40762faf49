/*
 * Builds the EXIF tag definitions once, on first lookup, from a constant table, and rebuilds them
 * when the translation generation changes. Each row's TagID carries a directory group in its upper
 * 16 bits and the tag number in its lower 16, so 0x8769829A is tag 0x829A in group 0x8769, and one
 * tag number can be defined separately in several groups. FillExifTagDefinitions adds every row to
 * a single TTagDefList and records the first definition of each ID in a hash map. The lookup
 * functions go through FilledList, which fills the list when it is missing. FreeExifTagDefs drops
 * both the list and the map, and the next lookup builds them again.
 */
#include "fpeExifTagDefs.h"

#include "fpeExifData.h"
#include "fpestrconsts.h"

#include <memory>
#include <unordered_map>

using namespace fpestrconsts;

namespace {

// Degrees, minutes and seconds: 48° 51' 24.120"
constexpr const char *GpsPositionFormat = "%0:.0f\u00B0 %1:.0f' %2:.3f\"";

// One row of the table, passed field by field to TTagDefList::AddTag when the list is filled.
struct ExifTagRow {
    // Group in the upper 16 bits and tag number in the lower 16. Rows may repeat an ID, and only
    // the first one is reached through FindExifTagDef.
    uint32_t TagID;
    const char *Name;
    TTagType TagType;
    // Handed to AddTag unchanged. Rows use values from 1 up to 65535.
    uint16_t Count;
    TTagClass (*TagClass)(); // none: the type's default class
    bool ReadOnly;
    // Handed to AddTag as the definition's format text. Most rows give an empty string, and the
    // GPS position rows share GpsPositionFormat.
    const char *FormatString;
    // Called at each fill rather than stored as text, so the lookup text follows the translation
    // in force when the list is built. Rows without a list pass an empty std::string.
    std::string (*LookupList)();
};

// clang-format off
constexpr ExifTagRow ExifTagTable[] = {
    {0xA0050001, "InterOpIndex", ttString, 1, nullptr, false, "", nullptr},
    {0xA0050002, "InterOpVersion", ttBinary, 1, TagClassOf<TVersionTag>, false, "", nullptr},
    {0x000100FE, "SubfileType", ttUInt32, 1, nullptr, true, "", &rssubfiletypelkup},
    {0x00010100, "ImageWidth", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x87690100, "ImageWidth", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x00020100, "ThumbnailWidth", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x00010101, "ImageHeight", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x87690101, "ImageHeight", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x00020101, "ThumbnailHeight", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x00010101, "ImageLength", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x00020101, "ThumbnailLength", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x00010102, "BitsPerSample", ttUInt16, 1, nullptr, false, "", nullptr},
    {0x87690102, "BitsPerSample", ttUInt16, 1, nullptr, false, "", nullptr},
    {0x00010103, "Compression", ttUInt16, 1, nullptr, false, "", &rscompressionlkup},
    {0x87690103, "Compression", ttUInt16, 1, nullptr, false, "", &rscompressionlkup},
    {0x00020103, "ThumbnailCompression", ttUInt16, 1, nullptr, false, "", &rscompressionlkup},
    {0x00010106, "PhotometricInterpretation", ttUInt16, 1, nullptr, false, "", &rsphotometricintlkup},
    {0x00010107, "Thresholding", ttUInt16, 1, nullptr, false, "", &rsthresholdinglkup},
    {0x00010108, "CellWidth", ttUInt16, 1, nullptr, false, "", nullptr},
    {0x00010109, "CellHeight", ttUInt16, 1, nullptr, false, "", nullptr},
    {0x0001010A, "FillOrder", ttUInt16, 1, nullptr, false, "", &rsfillorderlkup},
    {0x0001010D, "DocumentName", ttString, 1, nullptr, false, "", nullptr},
    {0x0001010E, "ImageDescription", ttString, 1, nullptr, false, "", nullptr},
    {0x0001010F, "Make", ttString, 1, nullptr, false, "", nullptr},
    {0x8769010F, "Make", ttString, 1, nullptr, false, "", nullptr},
    {0x00010110, "Model", ttString, 1, nullptr, false, "", nullptr},
    {0x87690110, "Model", ttString, 1, nullptr, false, "", nullptr},
    {0x00010111, "StripOffsets", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x00010112, "Orientation", ttUInt16, 1, nullptr, false, "", &rsorientationlkup},
    {0x87690112, "Orientation", ttUInt16, 1, nullptr, false, "", &rsorientationlkup},
    {0x00020112, "Orientation", ttUInt16, 1, nullptr, false, "", &rsorientationlkup},
    {0x00010115, "SamplesPerPixel", ttUInt16, 1, nullptr, false, "", nullptr},
    {0x00010116, "RowsPerStrip", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x00010117, "StripByteCounts", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x00010118, "MinSampleValue", ttUInt16, 1, nullptr, false, "", nullptr},
    {0x00010119, "MaxSampleValue", ttUInt16, 1, nullptr, false, "", nullptr},
    {0x0001011A, "XResolution", ttURational, 1, nullptr, false, "", nullptr},
    {0x8769011A, "XResolution", ttURational, 1, nullptr, false, "", nullptr},
    {0x0002011A, "ThumbnailXResolution", ttURational, 1, nullptr, false, "", nullptr},
    {0x0001011B, "YResolution", ttURational, 1, nullptr, false, "", nullptr},
    {0x8769011B, "YResolution", ttURational, 1, nullptr, false, "", nullptr},
    {0x0002011B, "ThumbnailYResolution", ttURational, 1, nullptr, false, "", nullptr},
    {0x0001011C, "PlanarConfiguration", ttUInt16, 1, nullptr, false, "", &rsplanarconfigurationlkup},
    {0x0001011D, "PageName", ttString, 1, nullptr, false, "", nullptr},
    {0x0001011E, "XPosition", ttURational, 1, nullptr, false, "", nullptr},
    {0x0001011F, "YPosition", ttURational, 1, nullptr, false, "", nullptr},
    {0x00010128, "ResolutionUnit", ttUInt16, 1, nullptr, false, "", &rsresolutionunitlkup},
    {0x87690128, "ResolutionUnit", ttUInt16, 1, nullptr, false, "", &rsresolutionunitlkup},
    {0x00020128, "ThumbnailResolutionUnit", ttUInt16, 1, nullptr, false, "", &rsresolutionunitlkup},
    {0x00010129, "PageNumber", ttUInt16, 2, nullptr, false, "", nullptr},
    {0x0001012D, "TransferFunction", ttUInt16, 768, nullptr, false, "", nullptr},
    {0x00010131, "Software", ttString, 1, nullptr, false, "", nullptr},
    {0x87690131, "Software", ttString, 1, nullptr, false, "", nullptr},
    {0x00020131, "Software", ttString, 1, nullptr, false, "", nullptr},
    {0x00010132, "DateTime", ttString, 1, TagClassOf<TDateTimeTag>, false, "", nullptr},
    {0x87690132, "DateTime", ttString, 1, TagClassOf<TDateTimeTag>, false, "", nullptr},
    {0x00020132, "DateTime", ttString, 1, TagClassOf<TDateTimeTag>, false, "", nullptr},
    {0x0001013B, "Artist", ttString, 1, nullptr, false, "", nullptr},
    {0x8769013B, "Artist", ttString, 1, nullptr, false, "", nullptr},
    {0x0001013C, "HostComputer", ttString, 1, nullptr, false, "", nullptr},
    {0x0001013D, "Predictor", ttUInt16, 1, nullptr, false, "", &rspredictorlkup},
    {0x0001013E, "WhitePoint", ttURational, 2, nullptr, false, "", nullptr},
    {0x0001013F, "PrimaryChromaticities", ttURational, 6, nullptr, false, "", nullptr},
    {0x00010141, "HalftoneHints", ttUInt16, 2, nullptr, false, "", nullptr},
    {0x00010142, "TileWidth", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x00010143, "TileLength", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x0001014C, "InkSet", ttUInt32, 1, nullptr, false, "", &rsinksetlkup},
    {0x00010151, "TargetPrinter", ttUInt16, 1, nullptr, false, "", nullptr},
    {0x00020201, "ThumbnailOffset", ttUInt32, 1, TagClassOf<TOffsetTag>, false, "", nullptr},
    {0x00020202, "ThumbnailSize", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x00010211, "YCbCrCoefficients", ttURational, 3, nullptr, false, "", nullptr},
    {0x00010212, "YCbCrSubsamping", ttUInt16, 2, nullptr, false, "", nullptr},
    {0x00010213, "YCbCrPositioning", ttUInt16, 1, nullptr, false, "", &rsycbcrposlkup},
    {0x00020213, "YCbCrPositioning", ttUInt16, 1, nullptr, false, "", &rsycbcrposlkup},
    {0x00010214, "ReferenceBlackWhite", ttURational, 6, nullptr, false, "", nullptr},
    {0x000102BC, "ExtensibleMetadataPlatform", ttString, 1, nullptr, false, "", nullptr},
    {0xA0051000, "RelatedImageFileFormat", ttString, 1, nullptr, false, "", nullptr},
    {0xA0051001, "RelatedImageWidth", ttUInt16, 1, nullptr, false, "", nullptr},
    {0xA0051002, "RelatedImageHeight", ttUInt16, 1, nullptr, false, "", nullptr},
    {0x00014746, "Rating", ttUInt16, 1, nullptr, false, "", nullptr},
    {0x87694746, "Rating", ttUInt16, 1, nullptr, false, "", nullptr},
    {0x00014749, "RatingPercent", ttUInt16, 1, nullptr, false, "", nullptr},
    {0x87694749, "RatingPercent", ttUInt16, 1, nullptr, false, "", nullptr},
    {0x00018298, "Copyright", ttString, 1, nullptr, false, "", nullptr},
    {0x8769829A, "ExposureTime", ttURational, 1, TagClassOf<TExposureTimeTag>, false, "", nullptr},
    {0x8769829D, "FNumber", ttURational, 1, nullptr, false, "", nullptr},
    {0x000183BB, "IPTC/NAA", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x00018546, "SEMInfo", ttString, 1, nullptr, false, "", nullptr},
    {0x00018649, "PhotoShopSettings", ttBinary, 1, nullptr, false, "", nullptr},
    {0x00018769, "ExifOffset", ttUInt32, 1, TagClassOf<TSubIFDTag>, true, "", nullptr},
    {0x000183BB, "IPTC", ttBinary, 1, nullptr, false, "", nullptr},
    {0x87698822, "ExposureProgram", ttUInt16, 1, nullptr, false, "", &rsexposureprogramlkup},
    {0x87698824, "SpectralSensitivity", ttString, 1, nullptr, false, "", nullptr},
    {0x00018825, "GPSInfo", ttUInt32, 1, TagClassOf<TSubIFDTag>, false, "", nullptr},
    {0x87698827, "ISO", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x8769882A, "TimeZoneOffset", ttUInt16, 2, nullptr, false, "", nullptr},
    {0x8769882B, "SelfTimerMode", ttUInt16, 1, nullptr, false, "", nullptr},
    {0x87698830, "SensitivityType", ttUInt16, 1, nullptr, false, "", &rssensitivitytypelkup},
    {0x87698831, "StandardOutputSensitivity", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x87698832, "RecommendedExposureIndex", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x87698833, "ISOSpeed", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x87698834, "ISOSpeedLatitudeYYY", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x87698835, "ISOSpeedLatitudeZZZ", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x87699000, "ExifVersion", ttBinary, 4, TagClassOf<TVersionTag>, false, "", nullptr},
    {0x87699003, "DateTimeOriginal", ttString, 1, TagClassOf<TDateTimeTag>, false, "", nullptr},
    {0x87699004, "DateTimeDigitized", ttString, 1, TagClassOf<TDateTimeTag>, false, "", nullptr},
    {0x87699010, "OffsetTime", ttString, 1, nullptr, false, "", nullptr},
    {0x87699011, "OffsetTimeOriginal", ttString, 1, nullptr, false, "", nullptr},
    {0x87699012, "OffsetTimeDigitized", ttString, 1, nullptr, false, "", nullptr},
    {0x87699101, "ComponentsConfiguration", ttBinary, 1, TagClassOf<TComponentsConfigTag>, true, "", nullptr},
    {0x87699102, "CompressedBitsPerPixel", ttURational, 1, nullptr, false, "", nullptr},
    {0x87699201, "ShutterSpeedValue", ttSRational, 1, TagClassOf<TShutterSpeedTag>, false, "", nullptr},
    {0x87699202, "ApertureValue", ttURational, 1, TagClassOf<TApertureTag>, false, "F/%2:.1f", nullptr},
    {0x87699203, "BrightnessValue", ttSRational, 1, nullptr, false, "", nullptr},
    {0x87699204, "ExposureBiasValue", ttSRational, 1, nullptr, false, "", nullptr},
    {0x87699205, "MaxApertureValue", ttURational, 1, TagClassOf<TApertureTag>, false, "F/%2:.1f", nullptr},
    {0x87699206, "SubjectDistance", ttURational, 1, nullptr, false, "", nullptr},
    {0x87699207, "MeteringMode", ttUInt16, 1, nullptr, false, "", &rsmeteringmodelkup},
    {0x87699208, "LightSource", ttUInt16, 1, nullptr, false, "", &rslightsourcelkup},
    {0x87699209, "Flash", ttUInt16, 1, nullptr, false, "", &rsflashlkup},
    {0x8769920A, "FocalLength", ttURational, 1, nullptr, false, "%2:.1f mm", nullptr},
    {0x87699211, "ImageNumber", ttUInt32, 1, nullptr, false, "", nullptr},
    {0x87699212, "SecurityClassification", ttString, 1, nullptr, false, "", nullptr},
    {0x87699213, "ImageHistory", ttString, 1, nullptr, false, "", nullptr},
    {0x87699214, "SubjectArea", ttUInt16, 4, nullptr, false, "", nullptr},
    {0x8769927C, "MakerNote", ttBinary, 1, TagClassOf<TMakerNoteTag>, true, "", nullptr},
    {0x87699286, "UserComment", ttBinary, 1, TagClassOf<TUserCommentTag>, false, "", nullptr},
    {0x87699290, "SubSecTime", ttString, 1, nullptr, false, "", nullptr},
    {0x87699291, "SubSecTimeOriginal", ttString, 1, nullptr, false, "", nullptr},
    {0x87699292, "SubSecTimeDigitized", ttString, 1, nullptr, false, "", nullptr},
    {0x87699400, "Temperature", ttURational, 1, nullptr, false, "", nullptr},
    {0x87699401, "Humidity", ttURational, 1, nullptr, false, "", nullptr},
    {0x87699402, "Pressure", ttURational, 1, nullptr, false, "", nullptr},
    {0x87699403, "WaterDepth", ttSRational, 1, nullptr, false, "", nullptr},
    {0x87699404, "Acceleration", ttURational, 1, nullptr, false, "", nullptr},
    {0x87699405, "CameraElevationAngle", ttURational, 1, nullptr, false, "", nullptr},
    {0x00019C9B, "XPTitle", ttBinary, 1, TagClassOf<TXPTag>, false, "", nullptr},
    {0x00019C9C, "XPComment", ttBinary, 1, TagClassOf<TXPTag>, false, "", nullptr},
    {0x00019C9D, "XPAuthor", ttBinary, 1, TagClassOf<TXPTag>, false, "", nullptr},
    {0x00019C9E, "XPKeywords", ttBinary, 1, TagClassOf<TXPTag>, false, "", nullptr},
    {0x00019C9F, "XPSubject", ttBinary, 1, TagClassOf<TXPTag>, false, "", nullptr},
    {0x8769A000, "FlashPixVersion", ttBinary, 1, TagClassOf<TVersionTag>, false, "", nullptr},
    {0x8769A001, "ColorSpace", ttUInt16, 1, nullptr, false, "", &rscolorspacelkup},
    {0x8769A002, "ExifImageWidth", ttUInt16, 1, nullptr, false, "", nullptr},
    {0x8769A003, "ExifImageHeight", ttUInt16, 1, nullptr, false, "", nullptr},
    {0x8769A004, "RelatedSoundFile", ttString, 1, nullptr, false, "", nullptr},
    {0x8769A005, "InterOperabilityOffset", ttUInt32, 1, TagClassOf<TSubIFDTag>, true, "", nullptr},
    {0x8769A20B, "FlashEnergy", ttURational, 1, nullptr, false, "", nullptr},
    {0x8769A20C, "SpatialFrequencyResponse", ttBinary, 1, nullptr, false, "", nullptr},
    {0x8769A20E, "FocalPlaneXResolution", ttURational, 1, nullptr, false, "%2:f", nullptr},
    {0x8769A20F, "FocalPlaneYResolution", ttURational, 1, nullptr, false, "%2:f", nullptr},
    {0x8769A210, "FocalPlaneResolutionUnit", ttUInt16, 1, nullptr, false, "", &rsfocalplaneresunitlkup},
    {0x8769A211, "ImageNumber", ttBinary, 1, nullptr, false, "", nullptr},
    {0x8769A212, "SecurityClassification", ttString, 1, nullptr, false, "", nullptr},
    {0x8769A213, "ImageHistory", ttBinary, 1, nullptr, false, "", nullptr},
    {0x8769A214, "SubjectLocation", ttUInt16, 2, nullptr, false, "", nullptr},
    {0x8769A215, "ExposureIndex", ttURational, 1, nullptr, false, "", nullptr},
    {0x8769A217, "SensingMethod", ttUInt16, 1, nullptr, false, "", &rssensingmethodlkup},
    {0x8769A300, "FileSource", ttBinary, 1, nullptr, false, "", &rsfilesourcelkup},
    {0x8769A301, "SceneType", ttBinary, 1, nullptr, false, "", &rsscenetypelkup},
    {0x8769A302, "CFAPattern", ttBinary, 1, nullptr, false, "", nullptr},
    {0x8769A401, "CustomRendered", ttUInt16, 1, nullptr, false, "", &rscustomrenderedlkup},
    {0x8769A402, "ExposureMode", ttUInt16, 1, nullptr, false, "", &rsexposuremodelkup},
    {0x8769A403, "WhiteBalance", ttUInt16, 1, nullptr, false, "", &rsautomanual},
    {0x8769A404, "DigitalZoomRatio", ttURational, 1, nullptr, false, "", nullptr},
    {0x8769A405, "FocalLengthIn35mmFilm", ttUInt16, 1, nullptr, false, "%d mm", nullptr},
    {0x8769A406, "SceneCaptureType", ttUInt16, 1, nullptr, false, "", &rsscenecapturetypelkup},
    {0x8769A407, "GainControl", ttUInt16, 1, nullptr, false, "", &rsgaincontrollkup},
    {0x8769A408, "Contrast", ttUInt16, 1, nullptr, false, "", &rsnormallowhigh},
    {0x8769A409, "Saturation", ttUInt16, 1, nullptr, false, "", &rsnormallowhigh},
    {0x8769A40A, "Sharpness", ttUInt16, 1, nullptr, false, "", &rsnormalsofthard},
    {0x8769A40B, "DeviceSettingDescription", ttBinary, 1, nullptr, false, "", nullptr},
    {0x8769A40C, "SubjectDistanceRange", ttUInt16, 1, nullptr, false, "", &rssubjectdistancerangelkup},
    {0x8769A420, "ImageUniqueID", ttString, 1, nullptr, false, "", nullptr},
    {0x8769A430, "OwnerName", ttString, 1, nullptr, false, "", nullptr},
    {0x8769A431, "SerialNumber", ttString, 1, nullptr, false, "", nullptr},
    {0x8769A432, "LensInfo", ttURational, 4, nullptr, false, "", nullptr},
    {0x8769A433, "LensMake", ttString, 1, nullptr, false, "", nullptr},
    {0x8769A434, "LensModel", ttString, 1, nullptr, false, "", nullptr},
    {0x8769A435, "LensSerialNumber", ttString, 1, nullptr, false, "", nullptr},
    {0x8769A500, "Gamma", ttURational, 1, nullptr, false, "", nullptr},
    {0x0001C4A5, "PrintIM", ttBinary, 65535, nullptr, true, "", nullptr},
    {0x0001C6D2, "PanasonicTitle", ttBinary, 65535, nullptr, true, "", nullptr},
    {0x0001C6D3, "PanasonicTitle2", ttBinary, 65535, nullptr, true, "", nullptr},
    {0x8769EA1C, "Padding", ttBinary, 65535, nullptr, true, "", nullptr},
    {0x8769EA1D, "OffsetSchema", ttSInt32, 1, nullptr, true, "", nullptr},
    {0x88250000, "GPSVersionID", ttUInt8, 4, TagClassOf<TVersionTag>, false, "", nullptr},
    {0x88250001, "GPSLatitudeRef", ttString, 2, nullptr, false, "", &rsgpslatitudereflkup},
    {0x88250002, "GPSLatitude", ttURational, 3, TagClassOf<TGPSPositionTag>, false, GpsPositionFormat, nullptr},
    {0x88250003, "GPSLongitudeRef", ttString, 2, nullptr, false, "", &rsgpslongitudereflkup},
    {0x88250004, "GPSLongitude", ttURational, 3, TagClassOf<TGPSPositionTag>, false, GpsPositionFormat, nullptr},
    {0x88250005, "GPSAltitudeRef", ttUInt8, 1, nullptr, false, "", &rsgpsaltitudereflkup},
    {0x88250006, "GPSAltitude", ttURational, 1, nullptr, false, "", nullptr},
    {0x88250007, "GPSTimeStamp", ttURational, 3, nullptr, false, "", nullptr},
    {0x88250008, "GPSSatellites", ttString, 1, nullptr, false, "", nullptr},
    {0x88250009, "GPSStatus", ttString, 2, nullptr, false, "", nullptr},
    {0x8825000A, "GPSMeasureMode", ttString, 2, nullptr, false, "", &rsgpsmeasuremodelkup},
    {0x8825000B, "GPSDOP", ttURational, 1, nullptr, false, "", nullptr},
    {0x8825000C, "GPSSpeedRef", ttString, 2, nullptr, false, "", &rsgpsspeedreflkup},
    {0x8825000D, "GPSSpeed", ttURational, 1, nullptr, false, "", nullptr},
    {0x8825000E, "GPSTrackRef", ttString, 2, nullptr, false, "", &rsgpstrackreflkup},
    {0x8825000F, "GPSTrack", ttURational, 1, nullptr, false, "", nullptr},
    {0x88250010, "GPSImageDirectionRef", ttString, 2, nullptr, false, "", &rsgpstrackreflkup},
    {0x88250011, "GPSImageDirection", ttURational, 1, nullptr, false, "", nullptr},
    {0x88250012, "GPSMapDatum", ttString, 1, nullptr, false, "", nullptr},
    {0x88250013, "GPSDestLatitudeRef", ttString, 2, nullptr, false, "", &rsgpslatitudereflkup},
    {0x88250014, "GPSDestLatitude", ttURational, 3, TagClassOf<TGPSPositionTag>, false, GpsPositionFormat, nullptr},
    {0x88250015, "GPSDestLongitudeRef", ttString, 2, nullptr, false, "", &rsgpslongitudereflkup},
    {0x88250016, "GPSDestLongitude", ttURational, 3, TagClassOf<TGPSPositionTag>, false, GpsPositionFormat, nullptr},
    {0x88250017, "GPSDestBearingRef", ttString, 2, nullptr, false, "", &rsgpstrackreflkup},
    {0x88250018, "GPSDestBearing", ttURational, 1, nullptr, false, "", nullptr},
    {0x88250019, "GPSDestDistanceRef", ttString, 2, nullptr, false, "", &rsgpsdistancereflkup},
    {0x8825001A, "GPSDestDistance", ttURational, 1, nullptr, false, "", nullptr},
    {0x8825001B, "GPSProcessingMode", ttBinary, 1, nullptr, false, "", nullptr},
    {0x8825001C, "GPSAreaInformation", ttBinary, 1, nullptr, false, "", nullptr},
    {0x8825001D, "GPSDateStamp", ttString, 11, nullptr, false, "", nullptr},
    {0x8825001E, "GPSDifferential", ttUInt16, 1, nullptr, false, "", &rsgpsdatedifferentiallkup},
    {0x8825001F, "GPSHPositioningError", ttURational, 1, nullptr, false, "", nullptr},
};
// clang-format on

std::unique_ptr<TTagDefList> &DefinitionList()
{
    // A function-local static, so it is constructed on first call and does not depend on the order
    // in which globals are initialized. It is null before the first fill and again after
    // FreeExifTagDefs.
    static std::unique_ptr<TTagDefList> list;
    return list;
}

// The first definition of each TagID: readers look up every directory entry.
std::unordered_map<uint32_t, const TTagDef *> &DefinitionsByID()
{
    // Holds raw pointers to definitions owned by the list. It is cleared whenever the list is
    // cleared or reset, so an entry never outlives the fill that made it.
    static std::unordered_map<uint32_t, const TTagDef *> byID;
    return byID;
}

// The translation generation of the last fill. The first fill does not rest on this starting
// value, because FillExifTagDefinitions rebuilds whenever the list is null.
uint64_t filledForTranslation = 0;
// Counts rebuilds over the program's life, reported by ExifTagDefinitionFills. FreeExifTagDefs
// does not reset it.
int64_t fills = 0;

// Fills the list only when it is missing, that is, on first use or after FreeExifTagDefs. A new
// translation alone does not rebuild it here; that takes a call to FillExifTagDefinitions.
TTagDefList &FilledList()
{
    if (!DefinitionList())
        FillExifTagDefinitions();
    return *DefinitionList();
}

} // namespace

// Fills the list when it is missing or was built for another translation generation, and otherwise
// returns without touching anything.
void FillExifTagDefinitions()
{
    // Nothing can change a definition once it is in the list, so the list needs building again only for a new
    // translation of its texts: every container still sees the table as a fresh fill would give it.
    const uint64_t translation = TranslationGeneration();
    // A reference to the owning pointer, so the list created below is kept in the static.
    auto &list = DefinitionList();
    // Both conditions are needed. With an existing list and an unchanged generation, a second call
    // returns here and the fill count stays the same.
    if (list && filledForTranslation == translation)
        return;
    // The generation and the count are updated before the rebuild, so the count also covers a fill
    // that later throws.
    filledForTranslation = translation;
    ++fills;
    // The list object is created once and reused by later rebuilds. A TTagDefList reference from
    // ExifTagDefinitions stays valid across rebuilds and sees the new contents.
    if (!list)
        list = std::make_unique<TTagDefList>();
    // The old definitions are dropped before the table is added again, so a rebuild never doubles
    // the list. The ID map is cleared in the same step so it holds no pointers left over from the
    // earlier fill.
    list->Clear();
    DefinitionsByID().clear();
    // Rows are added in table order. That order decides which row wins for an ID that appears
    // twice.
    for (const ExifTagRow &row : ExifTagTable) {
        // The description and lookup text are fetched for each row at this moment. The tag class
        // function is called only when the row names one; otherwise nullptr leaves the choice to
        // the type's default.
        TTagDef *definition = list->AddTag(row.TagID, row.Name, row.TagType, row.Count, rsExifTagDescription(row.Name),
                                           row.LookupList ? row.LookupList() : std::string(), row.FormatString,
                                           row.TagClass ? row.TagClass() : nullptr, row.ReadOnly);
        // try_emplace keeps the first pointer for an ID. So 0x00010101 resolves to ImageHeight
        // rather than ImageLength, and 0x000183BB resolves to the ttUInt32 IPTC/NAA row rather
        // than the ttBinary IPTC row.
        DefinitionsByID().try_emplace(row.TagID, definition);
    }
}

// Looks up a definition by its full group-plus-tag ID through the hash map, in constant time on
// average.
const TTagDef *FindExifTagDef(uint32_t tagID)
{
    // Called only for its side effect, so the map is filled before the search.
    FilledList();
    // For example, 0x8769829A finds ExposureTime. An ID that is not in the table, or a tag number
    // given without its group, gives nullptr.
    const auto found = DefinitionsByID().find(tagID);
    return found == DefinitionsByID().end() ? nullptr : found->second;
}

// Searches the list by name. Several rows share a name under different groups, such as ImageWidth
// under 0x0001 and 0x8769, and which of them comes back depends on TTagDefList::FindByName.
const TTagDef *FindExifTagDefByName(const std::string &name)
{
    // Goes through FilledList, so a search by name also triggers the first fill.
    return FilledList().FindByName(name);
}

// Searches by the 16-bit tag number alone. Numbers such as 0x0112 are defined in several groups,
// and the list's FindByTagNumber decides which definition is returned.
const TTagDef *FindExifTagDefWithoutParent(uint16_t tagNumber)
{
    // Goes through FilledList, so this search can also be the one that fills the list.
    return FilledList().FindByTagNumber(tagNumber);
}

// Returns the whole list, filling it first when needed. The reference stays valid until
// FreeExifTagDefs resets the owning pointer.
const TTagDefList &ExifTagDefinitions()
{
    // The reference points at the static's current object, which later rebuilds reuse and refill.
    return FilledList();
}

// A caller can compare this count before and after a call to see whether the definitions were
// rebuilt.
int64_t ExifTagDefinitionFills()
{
    // Only FillExifTagDefinitions raises this count.
    return fills;
}

// Releases the definitions. Any later lookup fills them again and raises the fill count.
void FreeExifTagDefs()
{
    // The map is emptied first so it never holds pointers into a list that has already been
    // destroyed.
    DefinitionsByID().clear();
    // Resetting the pointer destroys the list object. References obtained earlier from
    // ExifTagDefinitions must not be used after this.
    DefinitionList().reset();
}

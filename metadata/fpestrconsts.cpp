/*
 * Supplies the user-visible texts of the metadata code, each translated on every call through Qt's
 * translation system under the context "fpestrconsts". These are error messages with printf-style
 * placeholders, descriptions of EXIF tags looked up by tag name, and "code:text" lookup lists for
 * coded tag values. TranslationGeneration gives callers a counter that grows whenever the
 * application's language may have changed, so that texts they keep can be fetched again. The only
 * thing kept here is the tag-name index, and it holds untranslated source texts.
 */
#include "fpestrconsts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <string_view>
#include <unordered_map>

namespace fpestrconsts {

namespace {

// Translates at call time, so a translator installed later takes effect on the next call. With no
// translator, or no entry for the text, Qt returns the source text unchanged. The context must
// stay "fpestrconsts" to match the QT_TRANSLATE_NOOP markers collected by the translation tools.
std::string Tr(const char *text)
{
    return QCoreApplication::translate("fpestrconsts", text).toStdString();
}

// Atomic because it may be read and raised from any thread. It only grows, so a value that differs
// from one seen earlier means texts fetched since then may be stale.
std::atomic<uint64_t> translationGeneration{0};

// Installing or removing a translator sends the application a language change.
class LanguageChangeCounter : public QObject {
public:
    using QObject::QObject;

protected:
    // Counts only language-change events delivered to the application object itself. It returns
    // false, so the event still reaches the application and any other filter.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange)
            ++translationGeneration;
        return false;
    }
};

} // namespace

uint64_t TranslationGeneration()
{
    // Without an application no translator can be installed. A counter lives as long as the application it
    // watches; one that cannot be installed from this thread leaves every call a change.
    static QPointer<QCoreApplication> watched;
    // The QPointer turns null when the application it watched is destroyed, so a later application
    // is seen as new and gets its own filter.
    QCoreApplication *application = QCoreApplication::instance();
    if (application && application != watched) {
        // Qt requires an event filter to live in the thread of the object it watches. From another
        // thread nothing is installed, and the raised value makes the caller treat its texts as
        // stale on each call.
        if (QThread::currentThread() != application->thread())
            return ++translationGeneration;
        // Parented to the application, so the filter is deleted together with it.
        application->installEventFilter(new LanguageChangeCounter(application));
        watched = application;
        // Translators installed before the filter existed sent changes nobody counted, so starting
        // to watch counts as one change.
        ++translationGeneration;
    }
    // While the same application stays watched, the value changes only through the filter.
    return translationGeneration;
}

std::string rsTagNoFloatValue()
{
    // The returned text still holds its %s placeholder for the tag name; translations must keep
    // it.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" does not return a float value"));
}
std::string rsTagNoFloatArray()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" does not return a float array."));
}
std::string rsTagNoIntegerValue()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" does not return an integer"));
}
std::string rsTagNoIntegerArray()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" does not return an integer array."));
}
std::string rsTagNoRationalValue()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" does not return a rational value"));
}
std::string rsTagNoRationalArray()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" does not return a rational array."));
}
std::string rsCannotAssignFloat()
{
    // Like every message here, the text passes through Tr unformatted, so its %s survives
    // translation only if the translator keeps it.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Cannot assign a float value to tag \"%s\"."));
}
std::string rsCannotAssignFloatArray()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Cannot assign a float array to tag \"%s\"."));
}
std::string rsCannotAssignInteger()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Cannot assign an integer value to tag \"%s\"."));
}
std::string rsCannotAssignIntegerArray()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Cannot assign an integer array to tag \"%s\"."));
}
std::string rsCannotAssignRational()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Cannot assign an rational value to tag \"%s\"."));
}
std::string rsCannotAssignRationalArray()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Cannot assign a rational array to tag \"%s\"."));
}
std::string rsTagTypeNotSupported()
{
    // The bracketed prefix is part of the source text and is translated along with it.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "[TTagDefList.AddTag] TagType not supported."));
}
std::string rsValueOutOfRange()
{
    // Two placeholders in the order %d then %s: the value comes before the tag name, so the
    // arguments must follow that order.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Value %d out of range for tag \"%s\""));
}
std::string rsTagTypeNotAllowedForIntegerTag()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "TagType not allowed for TIntegerTag"));
}
std::string rsUnknownValueInTag()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Unknown value in tag \"%s\""));
}
std::string rsTagTypeNotAllowedForFloatTag()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "TagType not allowed for TFloatTag"));
}
std::string rsTagTypeNotAllowedForFloatTagNamed()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "TagType not allowed for TFloatTag \"%s\""));
}
std::string rsTagHasNonIntegerValue()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" has a non-integer value."));
}
std::string rsTagHasNonIntegerValues()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" contains non-integer values."));
}
std::string rsNoNegativeUnsignedRationals()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "No negative values for unsigned-rational tags."));
}
std::string rsInvalidGpsPosition()
{
    // %s takes the whole rejected text, which appears inside the quotes.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "\"%s\" is not a valid GPS position string."));
}
std::string rsJisUserCommentNotSupported()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "JIS-encoded user comment is not supported."));
}
std::string rsTagTypeNotAllowedForMakerNoteIntegerTag()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag type not allowed for TMakerNoteIntegerTag"));
}
std::string rsTagTypeNotAllowedForMakerNoteFloatTag()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag type not allowed for TMakerNoteFloatTag"));
}

std::string rsUnknown()
{
    // A single word with no placeholder.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Unknown"));
}

std::string rsOnlyJpegThumbnails()
{
    // The thumbnail messages that follow have no placeholders.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Only jpeg images accepted for thumbnail."));
}
std::string rsThumbnailTooLarge()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Thumbnail too large."));
}
std::string rsCouldNotReadThumbnail()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Could not read thumbnail image."));
}
std::string rsErrorWritingThumbnail()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Error writing thumbnail image to stream."));
}

std::string rsFileNotFound()
{
    // %s takes the file name, shown inside quotes.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "File \"%s\" not found."));
}
std::string rsUnknownImageFormat()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Unknown image format."));
}

std::string rsMoreThumbnailTagsThanExpected()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "More thumbnail tags than expected."));
}
std::string rsIncompleteIFDRecord()
{
    // %d takes the stream position as a decimal number.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Read incomplete IFD record at stream position %d."));
}
std::string rsIncorrectTagType()
{
    // Four placeholders in order: tag type, index, tag ID and file name. $%.04x prints the ID
    // after a literal $ as at least four lower-case hex digits; for example, 271 gives "$010f".
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Incorrect tag type %d: Index=%d, TagID=$%.04x, File:\"%s\""));
}
std::string rsDirectoryAlreadyRead()
{
    // %d takes the directory's stream position; the same holds for the next message.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Directory at stream position %d was read before; skipped."));
}
std::string rsDirectoriesNestedTooDeeply()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Directory at stream position %d is nested too deeply; skipped."));
}
std::string rsTagDataPastEnd()
{
    // $%.4x prints like $%.04x above: tag 4660 gives "$1234". Then %d takes the stream position.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Data of tag $%.4x at stream position %d runs past the end; skipped."));
}
std::string rsTooManyDirectoryEntries()
{
    // This message and the next one report that reading stopped early and carry no placeholder.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Too many directory entries; the rest is not read."));
}
std::string rsTooMuchTagData()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "More tag data than the block holds; the rest is not read."));
}
std::string rsUnknownTagSkipped()
{
    // $%.4x takes the tag ID and %d the datatype number.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Unknown tag $%.4x has invalid datatype (%d); skipped."));
}
std::string rsThumbnailSkipped()
{
    // %s takes the reason, so the result reads "Thumbnail skipped: " followed by it.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Thumbnail skipped: %s"));
}
std::string rsIptcTagSkipped()
{
    // %s takes the reason, as in the thumbnail message above.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "IPTC tag skipped: %s"));
}

namespace {

// Pairs an EXIF tag name with its untranslated English description. QT_TRANSLATE_NOOP yields the
// plain literal, so both fields point to string literals with static storage.
struct TagDescription {
    const char *TagName;
    const char *Text;
};

// clang-format off
constexpr TagDescription ExifTagDescriptions[] = {
    {"InterOpIndex", QT_TRANSLATE_NOOP("fpestrconsts", "Interoperabiliy index")},
    {"InterOpVersion", QT_TRANSLATE_NOOP("fpestrconsts", "Interoperability version")},
    {"ImageWidth", QT_TRANSLATE_NOOP("fpestrconsts", "Image width")},
    {"ThumbnailWidth", QT_TRANSLATE_NOOP("fpestrconsts", "Thumbnail width")},
    {"ImageHeight", QT_TRANSLATE_NOOP("fpestrconsts", "Image height")},
    {"ThumbnailHeight", QT_TRANSLATE_NOOP("fpestrconsts", "Thumbnail height")},
    {"ImageLength", QT_TRANSLATE_NOOP("fpestrconsts", "Image height")},
    {"ThumbnailLength", QT_TRANSLATE_NOOP("fpestrconsts", "Thumbnail height")},
    {"BitsPerSample", QT_TRANSLATE_NOOP("fpestrconsts", "Bits per sample")},
    {"Compression", QT_TRANSLATE_NOOP("fpestrconsts", "Compression")},
    {"ThumbnailCompression", QT_TRANSLATE_NOOP("fpestrconsts", "Compression")},
    {"PhotometricInterpretation", QT_TRANSLATE_NOOP("fpestrconsts", "Photometric interpretation")},
    {"Thresholding", QT_TRANSLATE_NOOP("fpestrconsts", "Thresholding")},
    {"CellWidth", QT_TRANSLATE_NOOP("fpestrconsts", "Cell width")},
    {"CellHeight", QT_TRANSLATE_NOOP("fpestrconsts", "Cell height")},
    {"FillOrder", QT_TRANSLATE_NOOP("fpestrconsts", "Fill order")},
    {"DocumentName", QT_TRANSLATE_NOOP("fpestrconsts", "Document name")},
    {"ImageDescription", QT_TRANSLATE_NOOP("fpestrconsts", "Image description")},
    {"Make", QT_TRANSLATE_NOOP("fpestrconsts", "Make")},
    {"Model", QT_TRANSLATE_NOOP("fpestrconsts", "Model")},
    {"StripOffsets", QT_TRANSLATE_NOOP("fpestrconsts", "Strip offsets")},
    {"Orientation", QT_TRANSLATE_NOOP("fpestrconsts", "Orientation")},
    {"SamplesPerPixel", QT_TRANSLATE_NOOP("fpestrconsts", "Samples per pixel")},
    {"RowsPerStrip", QT_TRANSLATE_NOOP("fpestrconsts", "Rows per strip")},
    {"StripByteCounts", QT_TRANSLATE_NOOP("fpestrconsts", "Strip byte counts")},
    {"MinSampleValue", QT_TRANSLATE_NOOP("fpestrconsts", "Min sample value")},
    {"MaxSampleValue", QT_TRANSLATE_NOOP("fpestrconsts", "Max sample value")},
    {"XResolution", QT_TRANSLATE_NOOP("fpestrconsts", "X resolution")},
    {"ThumbnailXResolution", QT_TRANSLATE_NOOP("fpestrconsts", "X resolution")},
    {"YResolution", QT_TRANSLATE_NOOP("fpestrconsts", "Y resolution")},
    {"ThumbnailYResolution", QT_TRANSLATE_NOOP("fpestrconsts", "Y resolution")},
    {"PlanarConfiguration", QT_TRANSLATE_NOOP("fpestrconsts", "Planar configuration")},
    {"PageName", QT_TRANSLATE_NOOP("fpestrconsts", "Page name")},
    {"XPosition", QT_TRANSLATE_NOOP("fpestrconsts", "X position")},
    {"YPosition", QT_TRANSLATE_NOOP("fpestrconsts", "Y position")},
    {"ResolutionUnit", QT_TRANSLATE_NOOP("fpestrconsts", "Resolution unit")},
    {"ThumbnailResolutionUnit", QT_TRANSLATE_NOOP("fpestrconsts", "Resolution unit")},
    {"PageNumber", QT_TRANSLATE_NOOP("fpestrconsts", "Page number")},
    {"TransferFunction", QT_TRANSLATE_NOOP("fpestrconsts", "Transfer function")},
    {"Software", QT_TRANSLATE_NOOP("fpestrconsts", "Software")},
    {"DateTime", QT_TRANSLATE_NOOP("fpestrconsts", "Date/time")},
    {"Artist", QT_TRANSLATE_NOOP("fpestrconsts", "Artist")},
    {"HostComputer", QT_TRANSLATE_NOOP("fpestrconsts", "Host computer")},
    {"Predictor", QT_TRANSLATE_NOOP("fpestrconsts", "Predictor")},
    {"WhitePoint", QT_TRANSLATE_NOOP("fpestrconsts", "White point")},
    {"PrimaryChromaticities", QT_TRANSLATE_NOOP("fpestrconsts", "Primary chromaticities")},
    {"HalftoneHints", QT_TRANSLATE_NOOP("fpestrconsts", "Half-tone hints")},
    {"TileWidth", QT_TRANSLATE_NOOP("fpestrconsts", "Tile width")},
    {"TileLength", QT_TRANSLATE_NOOP("fpestrconsts", "Tile length")},
    {"InkSet", QT_TRANSLATE_NOOP("fpestrconsts", "Ink set")},
    {"TargetPrinter", QT_TRANSLATE_NOOP("fpestrconsts", "Target printer")},
    {"ThumbnailOffset", QT_TRANSLATE_NOOP("fpestrconsts", "Thumbnail offset")},
    {"ThumbnailSize", QT_TRANSLATE_NOOP("fpestrconsts", "Thumbnail size")},
    {"YCbCrCoefficients", QT_TRANSLATE_NOOP("fpestrconsts", "YCbCr coefficients")},
    {"YCbCrSubsamping", QT_TRANSLATE_NOOP("fpestrconsts", "YCbCr subsampling")},
    {"YCbCrPositioning", QT_TRANSLATE_NOOP("fpestrconsts", "YCbCr positioning")},
    {"ReferenceBlackWhite", QT_TRANSLATE_NOOP("fpestrconsts", "Reference black & white")},
    {"ExtensibleMetadataPlatform", QT_TRANSLATE_NOOP("fpestrconsts", "Extensible metadata platform")},
    {"RelatedImageFileFormat", QT_TRANSLATE_NOOP("fpestrconsts", "Related image file format")},
    {"RelatedImageWidth", QT_TRANSLATE_NOOP("fpestrconsts", "Related image width")},
    {"RelatedImageHeight", QT_TRANSLATE_NOOP("fpestrconsts", "Related image height")},
    {"Rating", QT_TRANSLATE_NOOP("fpestrconsts", "Rating")},
    {"RatingPercent", QT_TRANSLATE_NOOP("fpestrconsts", "Rating (%)")},
    {"Copyright", QT_TRANSLATE_NOOP("fpestrconsts", "Copyright")},
    {"ExposureTime", QT_TRANSLATE_NOOP("fpestrconsts", "Exposure time")},
    {"FNumber", QT_TRANSLATE_NOOP("fpestrconsts", "F number")},
    {"IPTC/NAA", QT_TRANSLATE_NOOP("fpestrconsts", "IPTC/NAA")},
    {"SEMInfo", QT_TRANSLATE_NOOP("fpestrconsts", "SEM info")},
    {"ExifOffset", QT_TRANSLATE_NOOP("fpestrconsts", "EXIF offset")},
    {"IPTC", QT_TRANSLATE_NOOP("fpestrconsts", "IPTC/NAA")},
    {"ExposureProgram", QT_TRANSLATE_NOOP("fpestrconsts", "Exposure program")},
    {"SpectralSensitivity", QT_TRANSLATE_NOOP("fpestrconsts", "Spectral sensitivity")},
    {"GPSInfo", QT_TRANSLATE_NOOP("fpestrconsts", "GPS info")},
    {"ISO", QT_TRANSLATE_NOOP("fpestrconsts", "ISO")},
    {"TimeZoneOffset", QT_TRANSLATE_NOOP("fpestrconsts", "Time zone offset")},
    {"SelfTimerMode", QT_TRANSLATE_NOOP("fpestrconsts", "Self-timer mode")},
    {"SensitivityType", QT_TRANSLATE_NOOP("fpestrconsts", "Sensitivity type")},
    {"StandardOutputSensitivity", QT_TRANSLATE_NOOP("fpestrconsts", "Standard output sensitivity")},
    {"RecommendedExposureIndex", QT_TRANSLATE_NOOP("fpestrconsts", "Recommended exposure index")},
    {"ISOSpeed", QT_TRANSLATE_NOOP("fpestrconsts", "ISO speed")},
    {"ISOSpeedLatitudeYYY", QT_TRANSLATE_NOOP("fpestrconsts", "ISO latitude yyy")},
    {"ISOSpeedLatitudeZZZ", QT_TRANSLATE_NOOP("fpestrconsts", "ISO speed latitude zzz")},
    {"ExifVersion", QT_TRANSLATE_NOOP("fpestrconsts", "EXIF version")},
    {"DateTimeOriginal", QT_TRANSLATE_NOOP("fpestrconsts", "Date/time original")},
    {"DateTimeDigitized", QT_TRANSLATE_NOOP("fpestrconsts", "Date/time digitized")},
    {"OffsetTime", QT_TRANSLATE_NOOP("fpestrconsts", "Time zone for date/time")},
    {"OffsetTimeOriginal", QT_TRANSLATE_NOOP("fpestrconsts", "Time zone for date/time original")},
    {"OffsetTimeDigitized", QT_TRANSLATE_NOOP("fpestrconsts", "Time zone for date/time digitized")},
    {"ComponentsConfiguration", QT_TRANSLATE_NOOP("fpestrconsts", "Components configuration")},
    {"CompressedBitsPerPixel", QT_TRANSLATE_NOOP("fpestrconsts", "Compressed bits per pixel")},
    {"ShutterSpeedValue", QT_TRANSLATE_NOOP("fpestrconsts", "Shutter speed value")},
    {"ApertureValue", QT_TRANSLATE_NOOP("fpestrconsts", "Aperture value")},
    {"BrightnessValue", QT_TRANSLATE_NOOP("fpestrconsts", "Brightness value")},
    {"ExposureBiasValue", QT_TRANSLATE_NOOP("fpestrconsts", "Exposure bias value")},
    {"MaxApertureValue", QT_TRANSLATE_NOOP("fpestrconsts", "Max aperture value")},
    {"SubjectDistance", QT_TRANSLATE_NOOP("fpestrconsts", "Subject distance")},
    {"MeteringMode", QT_TRANSLATE_NOOP("fpestrconsts", "Metering mode")},
    {"LightSource", QT_TRANSLATE_NOOP("fpestrconsts", "Light source")},
    {"Flash", QT_TRANSLATE_NOOP("fpestrconsts", "Flash")},
    {"FocalLength", QT_TRANSLATE_NOOP("fpestrconsts", "Focal length")},
    {"ImageNumber", QT_TRANSLATE_NOOP("fpestrconsts", "Image number")},
    {"SecurityClassification", QT_TRANSLATE_NOOP("fpestrconsts", "Security classification")},
    {"ImageHistory", QT_TRANSLATE_NOOP("fpestrconsts", "Image history")},
    {"SubjectArea", QT_TRANSLATE_NOOP("fpestrconsts", "Subject area")},
    {"MakerNote", QT_TRANSLATE_NOOP("fpestrconsts", "Maker note")},
    {"UserComment", QT_TRANSLATE_NOOP("fpestrconsts", "User comment")},
    {"SubSecTime", QT_TRANSLATE_NOOP("fpestrconsts", "Fractional seconds of date/time")},
    {"SubSecTimeOriginal", QT_TRANSLATE_NOOP("fpestrconsts", "Fractional seconds of date/time original")},
    {"SubSecTimeDigitized", QT_TRANSLATE_NOOP("fpestrconsts", "Fractional seconds of date/time digitized")},
    {"Temperature", QT_TRANSLATE_NOOP("fpestrconsts", "Temperature")},
    {"Humidity", QT_TRANSLATE_NOOP("fpestrconsts", "Humidity")},
    {"Pressure", QT_TRANSLATE_NOOP("fpestrconsts", "Pressure")},
    {"WaterDepth", QT_TRANSLATE_NOOP("fpestrconsts", "Water depth")},
    {"Acceleration", QT_TRANSLATE_NOOP("fpestrconsts", "Acceleration")},
    {"CameraElevationAngle", QT_TRANSLATE_NOOP("fpestrconsts", "Camera elevation angle")},
    {"FlashPixVersion", QT_TRANSLATE_NOOP("fpestrconsts", "FlashPix version")},
    {"ColorSpace", QT_TRANSLATE_NOOP("fpestrconsts", "Color space")},
    {"ExifImageWidth", QT_TRANSLATE_NOOP("fpestrconsts", "EXIF image width")},
    {"ExifImageHeight", QT_TRANSLATE_NOOP("fpestrconsts", "EXIF image height")},
    {"RelatedSoundFile", QT_TRANSLATE_NOOP("fpestrconsts", "Related sound file")},
    {"InterOperabilityOffset", QT_TRANSLATE_NOOP("fpestrconsts", "Interoperability offset")},
    {"FlashEnergy", QT_TRANSLATE_NOOP("fpestrconsts", "Flash energy")},
    {"SpatialFrequencyResponse", QT_TRANSLATE_NOOP("fpestrconsts", "Spatial frequency response")},
    {"FocalPlaneXResolution", QT_TRANSLATE_NOOP("fpestrconsts", "Focal plane X resolution")},
    {"FocalPlaneYResolution", QT_TRANSLATE_NOOP("fpestrconsts", "Focal plane Y resolution")},
    {"FocalPlaneResolutionUnit", QT_TRANSLATE_NOOP("fpestrconsts", "Focal plane resolution unit")},
    {"SubjectLocation", QT_TRANSLATE_NOOP("fpestrconsts", "Subject location")},
    {"ExposureIndex", QT_TRANSLATE_NOOP("fpestrconsts", "Exposure index")},
    {"SensingMethod", QT_TRANSLATE_NOOP("fpestrconsts", "Sensing method")},
    {"FileSource", QT_TRANSLATE_NOOP("fpestrconsts", "File source")},
    {"SceneType", QT_TRANSLATE_NOOP("fpestrconsts", "Scene type")},
    {"CFAPattern", QT_TRANSLATE_NOOP("fpestrconsts", "CFA pattern")},
    {"CustomRendered", QT_TRANSLATE_NOOP("fpestrconsts", "Custom rendered")},
    {"ExposureMode", QT_TRANSLATE_NOOP("fpestrconsts", "Exposure mode")},
    {"WhiteBalance", QT_TRANSLATE_NOOP("fpestrconsts", "White balance")},
    {"DigitalZoomRatio", QT_TRANSLATE_NOOP("fpestrconsts", "Digital zoom ratio")},
    {"FocalLengthIn35mmFilm", QT_TRANSLATE_NOOP("fpestrconsts", "Focal length in35mm film")},
    {"SceneCaptureType", QT_TRANSLATE_NOOP("fpestrconsts", "Scene capture type")},
    {"GainControl", QT_TRANSLATE_NOOP("fpestrconsts", "Gain control")},
    {"Contrast", QT_TRANSLATE_NOOP("fpestrconsts", "Contrast")},
    {"Saturation", QT_TRANSLATE_NOOP("fpestrconsts", "Saturation")},
    {"Sharpness", QT_TRANSLATE_NOOP("fpestrconsts", "Sharpness")},
    {"DeviceSettingDescription", QT_TRANSLATE_NOOP("fpestrconsts", "Device setting description")},
    {"SubjectDistanceRange", QT_TRANSLATE_NOOP("fpestrconsts", "Subject distance range")},
    {"ImageUniqueID", QT_TRANSLATE_NOOP("fpestrconsts", "Unique image ID")},
    {"OwnerName", QT_TRANSLATE_NOOP("fpestrconsts", "Owner name")},
    {"SerialNumber", QT_TRANSLATE_NOOP("fpestrconsts", "Serial number")},
    {"LensInfo", QT_TRANSLATE_NOOP("fpestrconsts", "Lens info")},
    {"LensMake", QT_TRANSLATE_NOOP("fpestrconsts", "Lens make")},
    {"LensModel", QT_TRANSLATE_NOOP("fpestrconsts", "Lens model")},
    {"LensSerialNumber", QT_TRANSLATE_NOOP("fpestrconsts", "Lens serial number")},
    {"Gamma", QT_TRANSLATE_NOOP("fpestrconsts", "Gamma")},
    {"GPSVersionID", QT_TRANSLATE_NOOP("fpestrconsts", "GPS version ID")},
    {"GPSLatitudeRef", QT_TRANSLATE_NOOP("fpestrconsts", "GPS latitude reference")},
    {"GPSLatitude", QT_TRANSLATE_NOOP("fpestrconsts", "GPS latitude")},
    {"GPSLongitudeRef", QT_TRANSLATE_NOOP("fpestrconsts", "GPS longitude reference")},
    {"GPSLongitude", QT_TRANSLATE_NOOP("fpestrconsts", "GPS longitude")},
    {"GPSAltitudeRef", QT_TRANSLATE_NOOP("fpestrconsts", "GPS altitude reference")},
    {"GPSAltitude", QT_TRANSLATE_NOOP("fpestrconsts", "GPS altitude")},
    {"GPSTimeStamp", QT_TRANSLATE_NOOP("fpestrconsts", "GPS time stamp")},
    {"GPSSatellites", QT_TRANSLATE_NOOP("fpestrconsts", "GPS satellites")},
    {"GPSStatus", QT_TRANSLATE_NOOP("fpestrconsts", "GPS status")},
    {"GPSMeasureMode", QT_TRANSLATE_NOOP("fpestrconsts", "GPS measurement mode")},
    {"GPSDOP", QT_TRANSLATE_NOOP("fpestrconsts", "GPS DOP")},
    {"GPSSpeedRef", QT_TRANSLATE_NOOP("fpestrconsts", "GPS speed reference")},
    {"GPSSpeed", QT_TRANSLATE_NOOP("fpestrconsts", "GPS speed")},
    {"GPSTrackRef", QT_TRANSLATE_NOOP("fpestrconsts", "GPS track reference")},
    {"GPSTrack", QT_TRANSLATE_NOOP("fpestrconsts", "GPS track")},
    {"GPSImageDirectionRef", QT_TRANSLATE_NOOP("fpestrconsts", "GPS image direction reference")},
    {"GPSImageDirection", QT_TRANSLATE_NOOP("fpestrconsts", "GPS image direction")},
    {"GPSMapDatum", QT_TRANSLATE_NOOP("fpestrconsts", "GPS map datum")},
    {"GPSDestLatitudeRef", QT_TRANSLATE_NOOP("fpestrconsts", "GPS destination latitude reference")},
    {"GPSDestLatitude", QT_TRANSLATE_NOOP("fpestrconsts", "GPS destination latitude")},
    {"GPSDestLongitudeRef", QT_TRANSLATE_NOOP("fpestrconsts", "GPS destination longitude reference")},
    {"GPSDestLongitude", QT_TRANSLATE_NOOP("fpestrconsts", "GPS destination longitude")},
    {"GPSDestBearingRef", QT_TRANSLATE_NOOP("fpestrconsts", "GPS destination bearing reference")},
    {"GPSDestBearing", QT_TRANSLATE_NOOP("fpestrconsts", "GPS destination bearing")},
    {"GPSDestDistanceRef", QT_TRANSLATE_NOOP("fpestrconsts", "GPS destination distance reference")},
    {"GPSDestDistance", QT_TRANSLATE_NOOP("fpestrconsts", "GPS destination distance")},
    {"GPSProcessingMode", QT_TRANSLATE_NOOP("fpestrconsts", "GPS processing mode")},
    {"GPSAreaInformation", QT_TRANSLATE_NOOP("fpestrconsts", "Area information")},
    {"GPSDateStamp", QT_TRANSLATE_NOOP("fpestrconsts", "GPS date stamp")},
    {"GPSDifferential", QT_TRANSLATE_NOOP("fpestrconsts", "GPS date differential")},
    {"GPSHPositioningError", QT_TRANSLATE_NOOP("fpestrconsts", "GPS H positioning error")},
};
// clang-format on

} // namespace

// Returns the translated description for an EXIF tag name, or an empty text for a name not in the
// table. Names are matched exactly, including case.
std::string rsExifTagDescription(const std::string &tagName)
{
    // Built once on the first call; C++ runs this initialization only once, even with concurrent
    // callers. The string_view keys stay valid because they view the table's literals.
    static const std::unordered_map<std::string_view, const char *> byName = [] {
        std::unordered_map<std::string_view, const char *> index;
        for (const TagDescription &entry : ExifTagDescriptions)
            index.try_emplace(entry.TagName, entry.Text);
        return index;
    }();
    const auto found = byName.find(tagName);
    // Translation happens per call, not when the index is built, so the current language is used.
    // Several names share one text: ImageHeight and ImageLength both give "Image height", which
    // needs only one translation entry.
    return found == byName.end() ? std::string() : Tr(found->second);
}

std::string rsIncorrectFileStructure()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Incorrect file structure"));
}
std::string rsNoValidIptcSignature()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "No valid IPTC signature"));
}
std::string rsNoValidIptcFile()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "No valid IPTC file"));
}
std::string rsIptcExtendedDataSizeNotSupported()
{
    // %d takes the dataset's data size.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Data size %d not supported for an IPTC extended dataset."));
}
std::string rsIptcDatatypeNotSupported()
{
    // %s takes the tag name.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" has an unsupported type."));
}
std::string rsOnlyNumericUrgency()
{
    // No placeholder; the range 0..9 is part of the text.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"Urgency\" can only contain one numeric character 0..9"));
}
std::string rsImageResourceBlockTooLarge()
{
    // %d takes the number of the image resource block.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Image resource block %d claims more bytes than its segment holds."));
}
std::string rsXmpDataSizeTooLarge()
{
    // The bracketed method name at its start is part of the source text; there is no placeholder.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "[TXMPWriter.WriteXMPHeader] Data size too large."));
}
std::string rsErrorReadingXmpData()
{
    // Ends in a colon and a blank, so a detail appended after it reads as one message;
    // translations need the same ending.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Error reading XMP data: "));
}

std::string rsImageFormatNotSupported()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Image format not supported."));
}
std::string rsIncorrectStreamPosition()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Incorrect stream position"));
}
std::string rsDataSizeTooLarge()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Data size too large."));
}
std::string rsImageResourceNameTooLong()
{
    // %s takes the resource name, shown inside quotes.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Image resource name \"%s\" too long."));
}
std::string rsNotLinkedToImage()
{
    // The compiler joins adjacent literals before QT_TRANSLATE_NOOP sees them, so the long message
    // is one translation entry.
    return Tr(QT_TRANSLATE_NOOP(
        "fpestrconsts",
        "The metadata structure is not linked to an image. Specify the name of the file providing the image data."));
}
std::string rsImageDataFileNotExisting()
{
    // %s takes the name of the file that should hold the image data.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "File \"%s\" providing the image data does not exist."));
}
std::string rsUnsupportedSaveFormat()
{
    // Two adjacent literals joined into a single translation entry.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "The metadata structure cannot be saved because the file format of the "
                                                "receiving file is not known or not supported."));
}
std::string rsWritingNotImplemented()
{
    // %s takes the name of a file format.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Writing of %s files not yet implemented."));
}
std::string rsIncompleteJpegSegmentHeader()
{
    // "Defective JPEG structure:" opens this message and the next one; neither has a placeholder.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Defective JPEG structure: Incomplete segment header"));
}
std::string rsJpegSegmentMarkerExpected()
{
    // The "$FF" in this text is literal, not a format directive.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Defective JPEG structure: Segment marker ($FF) expected."));
}
std::string rsJpegReadWriteErrorInSegment()
{
    // $FF%.2x prints the segment's marker byte after a literal $FF as at least two lower-case hex
    // digits; for example, 225 gives "$FFe1".
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Read/write error in segment $FF%.2x"));
}
std::string rsJpegCompressedDataWriteError()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Writing error of compressed data."));
}

std::string rsIptcCodedCharacterSet()
{
    // The IPTC dataset names follow, one function each, all without placeholders.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Coded character set"));
}
std::string rsIptcRecordVersion()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Record version"));
}
std::string rsIptcObjectType()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Object type reference"));
}
std::string rsIptcObjectAttr()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Object attribute reference"));
}
std::string rsIptcObjectName()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Object name"));
}
std::string rsIptcEditStatus()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Edit status"));
}
std::string rsIptcEditorialUpdate()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Editorial update"));
}
std::string rsIptcUrgency()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Urgency"));
}
std::string rsIptcSubRef()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Subject reference"));
}
std::string rsIptcCategory()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Category"));
}
std::string rsIptcSuppCategory()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Supplemental category"));
}
std::string rsIptcFixtureID()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Fixture ID"));
}
std::string rsIptcKeyWords()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Keywords"));
}
std::string rsIptcContentLocCode()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Content location code"));
}
std::string rsIptcContentLocName()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Content location name"));
}
std::string rsIptcReleaseDate()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Release date"));
}
std::string rsIptcReleaseTime()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Release time"));
}
std::string rsIptcExpireDate()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Expiration date"));
}
std::string rsIptcExpireTime()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Expiration time"));
}
std::string rsIptcSpecialInstruct()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Special instructions"));
}
std::string rsIptcActionAdvised()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Action advised"));
}
std::string rsIptcRefService()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Reference service"));
}
std::string rsIptcRefDate()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Reference date"));
}
std::string rsIptcRefNumber()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Reference number"));
}
std::string rsIptcDateCreated()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Date created"));
}
std::string rsIptcTimeCreated()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Time created"));
}
std::string rsIptcDigitizeDate()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Digital creation date"));
}
std::string rsIptcDigitizeTime()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Digital creation time"));
}
std::string rsIptcOriginatingProgram()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Originating program"));
}
std::string rsIptcProgramVersion()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Program version"));
}
std::string rsIptcObjectCycle()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Object cycle"));
}
std::string rsIptcByLine()
{
    // Kept as one word, unlike the spaced names around it.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "ByLine"));
}
std::string rsIptcByLineTitle()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "ByLine title"));
}
std::string rsIptcCity()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "City"));
}
std::string rsIptcSubLocation()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Sublocation"));
}
std::string rsIptcState()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Province/State"));
}
std::string rsIptcLocationCode()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Country/primary location code"));
}
std::string rsIptcLocationName()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Country/primary location name"));
}
std::string rsIptcTransmissionRef()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Original transmission reference"));
}
std::string rsIptcImageHeadline()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Image headline"));
}
std::string rsIptcImageCredit()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Image credit"));
}
std::string rsIptcSource()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Source"));
}
std::string rsIptcCopyright()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Copyright"));
}
std::string rsIptcContact()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Contact"));
}
std::string rsIptcImageCaption()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Image caption"));
}
std::string rsIptcImageCaptionWriter()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Image caption writer"));
}
std::string rsIptcImageType()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Image type"));
}
std::string rsIptcOrientation()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Orientation"));
}
std::string rsIptcLangID()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Language ID"));
}

std::string rsurgencylkup()
{
    // Lookup lists start here: comma-separated "code:text" items, the layout ScanLookupList reads.
    // The whole list goes through Tr, so lookups keep working in a language only if its
    // translation keeps every code and colon.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:reserved,1:most urgent,5:normal,8:least urgent,9:reserved"));
}
std::string rsobjectcyclelkup()
{
    // Letter codes can match only through a text compare, since CompareIntegerText needs both
    // sides to be decimal integers.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "a:morning,p:evening,b:both"));
}
std::string rsiptcorientationlkup()
{
    // Upper-case codes: searched with CompareTextIgnoreCase, "p" would still find Portrait.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "P:Portrait,L:Landscape,S:Square"));
}

// SubfileType
std::string rssubfiletypelkup()
{
    // Codes 0 to 7 without gaps; the adjacent literals join into one list.
    return Tr(QT_TRANSLATE_NOOP(
        "fpestrconsts",
        "0:Full-resolution image,1:Reduced-resolution image,2:Single page of multi-page image,3:Single page of "
        "multi-page reduced-resolution image,4:Transparency mask,5:Transparency mask of reduced-resolution "
        "image,6:Transparency mask of multi-page image,7:Transparency mask of reduced-resolution multi-page image"));
}

// Compression, ThumbnailCompression
std::string rscompressionlkup()
{
    // Codes are decimal and run up to 65535. Two codes, 7 and 99, have the same text JPEG.
    return Tr(QT_TRANSLATE_NOOP(
        "fpestrconsts",
        "1:Uncompressed,2:CCITT 1D,3:T4/Group 3 Fax,4:T6/Group 4 Fax,5:LZW,6:JPEG (old-style),7:JPEG,8:Adobe "
        "Deflate,9:JBIG B&W,10:JBIG Color,99:JPEG,262:Kodak 262,32766:Next,32767:Sony ARW Compressed,32769:Packed "
        "RAW,32770:Samsung SRW Compressed,32771:CCIRLEW,32772:Samsung SRW Compressed "
        "2,32773:PackBits,32809:Thunderscan,32867:Kodak KDC "
        "Compressed,32895:IT8CTPAD,32896:IT8LW,32897:IT8MP,32898:IT8BL,32908:PixarFilm,32909:PixarLog,32946:Deflate,"
        "32947:DCS,34661:JBIG,34676:SGILog,34677:SGILog24,34712:JPEG 2000,34713:Nikon NEF Compressed,34715:JBIG2 TIFF "
        "FX,34718:Microsoft Document Imaging (MDI) Binary Level Codec,34719:Microsoft Document Imaging (MDI) "
        "Progressive Transform Codec,34720:Microsoft Document Imaging (MDI) Vector,34892:Lossy JPEG,65000:Kodak DCR "
        "Compressed,65535:Pentax PEF Compressed"));
}

// PhotometricInterpretation
std::string rsphotometricintlkup()
{
    // Code 7 is not listed, so LookupText of "7" gives back "7" itself.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:White is zero,1:Black is zero,2:RGB,3:RGB palette,4:Transparency "
                                                "mask,5:CMYK,6:YCbCr,8:CIELab,9:ICCLab,10:ITULab,32803:Color filter "
                                                "array,32844:Pixar LogL,32845:Pixar LogLuv,34892:Linear Raw"));
}

// Thresholding
std::string rsthresholdinglkup()
{
    // Three codes, 1 to 3; any other code comes back from LookupText as its own digits.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts",
                                "1:No dithering or halftoning,2:Ordered dither or halftone,3:Randomized dither"));
}

// FillOrder
std::string rsfillorderlkup()
{
    // Two codes, 1 and 2.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "1:Normal,2:Reversed"));
}

// Orientation
std::string rsorientationlkup()
{
    // Eight codes, 1 to 8. No text contains a comma, so each comma starts a new item.
    return Tr(QT_TRANSLATE_NOOP(
        "fpestrconsts", "1:Horizontal (normal),2:Mirror horizontal,3:Rotate 180,4:Mirror vertical,5:Mirror horizontal "
                        "and rotate 270 CW,6:Rotate 90 CW,7:Mirror horizontal and rotate 90 CW,8:Rotate 270 CW"));
}

// PlanarConfiguration
std::string rsplanarconfigurationlkup()
{
    // Two codes, 1 and 2.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "1:Chunky,2:Planar"));
}

// ResolutionUnit, ThumbnailResolutionUnit
std::string rsresolutionunitlkup()
{
    // Serves two tags. FocalPlaneResolutionUnit has its own list below, which adds 4:mm and 5:um.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "1:None,2:inches,3:cm"));
}

// Predictor
std::string rspredictorlkup()
{
    // Two codes, 1 and 2.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "1:None,2:Horizontal differencing"));
}

// InkSet
std::string rsinksetlkup()
{
    // Two codes, 1 and 2.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "1:CMYK,2:Not CMYK"));
}

// YCbCrPositioning
std::string rsycbcrposlkup()
{
    // Two codes, 1 and 2.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "1:Centered,2:Co-sited"));
}

// ExposureProgram
std::string rsexposureprogramlkup()
{
    // Code 0 for not defined, then codes 1 to 9 without gaps.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts",
                                "0:Not defined,1:Manual,2:Program AE,3:Aperture-priority AE,4:Shutter speed priority "
                                "AE,5:Creative (slow speed),6:Action (high speed),7:Portrait,8:Landscape,9:Bulb"));
}

// SensitivityType
std::string rssensitivitytypelkup()
{
    // The text of 7 contains commas. The pieces after them have no colon, so ScanLookupList reads
    // them as part of the text of 7 rather than as items of their own.
    return Tr(QT_TRANSLATE_NOOP(
        "fpestrconsts",
        "0:Unknown,1:Standard Output Sensitivity,2:Recommended exposure index,3:ISO speed,4:Standard output "
        "sensitivity and recommended exposure index,5:Standard output sensitivity and ISO Speed,6:Recommended exposure "
        "index and ISO speed,7:Standard output sensitivity, recommended exposure index and ISO speed"));
}

// MeteringMode
std::string rsmeteringmodelkup()
{
    // Codes 0 to 6 and 255; any code between 7 and 254 has no text here.
    return Tr(QT_TRANSLATE_NOOP(
        "fpestrconsts",
        "0:Unknown,1:Average,2:Center-weighted average,3:Spot,4:Multi-spot,5:Multi-segment,6:Partial,255:Other"));
}

// LightSource
std::string rslightsourcelkup()
{
    // Codes 5 to 8 are not listed. A blank stands before the code 18; CompareIntegerText ignores
    // blanks around numbers, so "18" still finds Standard light B.
    return Tr(QT_TRANSLATE_NOOP(
        "fpestrconsts", "0:Unknown,1:Daylight,2:Fluorescent,3:Tungsten (incandescent),4:Flash,9:Fine "
                        "weather,10:Cloudy,11:Shade,12:Daylight fluorescent,13:Day white fluorescent,14:Cool white "
                        "fluorescent,15:White fluorescent,16:Warm white fluorescent,17:Standard light A, 18:Standard "
                        "light B,19:Standard light C,20:D55,21:D65,22:D74,23:D50,24:ISO Studio tungsten,255:Other"));
}

// Flash
std::string rsflashlkup()
{
    // Several texts contain commas, such as the one for 20. The piece after such a comma has no
    // colon and so stays with the item before it.
    return Tr(QT_TRANSLATE_NOOP(
        "fpestrconsts",
        "0:No flash,1:Fired,5:Fired; return not detected,7:Fired; return detected,8:On; did not fire,9:On; "
        "fired,13:On; return not detected,15:On; return detected,16:Off; did not fire,20:Off; did not fire, return not "
        "detected,24:Auto; did not fire,25:Auto; fired,29:Auto; fired; return not detected,31:Auto; fired; return "
        "detected,32:No flash function,48:Off, no flash function,65:Fired; red-eye reduction,69:Fired; red-eye "
        "reduction; return not detected,71:Fired; red-eye reduction; return detected,73:On; red-eye reduction,77:On; "
        "red-eye reduction, return not detected,79:On, red-eye reduction, return detected,80:Off; red-eye "
        "reduction,88:Auto; did not fire; red-eye reduction,89:Auto; fired; red-eye reduction,93:Auto; fired; red-eye "
        "reduction; return not detected,95:Auto; fired; red-eye reduction, return detected"));
}

// ColorSpace
std::string rscolorspacelkup()
{
    // Codes 0 to 2, then 65533 to 65535, with nothing in between.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts",
                                "0:sBW,1:sRGB,2:Adobe RGB,65533:Wide Gamut RGB,65534:ICC Profile,65535:Uncalibrated"));
}

// FocalPlaneResolutionUnit
std::string rsfocalplaneresunitlkup()
{
    // Five codes; 1 to 3 have the same texts as the resolution-unit list above.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "1:None,2:inches,3:cm,4:mm,5:um"));
}

// SensingMethod
std::string rssensingmethodlkup()
{
    // Codes 1 to 5, 7 and 8; code 6 is not listed.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts",
                                "1:Not defined,2:One-chip color area,3:Two-chip color area,4:Three-chip "
                                "color area,5:Color sequential area,7:Trilinear,8:Color sequential linear"));
}

// FileSource
std::string rsfilesourcelkup()
{
    // Four codes, 0 to 3.
    return Tr(
        QT_TRANSLATE_NOOP("fpestrconsts", "0:Unknown,1:Film scanner,2:Reflection print scanner,3:Digital camera"));
}

// SceneType
std::string rsscenetypelkup()
{
    // Two codes, 0 and 1.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:Unknown,1:Directly photographed"));
}

// CustomRendered
std::string rscustomrenderedlkup()
{
    // Two codes, 0 and 1.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:Normal,1:Custom"));
}

// ExposureMode
std::string rsexposuremodelkup()
{
    // Three codes, 0 to 2.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:Auto,1:Manual,2:Auto bracket"));
}

// WhiteBalance
std::string rsautomanual()
{
    // Its name describes its texts rather than a tag; two codes, 0 and 1.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:Auto,1:Manual"));
}

// SceneCaptureType
std::string rsscenecapturetypelkup()
{
    // Four codes, 0 to 3.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:Standard,1:Landscape,2:Portrait,3:Night"));
}

// GainControl
std::string rsgaincontrollkup()
{
    // Five codes, 0 to 4.
    return Tr(
        QT_TRANSLATE_NOOP("fpestrconsts", "0:None,1:Low gain up,2:High gain up,3:Low gain down,4:High gain down"));
}

// Contrast, Saturation
std::string rsnormallowhigh()
{
    // One list serves both tags, so a single translation covers both.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:Normal,1:Low,2:High"));
}

// Sharpness
std::string rsnormalsofthard()
{
    // Three codes, 0 to 2, with Sharpness's own wording.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:Normal,1:Soft,2:Hard"));
}

// SubjectDistanceRange
std::string rssubjectdistancerangelkup()
{
    // Four codes, 0 to 3.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:Unknown,1:Macro,2:Close,3:Distant"));
}

// GPSLatitudeRef, GPSDestLatitudeRef
std::string rsgpslatitudereflkup()
{
    // Letter codes N and S; searched with CompareTextIgnoreCase, "n" would also find North.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "N:North,S:South"));
}

// GPSLongitudeRef, GPSDestLongitudeRef
std::string rsgpslongitudereflkup()
{
    // Letter codes E and W.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "E:East,W:West"));
}

// GPSAltitudeRef
std::string rsgpsaltitudereflkup()
{
    // Two codes, 0 and 1.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0: Above sea level,1:Below sea level"));
}

// GPSMeasureMode
std::string rsgpsmeasuremodelkup()
{
    // Codes 2 and 3 only, so 0 and 1 come back from LookupText as their own digits.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "2:2-Dimensional Measurement,3:3-Dimensional Measurement"));
}

// GPSSpeedRef
std::string rsgpsspeedreflkup()
{
    // The letters K, M and N also appear in the distance list below with other texts, so each tag
    // needs its own list.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "K:km/h,M:mph,N:knots"));
}

// GPSTrackRef, GPSImageDirectionRef, GPSDestBearingRef
std::string rsgpstrackreflkup()
{
    // Serves three tags with the letter codes M and T.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "M:Magnetic north,T:True north"));
}

// GPSDestDistanceRef
std::string rsgpsdistancereflkup()
{
    // Same letters as the speed list, with distance units as texts.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "K:Kilometers,M:Miles,N:Nautical miles"));
}

// GPSDifferential
std::string rsgpsdatedifferentiallkup()
{
    // Two codes, 0 and 1; the last lookup list in the file.
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:No correction,1:Differential corrected"));
}

} // namespace fpestrconsts

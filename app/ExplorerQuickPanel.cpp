/*
 * Turns a picture's EXIF tags into the quick panel's texts and puts them into its fields, and
 * decides how a file's data reaches the panel. JPEG and TIFF files go through the program's own
 * metadata reader; other files go through an exiftool-style listing whose arguments are built
 * here. A tag missing from the picture gives an empty text, never a lone prefix or suffix.
 */
#include "ExplorerQuickPanel.h"

#include "DateTime.h"
#include "fpeExifData.h"

#include <QFileInfo>
#include <optional>

namespace {

// The tag's text; nothing when the picture has no such tag.
std::optional<QString> TagText(const TExifData &exif, const char *name)
{
    const TTag *tag = exif.TagNamed(name);
    if (!tag)
        return std::nullopt;
    // Any tag type is accepted here; its string form is what the panel shows.
    return QString::fromStdString(tag->GetAsString());
}

// An unset or unreadable date in the file reads as day zero, which would show as a date in 1899.
QString CaptureDate(const TExifData &exif)
{
    const TTag *tag = exif.TagNamed("DateTimeOriginal");
    if (!tag)
        return {};
    // A DateTimeOriginal tag that is not a date tag shows its plain string instead of a formatted
    // date.
    const auto *dateTag = dynamic_cast<const TDateTimeTag *>(tag);
    if (!dateTag)
        return QString::fromStdString(tag->GetAsString());
    const TDateTime value = dateTag->DateTimeValue();
    return value == 0 ? QString() : QString::fromStdString(DateTimeToStr(value));
}

} // namespace

QuickPanelTexts QuickPanelTextsOf(const TExifData &exif)
{
    const auto text = [&exif](const char *name) { return TagText(exif, name).value_or(QString()); };
    QuickPanelTexts texts;
    texts.camera = text("Model");
    // The prefix is added only when the tag exists: ISO "200" gives "ISO 200", and a missing ISO
    // stays empty rather than "ISO ".
    if (const auto iso = TagText(exif, "ISO"))
        texts.iso = "ISO " + *iso;
    texts.resolution = text("ExifImageWidth");
    // Width "4000" with height "3000" gives "4000x3000". A missing height leaves just "4000", and
    // a missing width with a height present gives "x3000".
    if (const auto height = TagText(exif, "ExifImageHeight"))
        texts.resolution += "x" + *height;
    texts.shutter = text("ExposureTime");
    texts.date = CaptureDate(exif);
    texts.author = text("Artist");
    texts.copyright = text("Copyright");
    if (const auto bias = TagText(exif, "ExposureBiasValue"))
        texts.ev = *bias + " EV";
    texts.exposureProgram = text("ExposureProgram");
    texts.metering = text("MeteringMode");
    texts.length = text("FocalLength");
    texts.fNumber = text("ApertureValue");
    texts.flash = text("Flash");
    return texts;
}

void ShowQuickPanelTexts(const TQuickPanelControls &panel, const QuickPanelTexts &texts)
{
    SetFieldText(panel.Exif_Lbl_Camera, texts.camera);
    SetFieldText(panel.Exif_LBL_Res, texts.resolution);
    SetFieldText(panel.Exif_Lbl_Date, texts.date);
    SetFieldText(panel.Exif_Lbl_Iso, texts.iso);
    SetFieldText(panel.Exif_Lbl_FNumber, texts.fNumber);
    SetFieldText(panel.Exif_Lbl_Shutter, texts.shutter);
    SetFieldText(panel.Exif_Lbl_Ev, texts.ev);
    SetFieldText(panel.Exif_Lbl_Length, texts.length);
    SetFieldText(panel.Exif_Lbl_Flash, texts.flash);
    SetFieldText(panel.Exif_Lbl_ExposureProg, texts.exposureProgram);
    SetFieldText(panel.Exif_Lbl_Metering, texts.metering);
    SetFieldText(panel.Exif_Edt_Author, texts.author);
    SetFieldText(panel.Exif_Edt_Copy, texts.copyright);
}

bool ReadsOwnMetadata(const QString &path)
{
    // QFileInfo::suffix takes what follows the last dot, upper-cased, so "shot.Jpeg" matches
    // "JPEG" and "a.tar.tif" matches "TIF".
    const QString extension = QFileInfo(path).suffix().toUpper();
    return extension == "JPG" || extension == "JPEG" || extension == "TIF" || extension == "TIFF";
}

QStringList QuickListingArguments(const QString &path)
{
    // Each option names one tag for the listing to print, and the file's path always goes last.
    return {"-model",
            "-iso",
            "-ImageWidth",
            "-ImageHeight",
            "-ExposureTime",
            "-DateTimeOriginal",
            "-Artist",
            "-Copyright",
            "-ExposureCompensation",
            "-ExposureProgram",
            "-MeteringMode",
            "-FocalLength",
            "-Aperture",
            "-Flash",
            "-CreateDate",
            path};
}

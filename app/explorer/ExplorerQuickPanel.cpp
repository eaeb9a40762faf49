/*
 * Turns a picture's EXIF tags into the texts of the explorer's quick metadata panel and puts them
 * into the panel's fields. QuickPanelTextsOf looks up each tag by name through TagText, which
 * gives no value for a missing tag, so labels such as "ISO " or " EV" are added only when their
 * tag exists. The capture date is formatted by CaptureDateText in the system locale.
 * ReadsOwnMetadata chooses by extension between this path and the outside metadata tool, whose
 * arguments for the same fields QuickListingArguments gives.
 */
#include "ExplorerQuickPanel.h"

#include "DateTime.h"
#include "fpeExifData.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

namespace {

// The tag's text as the Exif page shows it; nothing when the picture has no such tag.
std::optional<QString> TagText(const TExifData &exif, const char *name)
{
    const TTag *tag = exif.TagNamed(name);
    if (!tag)
        return std::nullopt;
    return ShownValueText(QString::fromStdString(tag->GetAsString()));
}

// An unset or unreadable date in the file reads as day zero, which would show as a date in 1899.
QString CaptureDate(const TExifData &exif)
{
    const TTag *tag = exif.TagNamed("DateTimeOriginal");
    if (!tag)
        return {};
    // Only a date-time tag yields a number to format; a DateTimeOriginal tag of any other type is
    // shown as its plain text.
    const auto *dateTag = dynamic_cast<const TDateTimeTag *>(tag);
    if (!dateTag)
        return ShownValueText(QString::fromStdString(tag->GetAsString()));
    const TDateTime value = dateTag->DateTimeValue();
    return value == 0 ? QString() : CaptureDateText(value, QLocale::system());
}

// The locale's long time format names the time zone; a capture time from EXIF has none. The zone goes with
// the brackets around it ("(t)" in Catalan and Persian, "[t]" in Cantonese) and the comma before it.
QString TimeFormatWithoutZone(const QLocale &locale)
{
    // For example "h:mm:ss t" loses " t", and "HH:mm:ss (t)" loses " (t)".
    static const QRegularExpression zone(QStringLiteral("[\\s,]*(\\(\\s*t+\\s*\\)|\\[\\s*t+\\s*\\]|\\bt+\\b)"));
    // The trim drops the space left behind when the zone came first, so "t HH:mm" becomes "HH:mm".
    return locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
}

} // namespace

QString CaptureDateText(TDateTime value, const QLocale &locale)
{
    const TDateTimeParts parts = DecodeDateTime(value);
    const QDate date(parts.year, parts.month, parts.day);
    const QString dateText = locale.toString(date, QLocale::ShortFormat);
    // A capture at exactly 00:00:00 counts as having no time, so only the date is shown.
    if (parts.hour == 0 && parts.minute == 0 && parts.second == 0)
        return dateText;
    const QTime time(parts.hour, parts.minute, parts.second);
    return dateText + ' ' + locale.toString(time, TimeFormatWithoutZone(locale));
}

QuickPanelTexts QuickPanelTextsOf(const TExifData &exif)
{
    // A missing tag gives an empty text, which leaves its field empty.
    const auto text = [&exif](const char *name) { return TagText(exif, name).value_or(QString()); };
    QuickPanelTexts texts;
    texts.camera = text("Model");
    if (const auto iso = TagText(exif, "ISO"))
        texts.iso = "ISO " + *iso;
    texts.resolution = text("ExifImageWidth");
    // For example a width of 4000 and a height of 3000 give "4000x3000".
    if (const auto height = TagText(exif, "ExifImageHeight"))
        texts.resolution += "x" + *height;
    texts.shutter = text("ExposureTime");
    texts.date = CaptureDate(exif);
    texts.author = text("Artist");
    texts.copyright = text("Copyright");
    // The suffix is added only when the tag exists.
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
    // The suffix is upper-cased before comparing, so "photo.jpg" and "PHOTO.JPG" both match; a
    // name without a dot has an empty suffix and goes to the tool.
    const QString extension = QFileInfo(path).suffix().toUpper();
    return extension == "JPG" || extension == "JPEG" || extension == "TIF" || extension == "TIFF";
}

QStringList QuickListingArguments(const QString &path)
{
    // One option per panel field, with the file path last; CreateDate is asked for alongside
    // DateTimeOriginal.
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

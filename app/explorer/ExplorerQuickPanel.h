#pragma once

#include "DateTime.h"
#include "ExifTargets.h"

#include <QLocale>
#include <QString>
#include <QStringList>

class TExifData;

// The texts of the explorer's quick metadata panel; an empty text leaves its field empty.
struct QuickPanelTexts {
    QString camera;
    QString resolution;
    QString date;
    QString iso;
    QString fNumber;
    QString shutter;
    QString ev;
    QString length;
    QString flash;
    QString exposureProgram;
    QString metering;
    QString author;
    QString copyright;
};

// The panel's texts from the EXIF tags of a picture's own metadata. The capture date is written in the
// user's locale and left out when it holds no valid date.
QuickPanelTexts QuickPanelTextsOf(const TExifData &exif);

// A capture date in the locale's short date and long time form (without a time zone); the date alone
// at midnight.
QString CaptureDateText(TDateTime value, const QLocale &locale);

// Puts the texts into the panel's value fields; the default texts empty them.
void ShowQuickPanelTexts(const TQuickPanelControls &panel, const QuickPanelTexts &texts);

// True for the extensions whose metadata the program reads itself (JPEG and TIFF); every other file's
// quick panel comes from the metadata tool.
bool ReadsOwnMetadata(const QString &path);

// The metadata tool's arguments for the quick panel of the file at `path`.
QStringList QuickListingArguments(const QString &path);

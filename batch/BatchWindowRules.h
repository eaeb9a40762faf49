#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The batch window's small decisions, kept apart from its widgets.

// The file mask of the batch browser: in conversion mode the format table's `Conversion` of `BatchConverter`
// ("*.JPG;*.PNG" without one), otherwise every file.
QString BatchBrowserMask(bool conversionMode);

// True when the text holds a line break (see IsLineBreak: line feed, vertical tab, form feed, carriage return,
// next line, line or paragraph separator), which no one-line path may hold: a one-line field does not show it.
bool HoldsLineBreak(const QString &text);
// The text without the line breaks HoldsLineBreak finds.
QString WithoutLineBreaks(QString text);
// The text with its line feeds and carriage returns written "\n" and "\r", so that a message or a log line shows
// them where they are.
QString LineBreaksShown(QString text);

// The product's name line, the watermark text until the user gives another.
QString WatermarkNameLine();

// The browser's order: entries without a type first, then captions compared ASCII case-insensitively.
bool BatchFileListLess(const QString &typeA, const QString &captionA, const QString &typeB, const QString &captionB);

// What the font dialog's choice stores. The name is the chosen family unless that is empty or "default",
// when it is the family the font resolves to. The size is the point size; a font given in pixels counts
// as 72 x pixels / pixelsPerInch points, halves to even.
QString WatermarkFontName(const QFont &font);
int WatermarkFontSize(const QFont &font, int pixelsPerInch);

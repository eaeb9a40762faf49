#pragma once

#include "MediaInfoLibrary.h"

#include <QString>
#include <QTreeWidget>

// Lists what the media-information library reports about the file in LV_ExifInfo: a row
// "MediaInfo Status" ("OK", or "Error" when the library cannot be loaded, which ends the
// listing), a row "Library version", then one row per report line split like the metadata
// tool's output. Runs on the GUI thread. Raises Exception, naming the cause, when a file whose name is no
// UTF-8 cannot be handed to the library (no link to it can be made in the temporary folder).
void ShowMediaInfo(const QString &fileName);

// The same into `list`, with the library given (nullptr: not loadable).
void ListMediaInfo(QTreeWidget *list, const QString &fileName, const TMediaInfoLibrary *library);

#pragma once

#include "FPImageHandlers.h"

#include <QString>
#include <memory>

class TBGRABitmap;

// Save-as writes the picture on display in the format of the save dialog's filter entry, whatever the
// name's extension says. Entries count from 1, in the order of SaveAsFilter.

// The save dialog's filter, entries separated by ";;".
QString SaveAsFilter();
// JPEG: the entry the dialog offers at its first show.
inline constexpr int FirstSaveAsEntry = 3;

// The option dialog an entry asks before writing.
enum class SaveAsOptions { None, Jpeg, PortableMap, WebP };
SaveAsOptions OptionsOfSaveAsEntry(int entry);

// The writer of an entry, its options read from the configuration file `configFile` at this call;
// none for an entry outside 1 to 12.
std::unique_ptr<TFPCustomImageWriter> CreateSaveAsWriter(int entry, const TBGRABitmap &picture,
                                                         const QString &configFile);

// Writes `picture` under `fileName` as it stands, without copying it and leaving it unchanged, through a temporary file
// renamed over the target, so a failing write leaves no file or the old one untouched. Raises the writer's error; an
// entry outside 1 to 12 writes nothing.
void SaveAsEntry(const TBGRABitmap &picture, const QString &fileName, int entry, const QString &configFile);

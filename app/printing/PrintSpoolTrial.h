#pragma once

#include <QString>

#include <memory>
#include <optional>

class QFileDevice;
class QPrinter;
class TPrintDrawing;

// The file a document for the print service is tried in first: the printing library writes its own spool
// file for the service and sends it whatever became of the writing, so a temporary folder that cannot hold
// the document would send a broken job without a word. Null when the device needs no trial (it prints to
// a file of the user's); else opened for writing, or carrying the reason it could not be opened.
std::unique_ptr<QFileDevice> TemporarySpoolTrial(const QPrinter &device);

// Writes the drawing on `device`'s page into `trial` as the spool file will hold it: the message naming the
// file and the reason when it could not be written whole, else nothing.
std::optional<QString> SpoolTrialFailure(const QPrinter &device, const TPrintDrawing &drawing, QFileDevice &trial);

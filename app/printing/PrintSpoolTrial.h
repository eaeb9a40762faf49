#pragma once

#include <QString>

#include <memory>
#include <optional>

class QFileDevice;
class QPrinter;
class TPrintDrawing;

// The file a document is tried in first: the printing library writes its own spool file for the print
// service, or the file printed to, and goes on whatever became of the writing, so a folder that cannot hold the
// document would send a broken job, or leave a file cut short, without a word. For a device that prints to a
// file, that file itself (the hidden one beside the user's, see TPrintedFile); for the print service, a
// temporary file where its spool file goes; null for any other device. Opened for writing, or carrying the
// reason it could not be opened.
std::unique_ptr<QFileDevice> DocumentTrial(const QPrinter &device);

// Writes the drawing on `device`'s page into `trial` as the document will hold it: the system's reason when it
// could not be written whole, else nothing.
std::optional<QString> DocumentTrialFailure(const QPrinter &device, const TPrintDrawing &drawing, QFileDevice &trial);

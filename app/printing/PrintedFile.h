#pragma once

#include <QString>

#include <memory>
#include <optional>

class QPrinter;
class TFileReplacement;

// A document printed to a file is tried and printed into a hidden file beside that file, and takes its place
// only once whole, as every file the program saves: the file that was there stays until then, whatever stops
// the print (a full disk, a signal, a logout), and a file the user may not write is not replaced.
class TPrintedFile {
public:
    // Points `device` at the hidden file; a device that prints to no file is left as it is.
    explicit TPrintedFile(QPrinter &device);
    // Points the device back at the user's file and removes the hidden file unless it was put in place.
    ~TPrintedFile();
    TPrintedFile(const TPrintedFile &) = delete;
    TPrintedFile &operator=(const TPrintedFile &) = delete;

    // The message naming the user's file and the reason when the document cannot go there, else nothing.
    std::optional<QString> Refusal() const;
    // The message for a document that could not be written to the user's file for `reason`.
    QString WriteFailure(const QString &reason) const;
    // Once the print has ended: puts the hidden file in the user's file's place when it holds a whole
    // document; else the message naming the user's file, and the file stays as it was.
    std::optional<QString> PutInPlace();

private:
    QPrinter &device_;
    QString fileName_;
    std::unique_ptr<TFileReplacement> replacement_;
    QString hiddenFileName_;
};

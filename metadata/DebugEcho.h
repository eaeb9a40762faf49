#pragma once

#include <QByteArray>
#include <QString>

// Diagnostic lines of outside-program runs, written to standard output when the program was
// started in debug mode. Each line goes out in one write, so lines of parallel runs interleave
// only as whole lines.
namespace DebugEcho {

// The line of 34 "=" that frames a run.
QString Separator();
void Line(const QString &text);
// A block of the program's output, as it came.
void Bytes(const QByteArray &bytes);

} // namespace DebugEcho

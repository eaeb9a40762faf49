/*
 * Writes UTF-8 text and raw bytes straight to standard output with plain write calls, looping over
 * partial writes.
 */
#include "DebugEcho.h"

#include <cerrno>
#include <unistd.h>

namespace {

void WriteAll(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = write(STDOUT_FILENO, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        // Any other error, or a write of zero bytes, drops the rest rather than loop forever.
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

} // namespace

namespace DebugEcho {

QString Separator()
{
    return QString(34, QLatin1Char('='));
}

void Line(const QString &text)
{
    WriteAll(text.toUtf8() + '\n');
}

void Bytes(const QByteArray &bytes)
{
    WriteAll(bytes);
}

} // namespace DebugEcho

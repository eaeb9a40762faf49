#pragma once

#include <QByteArray>
#include <QString>

class QUrl;

// What one GET brought: the server's result and reason text with the body of an answer from 200 to 299;
// or, when no whole answer came, why, with the result 0 and nothing else.
struct HttpAnswer {
    int code = 0;
    QString reason;
    QByteArray body;
    QString failure;
};

// The most a header may take, the status line and every field together.
constexpr qsizetype MaximumHttpHeaderBytes = 64 * 1024;

// One HTTP/1.1 GET of an http address on this thread, waiting without user input until the answer is
// whole or the deadline is over. The memory it takes is bounded whatever the server sends: the socket reads
// only a little ahead of what has been taken in, a header longer than MaximumHttpHeaderBytes ends the
// request, and so does a body longer than `maximumBytes`, as soon as its length or a chunk's says so. The
// body of an answer outside 200 to 299 is not read. Redirections are not followed and no compression is
// asked for.
HttpAnswer PlainHttpGet(const QUrl &url, int deadlineMilliseconds, qint64 maximumBytes);

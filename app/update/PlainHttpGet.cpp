#include "PlainHttpGet.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("AppUpdate", text);
}

// How far the socket reads ahead of the parsing. Qt's own network access reads on a thread of its own as
// fast as the server sends, whatever the reply's buffer, which lets an endless answer take gigabytes
// before the first megabyte is looked at; a socket of this thread with a bounded buffer leaves the rest
// to the server.
constexpr qint64 SocketReadAhead = 64 * 1024;
// A chunk's size line: sixteen hexadecimal digits at most, and extensions that are skipped.
constexpr qsizetype MaximumChunkLineBytes = 1024;

// Where the header's blank line ends, or -1 while it has not come. Lines may end in CR LF or in LF alone.
qsizetype HeaderEnd(const QByteArray &bytes)
{
    for (qsizetype lineStart = 0;;) {
        const qsizetype lineEnd = bytes.indexOf('\n', lineStart);
        if (lineEnd < 0)
            return -1;
        const qsizetype length = lineEnd - lineStart;
        if (length == 0 || (length == 1 && bytes[lineStart] == '\r'))
            return lineEnd + 1;
        lineStart = lineEnd + 1;
    }
}

QByteArray WithoutCarriageReturn(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// A size in decimal or hexadecimal digits alone, short enough for 60 bits; nothing for anything else.
std::optional<qint64> ParseSize(const QByteArray &digits, int base)
{
    const auto isDigit = [base](char c) { return base == 16 ? std::isxdigit(uchar(c)) : std::isdigit(uchar(c)); };
    if (digits.isEmpty() || digits.size() > (base == 16 ? 15 : 18) ||
        !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    return digits.toLongLong(nullptr, base);
}

// One GET, as PlainHttpGet says.
class THttpGet : public QObject {
public:
    THttpGet(const QUrl &url, qint64 maximumBytes) : url_(url), maximumBytes_(maximumBytes)
    {
        socket_.setReadBufferSize(SocketReadAhead);
        connect(&socket_, &QTcpSocket::connected, this, &THttpGet::SendRequest);
        connect(&socket_, &QTcpSocket::readyRead, this, &THttpGet::Receive);
        connect(&socket_, &QTcpSocket::errorOccurred, this, &THttpGet::SocketFailed);
        connect(&socket_, &QTcpSocket::disconnected, this, &THttpGet::Closed);
    }

    HttpAnswer Run(int deadlineMilliseconds)
    {
        if (url_.scheme() != "http" || url_.host().isEmpty())
            return Failed(Tr("the address is not a plain HTTP address: %1").arg(url_.toString()));
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, this, [this] {
            // After a stop of this program (Ctrl+Z, a frozen session) the deadline may come before what
            // arrived meanwhile has been read: an answer that came whole is taken.
            while (stage_ != Stage::Done && socket_.waitForReadyRead(0)) {
            }
            Fail(QStringLiteral("The update server did not answer in time"));
        });
        deadline.start(deadlineMilliseconds);
        socket_.connectToHost(url_.host(), static_cast<quint16>(url_.port(80)));
        if (stage_ != Stage::Done)
            wait_.exec(QEventLoop::ExcludeUserInputEvents);
        socket_.abort();
        return answer_;
    }

private:
    enum class Stage { Header, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Done };

    void SendRequest()
    {
        QByteArray target = url_.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty())
            target = "/";
        if (url_.hasQuery())
            target += "?" + url_.query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':'))
            host = "[" + host + "]";
        if (url_.port() != -1)
            host += ":" + QByteArray::number(url_.port());
        socket_.write("GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nAccept: */*\r\nConnection: close\r\n\r\n");
    }

    void Receive()
    {
        if (stage_ == Stage::Done)
            return;
        pending_ += socket_.readAll();
        while (stage_ != Stage::Done && Parse()) {
        }
    }

    void Closed()
    {
        Receive();
        if (stage_ == Stage::Body && remaining_ < 0)
            Finish();
        else
            Fail(Tr("the update server closed the connection before its answer was whole"));
    }

    void SocketFailed(QAbstractSocket::SocketError error)
    {
        // Only the look at what arrived, at the deadline, waits on the socket: nothing more had come.
        if (error == QAbstractSocket::SocketTimeoutError)
            return;
        if (error == QAbstractSocket::RemoteHostClosedError)
            Closed();
        else
            Fail(socket_.errorString());
    }

    // Takes in what it can of the bytes received; false when it needs more of them.
    bool Parse()
    {
        switch (stage_) {
        case Stage::Header:
            return ParseHeader();
        case Stage::Body:
        case Stage::ChunkData:
            return TakeBody();
        case Stage::ChunkSize:
            return ParseChunkSize();
        case Stage::ChunkEnd:
            return ParseChunkEnd();
        case Stage::Trailer:
            return ParseTrailer();
        case Stage::Done:
            break;
        }
        return false;
    }

    // Where the header, or the fields after the last chunk, end with a blank line; -1 while that has not come
    // or when the fields have grown longer than a header may be, which ends the request.
    qsizetype FieldsEnd()
    {
        const qsizetype end = HeaderEnd(pending_);
        if ((end < 0 ? pending_.size() : end) <= MaximumHttpHeaderBytes)
            return end;
        Fail(Tr("the update server's header is longer than %1 bytes").arg(MaximumHttpHeaderBytes));
        return -1;
    }

    bool ParseHeader()
    {
        const qsizetype end = FieldsEnd();
        if (end < 0)
            return false;
        const QList<QByteArray> lines = pending_.left(end).split('\n');
        pending_.remove(0, end);
        const QByteArray status = WithoutCarriageReturn(lines[0]);
        const std::optional<qint64> code = status.startsWith("HTTP/1.") && status.size() >= 12 && status[8] == ' '
                                               ? ParseSize(status.mid(9, 3), 10)
                                               : std::nullopt;
        if (!code || *code < 100 || (status.size() > 12 && status[12] != ' '))
            return Fail(NotHttp());
        // An interim answer comes before the real one.
        if (*code < 200)
            return true;
        answer_.code = static_cast<int>(*code);
        answer_.reason = QString::fromLatin1(status.mid(13));
        if (answer_.code >= 300 || answer_.code == 204) {
            Finish();
            return false;
        }
        bool chunked = false;
        std::optional<qint64> length;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = WithoutCarriageReturn(lines[i]);
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "transfer-encoding") {
                chunked = value.split(',').last().trimmed().toLower() == "chunked";
            } else if (name == "content-length") {
                length = ParseSize(value, 10);
                if (!length)
                    return Fail(NotHttp());
            }
        }
        if (chunked) {
            stage_ = Stage::ChunkSize;
        } else if (length) {
            if (*length > maximumBytes_)
                return Fail(TooLarge());
            remaining_ = *length;
            stage_ = Stage::Body;
            if (remaining_ == 0)
                Finish();
        } else {
            stage_ = Stage::Body;
        }
        return true;
    }

    // Body bytes, up to the end of the body or chunk when its length is known.
    bool TakeBody()
    {
        if (pending_.isEmpty())
            return false;
        const qsizetype taken = remaining_ < 0 ? pending_.size() : std::min<qint64>(remaining_, pending_.size());
        if (answer_.body.size() + taken > maximumBytes_)
            return Fail(TooLarge());
        answer_.body += pending_.left(taken);
        pending_.remove(0, taken);
        if (remaining_ < 0)
            return true;
        remaining_ -= taken;
        if (remaining_ == 0 && stage_ == Stage::ChunkData)
            stage_ = Stage::ChunkEnd;
        else if (remaining_ == 0)
            Finish();
        return true;
    }

    bool ParseChunkSize()
    {
        const qsizetype lineEnd = pending_.indexOf('\n');
        if ((lineEnd < 0 ? pending_.size() : lineEnd) > MaximumChunkLineBytes)
            return Fail(NotHttp());
        if (lineEnd < 0)
            return false;
        QByteArray line = WithoutCarriageReturn(pending_.left(lineEnd));
        pending_.remove(0, lineEnd + 1);
        if (const qsizetype extension = line.indexOf(';'); extension >= 0)
            line.truncate(extension);
        const std::optional<qint64> size = ParseSize(line.trimmed(), 16);
        if (!size)
            return Fail(NotHttp());
        if (answer_.body.size() + *size > maximumBytes_)
            return Fail(TooLarge());
        remaining_ = *size;
        stage_ = *size == 0 ? Stage::Trailer : Stage::ChunkData;
        return true;
    }

    bool ParseChunkEnd()
    {
        if (pending_.startsWith("\r\n") || pending_.startsWith('\n')) {
            pending_.remove(0, pending_.startsWith('\n') ? 1 : 2);
            stage_ = Stage::ChunkSize;
            return true;
        }
        if (pending_.size() >= 2 || (pending_.size() == 1 && pending_[0] != '\r'))
            return Fail(NotHttp());
        return false;
    }

    bool ParseTrailer()
    {
        if (FieldsEnd() >= 0)
            Finish();
        return false;
    }

    void Finish()
    {
        if (stage_ == Stage::Done)
            return;
        stage_ = Stage::Done;
        wait_.quit();
    }

    // Ends the request with the reason; false, as the parsing can go no further.
    bool Fail(const QString &why)
    {
        if (stage_ != Stage::Done) {
            answer_ = Failed(why);
            Finish();
        }
        return false;
    }

    static QString TooLarge() { return QStringLiteral("The update document is too large"); }
    static QString NotHttp() { return Tr("the update server's answer is not HTTP"); }

    static HttpAnswer Failed(const QString &why)
    {
        HttpAnswer failed;
        failed.failure = why;
        return failed;
    }

    QUrl url_;
    qint64 maximumBytes_;
    QTcpSocket socket_;
    QEventLoop wait_;
    Stage stage_ = Stage::Header;
    // Received and not yet taken in.
    QByteArray pending_;
    // Bytes still to come of the body or the chunk; -1 when the body ends with the connection.
    qint64 remaining_ = -1;
    HttpAnswer answer_;
};

} // namespace

HttpAnswer PlainHttpGet(const QUrl &url, int deadlineMilliseconds, qint64 maximumBytes)
{
    THttpGet request(url, maximumBytes);
    return request.Run(deadlineMilliseconds);
}

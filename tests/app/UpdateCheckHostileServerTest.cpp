#include "AppUpdate.h"
#include "EventLoopWaits.h"
#include "FLProcess.h"
#include "FakePrompts.h"
#include "PlainHttpGet.h"
#include "ProgramVersion.h"
#include "QtPrinters.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A server on 127.0.0.1 that answers every request as fast as the connection takes it, on a thread of its
// own, whatever the client does: `header`, then `endless` over and over until the client goes or the
// server is stopped; without `endless` it closes the connection, or holds it open when asked to. It counts
// the bytes it got rid of, and may hold its answer back until it is released.
class HostileServer {
public:
    HostileServer(QByteArray header, QByteArray endless, bool holdOpen = false)
        : header_(std::move(header)), endless_(std::move(endless)), holdOpen_(holdOpen)
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr *>(&address), length), 0);
        EXPECT_EQ(listen(listener_, 4), 0);
        EXPECT_EQ(getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~HostileServer()
    {
        stop_ = true;
        thread_.join();
        close(listener_);
    }

    QString Address() const { return "http://127.0.0.1:" + QString::number(port_); }
    qint64 BytesSent() const { return sent_; }
    void HoldAnswer() { held_ = true; }
    void ReleaseAnswer() { held_ = false; }
    // A request has come; its answer (`header`) went out whole.
    bool Asked() const { return asked_; }
    bool Answered() const { return answered_; }

private:
    // Waits for the socket to be ready as asked, in short steps that look at the stop flag.
    bool Ready(int descriptor, short events) const
    {
        while (!stop_) {
            pollfd ready{descriptor, events, 0};
            if (poll(&ready, 1, 20) > 0)
                return true;
        }
        return false;
    }
    bool Send(int connection, const QByteArray &bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            if (!Ready(connection, POLLOUT))
                return false;
            const ssize_t written = send(connection, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (written < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (written > 0) {
                done += written;
                sent_ += written;
            }
        }
        return true;
    }
    void Serve()
    {
        while (Ready(listener_, POLLIN)) {
            const int connection = accept(listener_, nullptr, nullptr);
            QByteArray request;
            char buffer[4096];
            while (!request.contains("\r\n\r\n") && Ready(connection, POLLIN)) {
                const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, got);
            }
            asked_ = true;
            while (held_ && !stop_)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            answered_ = Send(connection, header_);
            if (answered_)
                while (!endless_.isEmpty() && Send(connection, endless_)) {
                }
            while (holdOpen_ && !stop_)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            close(connection);
        }
    }

    QByteArray header_;
    QByteArray endless_;
    bool holdOpen_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> held_{false};
    std::atomic<bool> asked_{false};
    std::atomic<bool> answered_{false};
    std::atomic<qint64> sent_{0};
    std::thread thread_;
};

long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The most the process held resident, above what it held at the start, while it lives.
class PeakMemory {
public:
    PeakMemory() : start_(ResidentBytes())
    {
        thread_ = std::thread([this] {
            while (!stop_) {
                peak_ = std::max<long>(peak_, ResidentBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~PeakMemory() { Stop(); }
    long Growth()
    {
        Stop();
        return std::max<long>(0, peak_ - start_);
    }

private:
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    long start_;
    std::atomic<long> peak_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

constexpr qint64 MiB = 1024 * 1024;

// A window busy most of the time, as one that paints or lays out: its thread looks at the network only
// between its work.
class BusyWindow {
public:
    BusyWindow()
    {
        QObject::connect(&timer_, &QTimer::timeout, [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
        timer_.start(5);
    }

private:
    QTimer timer_;
};

// The request reads a whole answer however it is framed, and refuses what is no HTTP or ends too soon.
TEST(UpdateCheckHostileServer, AWholeAnswerIsReadInEveryFraming)
{
    const struct {
        const char *name;
        QByteArray answer;
        QByteArray body;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world", "hello world"},
        {"chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=x\r\nhello\r\n6\r\n world\r\n0\r\n"
         "X-Trailer: y\r\n\r\n",
         "hello world"},
        {"names and digits in capitals",
         "HTTP/1.1 200 OK\r\nTRANSFER-ENCODING: gzip, Chunked\r\n\r\nB\r\nhello world\r\n0\r\n\r\n", "hello world"},
        {"until closed", "HTTP/1.0 200 OK\r\n\r\nhello world", "hello world"},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 11\n\nhello world", "hello world"},
        {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok"},
        {"empty", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
    };
    for (const auto &c : cases) {
        HostileServer server(c.answer, {});
        const HttpAnswer answer = PlainHttpGet(QUrl(server.Address() + "/update_v2.xml"), 5000, 4096);
        EXPECT_EQ(answer.failure, "") << c.name;
        EXPECT_EQ(answer.code, 200) << c.name;
        EXPECT_EQ(answer.reason, "OK") << c.name;
        EXPECT_EQ(answer.body, c.body) << c.name;
    }

    const struct {
        const char *name;
        QByteArray answer;
        const char *failure;
    } refused[] = {
        {"no HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", "is not HTTP"},
        {"a result of four digits", "HTTP/1.1 2000 OK\r\n\r\n", "is not HTTP"},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n1", "is not HTTP"},
        {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         "is not HTTP"},
        {"a chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokay\r\n",
         "is not HTTP"},
        {"a body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\nhello world", "closed the connection"},
        {"a header cut short", "HTTP/1.1 200 OK\r\nContent-Len", "closed the connection"},
    };
    for (const auto &c : refused) {
        HostileServer server(c.answer, {});
        const HttpAnswer answer = PlainHttpGet(QUrl(server.Address() + "/update_v2.xml"), 5000, 4096);
        EXPECT_TRUE(answer.failure.contains(c.failure)) << c.name << ": " << answer.failure.toStdString();
        EXPECT_EQ(answer.body, "") << c.name;
    }
    const HttpAnswer https = PlainHttpGet(QUrl("https://127.0.0.1:1/update_v2.xml"), 5000, 4096);
    EXPECT_TRUE(https.failure.contains("not a plain HTTP address")) << https.failure.toStdString();
}

// Memory stays near the limit whatever the server sends, and "too large" comes as soon as the limit is
// passed: the server can hand over little more than the limit, however fast it sends.
TEST(UpdateCheckHostileServer, AnEndlessAnswerIsRefusedAsTooLargeWithBoundedMemory)
{
    const QByteArray block(64 * 1024, 'x');
    const struct {
        const char *name;
        QByteArray header;
        QByteArray endless;
    } cases[] = {
        {"chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "10000\r\n" + block + "\r\n"},
        {"one endless chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffffffff\r\n", block},
        {"no length", "HTTP/1.1 200 OK\r\n\r\n", block},
        {"a length far too large", "HTTP/1.1 200 OK\r\nContent-Length: 10737418240\r\n\r\n", block},
    };
    UpdateCheckLimits limits;
    limits.deadlineMilliseconds = 10000;
    for (const auto &c : cases) {
        HostileServer server(c.header, c.endless);
        const BusyWindow busy;
        PeakMemory memory;
        QElapsedTimer clock;
        clock.start();
        const UpdateOffer offer = FetchUpdateInfo("0", "Linux", server.Address(), limits);
        EXPECT_LT(clock.elapsed(), limits.deadlineMilliseconds) << c.name;
        EXPECT_EQ(offer.failure, "The update document is too large") << c.name;
        EXPECT_LT(memory.Growth(), 32 * MiB) << c.name;
        // Beyond the limit, only what the system's socket buffers hold.
        EXPECT_LT(server.BytesSent(), limits.maximumBytes + 48 * MiB) << c.name;
    }
}

// The check is over at its deadline, or sooner when the header outgrows what a header may take.
TEST(UpdateCheckHostileServer, AHeaderThatNeverEndsEndsTheCheckByItsDeadline)
{
    const struct {
        const char *name;
        QByteArray header;
        QByteArray endless;
        bool holdOpen;
        const char *failure;
    } cases[] = {
        {"endless lines", "HTTP/1.1 200 OK\r\n", "X-Filler: " + QByteArray(1000, 'a') + "\r\n", false,
         "header is longer"},
        {"one endless line", "HTTP/1.1 200 OK\r\nX-Filler: ", QByteArray(64 * 1024, 'a'), false, "header is longer"},
        {"stalled", "HTTP/1.1 200 OK\r\nX-Filler: a", {}, true, "did not answer in time"},
    };
    UpdateCheckLimits limits;
    limits.deadlineMilliseconds = 2000;
    for (const auto &c : cases) {
        HostileServer server(c.header, c.endless, c.holdOpen);
        QElapsedTimer clock;
        clock.start();
        const UpdateOffer offer = FetchUpdateInfo("0", "Linux", server.Address(), limits);
        EXPECT_LT(clock.elapsed(), limits.deadlineMilliseconds + 1000) << c.name;
        EXPECT_TRUE(offer.failure.contains(c.failure)) << c.name << ": " << offer.failure.toStdString();
    }
}

// The program stopped (Ctrl+Z, a frozen session) past the check's deadline while the whole answer arrives: the
// answer is taken.
TEST(UpdateCheckHostileServer, AnAnswerThatCameWholeWhileTheProgramWasStoppedIsTaken)
{
    const QByteArray body(150000, 'v');
    HostileServer server("HTTP/1.1 200 OK\r\nContent-Length: 150000\r\n\r\n" + body, {}, true);
    server.HoldAnswer();
    constexpr auto deadline = std::chrono::milliseconds(1000);
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        ASSERT_TRUE(ProcessEventsUntil([&] { return server.Asked(); }));
        const auto stop = std::chrono::steady_clock::now();
        server.ReleaseAnswer();
        while (!server.Answered() && std::chrono::steady_clock::now() < stop + std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_until(stop + deadline * 2);
    });
    const HttpAnswer answer = PlainHttpGet(QUrl(server.Address()), static_cast<int>(deadline.count()), MiB);
    EXPECT_EQ(answer.failure.toStdString(), "");
    EXPECT_EQ(answer.code, 200);
    EXPECT_EQ(answer.body, body);
}

// Qt lays a long line out in time that grows with its square: the notes show cut at the length a list shows.
TEST(UpdateCheckHostileServer, LongNotesShowCut)
{
    QStringList version = ProgramFileVersion().split('.');
    version[0] = QString::number(version[0].toInt() + 1);
    const struct {
        const char *name;
        QByteArray notes;
    } cases[] = {
        {"one line of a megabyte", QByteArray(1000 * 1000, 'a')},
        {"many short lines", QByteArray("ab\n").repeated(300 * 1000)},
    };
    for (const auto &c : cases) {
        const QByteArray document = "<updates><product code=\"0\"><platform name=\"Linux\" "
                                    "url=\"https://example.org/get\" version=\"" +
                                    version.join('.').toUtf8() + "\">" + c.notes + "</platform></product></updates>";
        HostileServer server("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(document.size()) +
                                 "\r\nConnection: close\r\n\r\n" + document,
                             {});
        FakePrompts prompts;
        QString shown;
        prompts.dialogAnswers.push_back(
            {[&](QDialog &dialog) { shown = dialog.findChild<QPlainTextEdit *>("UpdateNotes")->toPlainText(); },
             std::nullopt});
        CheckForUpdate(nullptr, server.Address());
        ASSERT_EQ(prompts.dialogs, std::vector<QString>{"UpdateDialog"}) << c.name;
        EXPECT_EQ(shown.size(), MemoLineLimit + QString(MemoLineCutMark).size()) << c.name;
        EXPECT_TRUE(shown == ShownFieldText(QString::fromUtf8(c.notes))) << c.name;
    }
}

} // namespace

/*
 * Tests the update check from end to end: version comparison, matching of the update XML, fetching
 * under a deadline and a size limit, the reasons given on failure, debug output, and the update
 * dialog with the addresses its download button may open. UpdateServer answers each case on a
 * loopback port. prompts_ is consulted for dialogs and message boxes and lists what was shown, and
 * a stub xdg-open records the address it is handed. DownloadURL and DebugMode are program-wide, so
 * SetUp and TearDown reset them between tests.
 */
#include "AppUpdate.h"
#include "AppConfig.h"
#include "EventLoopWaits.h"
#include "FakePrompts.h"
#include "ProgramVersion.h"
#include "QtPrinters.h"
#include "StubPrograms.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A small HTTP server on 127.0.0.1 that answers every request the way the case asks.
class UpdateServer {
public:
    // Answer sends the canned response and closes. Silent reads the request and never answers, so
    // the client waits out its deadline. Trickle promises 100000 bytes and then sends one byte
    // every 20 ms, so only about 100 bytes have come by the 2000 ms deadline.
    enum class Mode { Answer, Silent, Trickle };

    // listen() without a port takes one the system picks. Each accepted socket is answered by
    // Respond whenever it has bytes to read.
    UpdateServer()
    {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Respond(socket); });
        });
    }
    QString Address() const { return "http://127.0.0.1:" + QString::number(server_.serverPort()); }
    // Each extra header must end in "\r\n", as the 302 case does. Setting the mode here undoes an
    // earlier Silent or Trickle, which the failure test relies on when "too large" follows
    // "trickle".
    void Answer(int code, const QByteArray &reason, const QByteArray &body, const QByteArray &headers = {})
    {
        mode_ = Mode::Answer;
        response_ = "HTTP/1.1 " + QByteArray::number(code) + " " + reason +
                    "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + headers +
                    "\r\n" + body;
    }
    void SetMode(Mode mode) { mode_ = mode; }
    QByteArray LastRequest() const { return request_; }

private:
    // request_ gathers bytes across every connection and is never cleared. Nothing is sent until
    // it holds the blank line that ends a header block. In Silent mode the socket stays open with
    // nothing written.
    void Respond(QTcpSocket *socket)
    {
        request_ += socket->readAll();
        if (!request_.contains("\r\n\r\n"))
            return;
        if (mode_ == Mode::Answer) {
            socket->write(response_);
            socket->disconnectFromHost();
        } else if (mode_ == Mode::Trickle) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<");
            // Parented to the socket, so the timer goes when the socket is destroyed.
            auto *drip = new QTimer(socket);
            QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("a"); });
            drip->start(20);
        }
    }

    QTcpServer server_;
    Mode mode_ = Mode::Answer;
    QByteArray response_;
    QByteArray request_;
};

QByteArray Document(const QByteArray &platforms, const QByteArray &productCode = "0")
{
    return "<?xml version=\"1.0\"?>\n<updates>\n<product code=\"other\"><platform name=\"Linux\" "
           "url=\"https://example.org/wrong\" version=\"99.0.0.0\">wrong product</platform></product>\n"
           "<product code=\"" +
           productCode + "\">" + platforms + "</product>\n</updates>\n";
}

QByteArray Platform(const QByteArray &version, const QByteArray &notes = "Notes",
                    const QByteArray &url = "https://example.org/download")
{
    // Attributes are written in the order name, url, version; the notes are the element's text.
    return "<platform name=\"Linux\" url=\"" + url + "\" version=\"" + version + "\">" + notes + "</platform>";
}

// The running version with one part changed by `delta`.
QByteArray Running(int part, int delta)
{
    // Assumes four dot-separated parts. With a running version of 2.3.2404.1043, Running(2, 1)
    // gives 2.3.2405.1043, and Running(3, 0) gives the running version itself.
    QStringList parts = ProgramFileVersion().split('.');
    parts[part] = QString::number(parts[part].toInt() + delta);
    return parts.join('.').toUtf8();
}

class AppUpdateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A matching check sets DownloadURL, so it is emptied before each test.
        DownloadURL.clear();
        // A 2000 ms deadline keeps the silent and trickle cases short, and 4096 bytes is below the
        // 5000-byte body of the too-large case.
        limits_.deadlineMilliseconds = 2000;
        limits_.maximumBytes = 4096;
    }
    // Resetting DebugMode keeps debug output from carrying into the next test.
    void TearDown() override { DebugMode = false; }

    // Runs the check as the main window does, noting what the dialog showed.
    void Check()
    {
        // Queues an answer whose callback, when the update dialog opens, reads the version label
        // and the notes box by object name.
        prompts_.dialogAnswers.push_back({[this](QDialog &dialog) {
                                              shownVersion_ = dialog.findChild<QLabel *>("UpdateVersion")->text();
                                              shownNotes_ =
                                                  dialog.findChild<QPlainTextEdit *>("UpdateNotes")->toPlainText();
                                          },
                                          std::nullopt});
        ShowingErrors([this] { CheckForUpdate(nullptr, server_.Address(), limits_); });
    }
    // prompts_.dialogs lists the object names of the dialogs shown, as the last test compares.
    bool DialogShown() const { return !prompts_.dialogs.empty(); }

    UpdateServer server_;
    UpdateCheckLimits limits_;
    FakePrompts prompts_;
    QString shownVersion_;
    QString shownNotes_;
};

// Parts are compared from left to right, and the first that differs decides. Against
// 2.3.2404.1043, 2.4 is newer on the minor part, while 2.3.2404 is not, because a missing part
// counts as 0. A fifth part is not counted, and a part that is not a number raises.
TEST(IsNewerVersion, ComparesMajorMinorBuildRevisionInOrder)
{
    const struct {
        const char *offered;
        bool newer;
    } cases[] = {
        {"3.0.0.0", true},          {"2.4.0.0", true},          {"2.3.2405.0", true},
        {"2.3.2404.1044", true},    {"2.3.2404.1043", false},   {"1.9.9999.9999", false},
        {"2.2.2500.0", false},      {"2.3.2404", false},        {"2.4", true},
        {"2.3.2404.1043.9", false}, {"2.3.2404.1043.0", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsNewerVersion(c.offered, "2.3.2404.1043"), c.newer) << c.offered;
    EXPECT_TRUE(IsNewerVersion("2.3.2404.1", "2.3.2404"));
    EXPECT_THROW(IsNewerVersion("2.x.0.0", "2.3.2404.1043"), std::exception);
}

TEST_F(AppUpdateTest, OffersOnlyANewerVersion)
{
    const struct {
        const char *name;
        QByteArray version;
        bool offered;
    } cases[] = {
        {"major", Running(0, 1), true},    {"minor", Running(1, 1), true},  {"build", Running(2, 1), true},
        {"revision", Running(3, 1), true}, {"equal", Running(3, 0), false}, {"older", Running(0, -1) + "", false},
    };
    for (const auto &c : cases) {
        // Cleared for each case so that DialogShown reflects only this case.
        prompts_.dialogs.clear();
        server_.Answer(200, "OK", Document(Platform(c.version, "What is new")));
        Check();
        EXPECT_EQ(DialogShown(), c.offered) << c.name;
        EXPECT_TRUE(prompts_.messages.empty()) << c.name;
        if (c.offered) {
            EXPECT_EQ(shownVersion_, QString(c.version)) << c.name;
            EXPECT_EQ(shownNotes_, "What is new") << c.name;
        }
    }
    // request_ is never cleared, so this checks the path of the first request the server received.
    EXPECT_TRUE(server_.LastRequest().startsWith("GET /update_v2.xml HTTP/1.1\r\n")) << server_.LastRequest().data();
}

TEST_F(AppUpdateTest, OlderMajorWithAGreaterBuildIsNotOffered)
{
    // A running version of 2.3.2404.1043 gives 1.3.7404.1043: the greater build does not outweigh
    // the lower major.
    QStringList parts = ProgramFileVersion().split('.');
    parts[0] = QString::number(parts[0].toInt() - 1);
    parts[2] = QString::number(parts[2].toInt() + 5000);
    server_.Answer(200, "OK", Document(Platform(parts.join('.').toUtf8())));
    Check();
    EXPECT_FALSE(DialogShown());
}

TEST_F(AppUpdateTest, MatchesProductAndPlatformByAttributePositionInNameOrder)
{
    const QByteArray twoPlatforms = Platform("9.0.0.1", "first notes", "https://example.org/first") +
                                    "<platform name=\"Windows\" url=\"https://example.org/win\" version=\"9.9.9.9\">"
                                    "win</platform>" +
                                    Platform("9.0.0.2", "second notes", "https://example.org/second");
    // A later self-closing entry replaces the version and the address but keeps the notes of the
    // entry before it.
    const QByteArray laterWithoutText =
        Platform("9.0.0.1", "kept notes", "https://example.org/first") +
        "<platform name=\"Linux\" url=\"https://example.org/later\" version=\"9.0.0.3\"/>";
    // Written in another order: taken by the order of the attribute names (name, url, version).
    const QByteArray reordered =
        "<platform version=\"9.1.0.0\" url=\"https://example.org/reordered\" name=\"Linux\">reordered</platform>";
    // An empty expected offer means no match: either too few attributes, or only the decoy and
    // product 7 with nothing under product 0.
    const struct {
        const char *name;
        QByteArray document;
        UpdateOffer expected;
    } cases[] = {
        {"later wins", Document(twoPlatforms), {"9.0.0.2", "https://example.org/second", "second notes", true, {}}},
        {"later without text keeps the notes",
         Document(laterWithoutText),
         {"9.0.0.3", "https://example.org/later", "kept notes", true, {}}},
        {"without text", Document(Platform("9.0.0.0", "")), {"9.0.0.0", "https://example.org/download", "", true, {}}},
        {"attribute order", Document(reordered), {"9.1.0.0", "https://example.org/reordered", "reordered", true, {}}},
        {"CDATA notes",
         Document(Platform("9.0.0.0", "<![CDATA[<b>bold</b>]]>")),
         {"9.0.0.0", "https://example.org/download", "<b>bold</b>", true, {}}},
        {"too few attributes", Document("<platform name=\"Linux\" url=\"https://example.org/x\">x</platform>"), {}},
        {"no product", Document(Platform("9.0.0.0"), "7"), {}},
    };
    for (const auto &c : cases) {
        // Matched directly, without going through the server.
        const UpdateOffer offer = MatchUpdateDocument(c.document, "0", "Linux");
        EXPECT_EQ(offer.version, c.expected.version) << c.name;
        EXPECT_EQ(offer.downloadURL, c.expected.downloadURL) << c.name;
        EXPECT_EQ(offer.notes, c.expected.notes) << c.name;
        EXPECT_EQ(offer.matched, c.expected.matched) << c.name;
    }

    // Through the server, the matched address is stored in the program-wide DownloadURL.
    server_.Answer(200, "OK", Document(twoPlatforms));
    Check();
    EXPECT_EQ(DownloadURL, "https://example.org/second");
    EXPECT_EQ(shownNotes_, "second notes");
    // A document without a match leaves the last address as it was.
    server_.Answer(200, "OK", Document(Platform("9.0.0.0"), "7"));
    Check();
    EXPECT_EQ(DownloadURL, "https://example.org/second");
}

TEST_F(AppUpdateTest, FailuresOfferNothingAndSayWhyWithDebugLinesOnlyInDebugMode)
{
    // A port that was free a moment ago refuses the connection.
    QString refused;
    {
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
        refused = "http://127.0.0.1:" + QString::number(probe.serverPort());
    }
    // The 302 case shows that a redirect is reported rather than followed. The silent and trickle
    // cases end at the 2000 ms deadline, and the too-large case ends at the 4096-byte limit.
    const struct {
        const char *name;
        std::function<void()> arrange;
        QString address;
        QString debugStart;
    } cases[] = {
        {"404", [&] { server_.Answer(404, "Not Found", "missing"); }, {}, "Update - Error\n404\nNot Found\n"},
        {"500", [&] { server_.Answer(500, "Internal Server Error", "oops"); }, {}, "Update - Error\n500\n"},
        {"302",
         [&] { server_.Answer(302, "Found", "", "Location: /other.xml\r\n"); },
         {},
         "Update - Error\n302\nFound\n"},
        {"silent", [&] { server_.SetMode(UpdateServer::Mode::Silent); }, {}, "Update - Error\n0\n"},
        {"trickle", [&] { server_.SetMode(UpdateServer::Mode::Trickle); }, {}, "Update - Error\n0\n"},
        {"too large", [&] { server_.Answer(200, "OK", QByteArray(5000, ' ')); }, {}, "Update - Error\n0\n"},
        {"refused", [] {}, refused, "Update - Error\n0\n"},
    };
    // Each case runs with debug off and then on. Off must print nothing. On must print a block
    // that starts with the status code (0 when no HTTP answer came) and the reason phrase where
    // the case expects one.
    for (const auto &c : cases) {
        for (bool debug : {false, true}) {
            DebugMode = debug;
            c.arrange();
            prompts_.dialogs.clear();
            // Captures stdout around the fetch alone, so only its own lines are compared.
            testing::internal::CaptureStdout();
            const UpdateOffer offer =
                FetchUpdateInfo("0", "Linux", c.address.isEmpty() ? server_.Address() : c.address, limits_);
            const std::string output = testing::internal::GetCapturedStdout();
            EXPECT_EQ(offer.version, "0.0.0.0") << c.name;
            EXPECT_FALSE(offer.failure.isEmpty()) << c.name;
            // rfind from position 0 can match only at the start, which makes it a prefix test.
            if (debug)
                EXPECT_EQ(output.rfind(c.debugStart.toStdString(), 0), 0u) << c.name << ": " << output;
            else
                EXPECT_EQ(output, "") << c.name;
        }
    }
    // A successful fetch prints the connecting line, the status and the reason only in debug mode.
    server_.Answer(200, "OK", Document(Platform(Running(0, 1))));
    DebugMode = true;
    testing::internal::CaptureStdout();
    FetchUpdateInfo("0", "Linux", server_.Address(), limits_);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connect to update server...\n200\nOK\n");
    DebugMode = false;
    testing::internal::CaptureStdout();
    FetchUpdateInfo("0", "Linux", server_.Address(), limits_);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A check that could not be made says so and why, in a warning over the window; nothing is offered.
TEST_F(AppUpdateTest, ACheckThatCannotBeMadeSaysWhy)
{
    // A port that was free a moment ago refuses the connection.
    QString refused;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        refused = "http://127.0.0.1:" + QString::number(probe.serverPort());
    }
    // The unreadable document never closes its product element.
    const struct {
        const char *name;
        std::function<void()> arrange;
        QString address;
        QString why;
    } cases[] = {
        {"500",
         [&] { server_.Answer(500, "Internal Server Error", "oops"); },
         {},
         "answered 500 Internal Server Error"},
        {"refused", [] {}, refused, "refused"},
        {"unreadable",
         [&] { server_.Answer(200, "OK", "<updates><product code=\"0\"></updates>"); },
         {},
         "could not be read: "},
    };
    for (const auto &c : cases) {
        c.arrange();
        prompts_.questions.clear();
        ShowingErrors([&] { CheckForUpdate(nullptr, c.address.isEmpty() ? server_.Address() : c.address, limits_); });
        // Exactly one warning per case, since questions is cleared before each case.
        ASSERT_EQ(prompts_.questions.size(), 1u) << c.name;
        const FakePrompts::Question &box = prompts_.questions[0];
        EXPECT_EQ(box.icon, QMessageBox::Warning) << c.name;
        EXPECT_TRUE(box.text.startsWith("The check for updates could not be made: ")) << box.text.toStdString();
        // Compared without regard to case, so "Refused" also matches.
        EXPECT_TRUE(box.text.contains(c.why, Qt::CaseInsensitive)) << c.name << ": " << box.text.toStdString();
        EXPECT_TRUE(prompts_.messages.empty()) << c.name;
        EXPECT_FALSE(DialogShown()) << c.name;
    }

    // A check that was made and finds the running version shows nothing.
    prompts_.questions.clear();
    // Running(0, 0) is the running version: a check that succeeds with nothing newer shows no box,
    // message or dialog.
    server_.Answer(200, "OK", Document(Platform(Running(0, 0))));
    Check();
    EXPECT_TRUE(prompts_.questions.empty());
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_FALSE(DialogShown());
}

TEST_F(AppUpdateTest, MalformedVersionsAreReported)
{
    // The message must name either the bad version or its bad part.
    server_.Answer(200, "OK", Document(Platform("3.x.0.0")));
    Check();
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_TRUE(prompts_.messages[0].contains("3.x") || prompts_.messages[0].contains("\"x\""))
        << prompts_.messages[0].toStdString();
}

TEST_F(AppUpdateTest, DownloadOpensOnlyAWebAddress)
{
    TStubPrograms stubs;
    const QString record = stubs.PathOf("opened");
    // The stub writes its arguments, one per line, to a side file and then renames it into place,
    // so the file the test waits for appears whole.
    stubs.Add("xdg-open", "printf '%s\\n' \"$@\" >\"" + QFile::encodeName(record) + ".part\"; mv \"" +
                              QFile::encodeName(record) + ".part\" \"" + QFile::encodeName(record) + "\"");
    // Only the https address is opened. The file: and javascript: addresses are refused with one
    // message each, and the No and Cancel buttons neither open anything nor show a message. The ?
    // and & in the query must reach the stub unchanged.
    const struct {
        const char *name;
        const char *address;
        const char *button;
        bool opens;
    } cases[] = {
        {"download", "https://example.org/get?v=3&x=1", "UpdateDownload", true},
        {"file", "file:///etc/passwd", "UpdateDownload", false},
        {"script", "javascript:alert(1)", "UpdateDownload", false},
        {"no", "https://example.org/get", "UpdateNo", false},
        {"cancel", "https://example.org/get", "UpdateCancel", false},
    };
    for (const auto &c : cases) {
        QFile::remove(record);
        prompts_.messages.clear();
        // ShowUpdateDialog is not given the address, so the case sets the program-wide DownloadURL
        // before showing it.
        DownloadURL = c.address;
        prompts_.dialogAnswers.push_back(FakePrompts::Press(c.button));
        ShowUpdateDialog(nullptr, "9.0.0.0", "notes");
        if (c.opens) {
            ASSERT_TRUE(ProcessEventsUntil([&] { return QFile::exists(record); })) << c.name;
            QFile opened(record);
            ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
            EXPECT_EQ(opened.readAll(), QByteArray(c.address) + "\n") << c.name;
            EXPECT_TRUE(prompts_.messages.empty()) << c.name;
        } else {
            // Spends 300 ms processing events, time enough for a launched stub to leave its
            // record.
            ProcessEventsUntil([] { return false; }, 300);
            EXPECT_FALSE(QFile::exists(record)) << c.name;
            EXPECT_EQ(prompts_.messages.size(), std::string(c.button) == "UpdateDownload" ? 1u : 0u) << c.name;
        }
    }
}

TEST_F(AppUpdateTest, ServerTextsShowAsPlainText)
{
    // The dialog is 500 by 300, the version label shows server text as written, and the notes box
    // cannot be edited, so markup sent by the server is not rendered.
    prompts_.dialogAnswers.push_back({[](QDialog &dialog) {
                                          EXPECT_EQ(dialog.size(), QSize(500, 300));
                                          EXPECT_EQ(dialog.findChild<QLabel *>("UpdateVersion")->textFormat(),
                                                    Qt::PlainText);
                                          EXPECT_TRUE(dialog.findChild<QPlainTextEdit *>("UpdateNotes")->isReadOnly());
                                      },
                                      std::nullopt});
    ShowUpdateDialog(nullptr, "<b>9</b>", "<i>notes</i>");
    // Exactly one dialog, named UpdateDialog, is shown.
    EXPECT_EQ(prompts_.dialogs, std::vector<QString>{"UpdateDialog"});
}

} // namespace

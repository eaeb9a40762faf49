/*
 * Saves a picture through the save-as command with a fake dialog that answers with names holding
 * line breaks, then checks the folder by its raw byte names. A new name with a break gets one
 * message and writes no file. A plain name is written. An existing file whose name holds a break
 * is replaced once the overwrite question is answered Yes.
 */
#include "BGRABitmap.h"
#include "ByteNamedFolder.h"
#include "FakePrompts.h"
#include "FileHelpers.h"
#include "ProgramFormats.h"
#include "SaveAsCommand.h"
#include "TemporaryConfig.h"

#include <QDir>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// This is the dialog's filter entry for PNG, counted from 1 as SaveAsWithPrompts takes it.
constexpr int PngEntry = 7;

// Lists the folder's files, hidden ones included, as raw bytes, so a name ending in a line feed
// compares exactly. The list is sorted so comparisons do not depend on listing order.
QByteArrayList NamesIn(const QByteArray &folder)
{
    QByteArrayList names;
    for (const QString &name : QDir(FileNameFromBytes(folder)).entryList(QDir::Files | QDir::Hidden))
        names.append(FileNameBytes(name));
    std::sort(names.begin(), names.end());
    return names;
}

// Returns the size in bytes from stat, or -1 when stat fails, for example when no such file
// exists.
qint64 SizeOf(const QByteArray &path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 ? info.st_size : -1;
}

// A name copied from a terminal with its line ending made "x.png" and a line feed, which every list showed as
// "x.png". A new name holding a line break is refused with a message that shows where it lies; a file of that
// name already there, chosen in the dialog, is replaced as any other after the question.
TEST(SaveAsNameLineBreak, ANewNameHoldingOneIsRefusedWithAMessage)
{
    TemporaryConfig config;
    RegisterFormatsAsTheProgramDoes();
    testsupport::TByteNamedTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = FileNameBytes(dir.path());
    FakePrompts prompts;
    SaveDialogState saveDialog;
    const TBGRABitmap picture(4, 3, BGRA(10, 20, 30, 255));
    // Each call clears earlier messages and questions, then queues one file answer and the PNG
    // entry. Whatever is checked afterwards comes from that save alone.
    const auto saveAs = [&](const QByteArray &name) {
        prompts.messages.clear();
        prompts.questions.clear();
        prompts.fileAnswers.push_back({FileNameFromBytes(folder + '/' + name)});
        prompts.filterAnswers.push_back(PngEntry);
        SaveAsWithPrompts(picture, saveDialog, {}, dir.path());
    };

    const struct {
        QByteArray name;
        QString shown;
    } refused[] = {
        {"x.png\n", QStringLiteral("x.png\ufffd")},
        {"x\r\n.png", QStringLiteral("x\ufffd\ufffd.png")},
        {"x.png\xe2\x80\xa8", QStringLiteral("x.png\ufffd")},
        {"x.png\xc2\x85", QStringLiteral("x.png\ufffd")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name.toStdString());
        saveAs(c.name);
        EXPECT_EQ(prompts.messages, std::vector<QString>{QStringLiteral("\"\u2068") + c.shown +
                                                         QStringLiteral("\u2069\" is not a valid file name: it "
                                                                        "holds a line break.")});
        EXPECT_TRUE(prompts.questions.empty());
        EXPECT_EQ(NamesIn(folder), QByteArrayList{});
    }

    saveAs("x.png");
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(NamesIn(folder), QByteArrayList{"x.png"});

    // The file is made through open so its name keeps the line feed byte. It starts empty, so a
    // size above 0 afterwards shows it was replaced.
    const int existing = ::open((folder + "/y.png\n").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(existing, 0);
    ::close(existing);
    prompts.answers.push_back(QMessageBox::Yes);
    saveAs("y.png\n");
    EXPECT_TRUE(prompts.messages.empty());
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_TRUE(prompts.questions[0].text.contains(QStringLiteral("y.png\ufffd\u2069\" already exists.")))
        << prompts.questions[0].text.toStdString();
    EXPECT_GT(SizeOf(folder + "/y.png\n"), 0);
    EXPECT_EQ(NamesIn(folder), (QByteArrayList{"x.png", "y.png\n"}));
}

} // namespace

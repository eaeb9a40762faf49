/*
 * Checks the exiftool and MediaInfo paths against real files made with ImageMagick's convert. In
 * the exiftool tests, exiftool first writes tags into a PNG, and a listing thread then reads them
 * back into the quick-panel widgets; a second test checks that exiftool's error text reaches a
 * program sequence's log. The MediaInfo fixture registers a single tree as the list target, fills
 * it through the shared library or through a failed load, and reads the rows back with RowsOf.
 * Every test that starts a worker calls WaitForWorkers before it looks at any widget.
 */
#include "ByteNamedFolder.h"
#include "FLProcess.h"
#include "MediaInfoView.h"
#include "RunnerTestSupport.h"
#include "ScopedEnvironment.h"
#include "TestSupport.h"
#include "TextConversion.h"
#include "WithoutRootOverride.h"
#include "parser_exiftool.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <cstdio>

namespace {

using testsupport::HaveProgram;
using testsupport::RunProgram;

// A small PNG made with ImageMagick.
QString MakePng(const QTemporaryDir &folder, const QString &name, const QString &size)
{
    const QString path = folder.filePath(name);
    // EXPECT_EQ is used rather than an ASSERT because this helper returns a value, so a failed
    // convert only marks the test failed and still returns the path. "xc:red" makes a solid canvas
    // of the given size, such as "40x30".
    EXPECT_EQ(RunProgram("/usr/bin/convert", {"-size", size, "xc:red", path}), 0);
    return path;
}

// Reuses RunnerTest, so a listing thread still running after a test is shut down and the targets
// are cleared.
class ExiftoolQuickListingTest : public RunnerTest {};

TEST_F(ExiftoolQuickListingTest, QuickListingOfTaggedPngFillsThePanel)
{
    // exiftool must be installed: if it is missing, the test fails instead of being skipped.
    ASSERT_TRUE(HaveProgram("exiftool"));
    QTemporaryDir folder;
    const QString png = MakePng(folder, "tagged.png", "40x30");
    // Writes the tags that the quick panel shows, and the expected label texts below follow from
    // these values.
    ASSERT_EQ(RunProgram("exiftool", {"-overwrite_original", "-Model=Cam X", "-ISO=200", "-ExposureTime=0.004",
                                      "-FNumber=2.8", "-DateTimeOriginal=2024:01:02 10:11:12", "-Artist=Ann",
                                      "-Copyright=(c) Ann", "-Flash=No Flash", png}),
              0);

    QLabel camera, date, iso, fNumber, shutter, resolution, flash, ev;
    QLineEdit author, copyright;
    QTreeWidget list;
    list.setColumnCount(2);
    TExifTargets targets;
    targets.LV_ExifInfo = &list;
    targets.QuickPanel.Exif_Lbl_Camera = &camera;
    targets.QuickPanel.Exif_Lbl_Date = &date;
    targets.QuickPanel.Exif_Lbl_Iso = &iso;
    targets.QuickPanel.Exif_Lbl_FNumber = &fNumber;
    targets.QuickPanel.Exif_Lbl_Shutter = &shutter;
    targets.QuickPanel.Exif_LBL_Res = &resolution;
    targets.QuickPanel.Exif_Lbl_Flash = &flash;
    targets.QuickPanel.Exif_Lbl_Ev = &ev;
    targets.QuickPanel.Exif_Edt_Author = &author;
    targets.QuickPanel.Exif_Edt_Copy = &copyright;
    // Only the widgets set here receive results. The registration has to come before
    // StartExifListThread, which delivers its output into the registered targets.
    AssignExifTargets(targets);

    // The explorer's quick listing of a file that is neither JPEG nor TIFF.
    StartExifListThread("exiftool",
                        {"-model", "-iso", "-ImageWidth", "-ImageHeight", "-ExposureTime", "-DateTimeOriginal",
                         "-Artist", "-Copyright", "-ExposureCompensation", "-ExposureProgram", "-MeteringMode",
                         "-FocalLength", "-Aperture", "-Flash", "-CreateDate", png},
                        false);
    // WaitForWorkers processes events while it polls, so the listing worker's results can reach
    // the widgets before the checks run.
    ASSERT_TRUE(WaitForWorkers(30000));
    QStringList listed;
    for (const auto &[name, value] : RowsOf(list))
        listed << name + ": " + value;
    // Puts every listed row into the failure output, so a wrong panel value can be compared with
    // what exiftool returned.
    SCOPED_TRACE(listed.join('\n').toStdString());
    EXPECT_EQ(camera.text(), "Cam X");
    EXPECT_EQ(iso.text(), "ISO 200");
    // Comes from ImageWidth and ImageHeight of the 40x30 image.
    EXPECT_EQ(resolution.text(), "40x30");
    // An ExposureTime of 0.004 s is shown as a fraction: 1 / 0.004 = 250, giving "1/250".
    EXPECT_EQ(shutter.text(), "1/250");
    EXPECT_EQ(fNumber.text(), "f/2.8");
    EXPECT_EQ(date.text(), "2024:01:02 10:11:12");
    EXPECT_EQ(author.text(), "Ann");
    EXPECT_EQ(copyright.text(), "(c) Ann");
    EXPECT_EQ(flash.text(), "No Flash");
    // No ExposureCompensation was written, so the EV label stays empty.
    EXPECT_EQ(ev.text(), "");
}

// exiftool tells what it could not do on standard error (and a move whose originals stay, from a read-only
// folder, still ends with status 0): its words must reach the log.
TEST_F(ExiftoolQuickListingTest, ExiftoolsErrorsReachTheLogAmongItsOutput)
{
    ASSERT_TRUE(HaveProgram("exiftool"));
    QTemporaryDir folder;
    const QString first = MakePng(folder, "a.png", "4x3");
    // b.png must already exist so that renaming a.png to it fails.
    MakePng(folder, "b.png", "4x3");
    QPlainTextEdit log;
    // A one-step sequence that asks exiftool to rename a.png to b.png, with the sequence's output
    // going to the log.
    StartProgramSequence({{"exiftool", {"-filename=b.png", first}, {}}}, &log, {});
    ASSERT_TRUE(WaitForWorkers(30000));
    // SkipEmptyParts drops blank lines. The order is exiftool's error line, then its two summary
    // lines, then the runner's own line for the nonzero exit status.
    EXPECT_EQ(
        log.toPlainText().split('\n', Qt::SkipEmptyParts),
        (QStringList{"Error: '" + folder.filePath("b.png") + "' already exists - " + first, "    0 image files updated",
                     "    1 files weren't updated due to errors", "Error: exiftool ended with exit status 1"}));
}

// Registers only the tree as a target, so listings fill list and no other widget.
class MediaInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.setColumnCount(2);
        TExifTargets targets;
        targets.LV_ExifInfo = &list;
        AssignExifTargets(targets);
    }
    // Clears the targets before the members are destroyed, so no pointer to list stays registered.
    void TearDown() override { AssignExifTargets({}); }

    // The value of the first row whose name, without its padding, is `name`.
    QString ValueOf(const QString &name) const
    {
        // Row names in the report carry padding, which is why they are trimmed before comparing. A
        // missing row reads "(no row)", so a failed comparison shows that the row was absent
        // rather than wrong.
        for (const auto &[rowName, value] : RowsOf(list))
            if (rowName.trimmed() == name)
                return value;
        return "(no row)";
    }

    QTemporaryDir folder;
    QTreeWidget list;
};

TEST_F(MediaInfoTest, MissingLibraryGivesOnlyTheErrorRow)
{
    // A row left over from before, to show that the listing clears the tree even when the library
    // is missing.
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{"old", "row"}));
    // A library name that does not exist gives a null pointer; the test expects no exception.
    const auto missing = TMediaInfoLibrary::Load({"libferolux-no-such-mediainfo.so.0"});
    EXPECT_EQ(missing, nullptr);
    ListMediaInfo(&list, MakePng(folder, "a.png", "4x3"), missing.get());
    // Only the status row remains, with "Error" and no version row.
    EXPECT_EQ(RowsOf(list), (QList<QPair<QString, QString>>{{"MediaInfo Status", "Error"}}));
}

TEST_F(MediaInfoTest, ReportOfAFileWithNonAsciiNameFillsTheList)
{
    // Without the shared library there is nothing to list, so the test stops here.
    ASSERT_NE(TMediaInfoLibrary::Shared(), nullptr) << "libmediainfo.so.0 is installed by scripts/deps.sh";
    // Umlauts and a euro sign check that a non-ASCII name reaches the library and comes back
    // unchanged as Complete name.
    const QString png = MakePng(folder, "Bild-äöü €.png", "40x30");
    // ShowMediaInfo fills the registered tree, here list, using the shared library.
    ShowMediaInfo(png);
    const auto rows = RowsOf(list);
    // Needs at least the status row, the version row, the General header and one field.
    ASSERT_GE(rows.size(), 4);
    EXPECT_EQ(rows[0], (QPair<QString, QString>{"MediaInfo Status", "OK"}));
    EXPECT_EQ(rows[1].first, "Library version");
    EXPECT_TRUE(rows[1].second.startsWith("MediaInfoLib")) << rows[1].second.toStdString();
    // A section header is a row with an empty value.
    EXPECT_EQ(rows[2], (QPair<QString, QString>{"General", ""}));
    EXPECT_EQ(ValueOf("Complete name"), png);
    EXPECT_EQ(ValueOf("Format"), "PNG");
    EXPECT_EQ(ValueOf("Width"), "40 pixels");
}

TEST_F(MediaInfoTest, SecondListingReplacesTheFirst)
{
    ASSERT_NE(TMediaInfoLibrary::Shared(), nullptr);
    // A 4x3 file is listed first so that the second listing has rows to replace.
    ShowMediaInfo(MakePng(folder, "first.png", "4x3"));
    const QString second = MakePng(folder, "second.png", "8x6");
    ShowMediaInfo(second);
    EXPECT_EQ(ValueOf("Complete name"), second);
    // The second file's width is 8 pixels, not the first file's 4.
    EXPECT_EQ(ValueOf("Width"), "8 pixels");
    // A single status row shows that the first listing's rows were cleared, not appended to.
    EXPECT_EQ(RowsOf(list).count({"MediaInfo Status", "OK"}), 1);
}

// The library takes names as UTF-8 text, so a name that is no UTF-8 reaches it through a link made in the
// temporary folder. Where $TMPDIR cannot hold that link, /tmp does: the listing is the selected file's, never
// that of the file whose name reads the same with its odd byte turned into "?".
TEST_F(MediaInfoTest, ANameThatIsNoUtf8IsListedItselfWhateverTmpdirHolds)
{
    ASSERT_NE(TMediaInfoLibrary::Shared(), nullptr);
    testsupport::TByteNamedTemporaryDir files;
    // The name is built as raw bytes, because 0xFF is not valid UTF-8 and so cannot come from a
    // QString.
    const QByteArray odd = QFile::encodeName(files.path()) + "/a\xff.png";
    // The file is made under a plain name and then renamed with the POSIX call, which takes the
    // byte name as it is.
    ASSERT_EQ(::rename(QFile::encodeName(MakePng(files, "a.png", "40x30")).constData(), odd.constData()), 0);
    // ImageMagick would read "?" in a name it writes as a pattern matching the file above.
    ASSERT_TRUE(QFile::rename(MakePng(files, "b.png", "8x6"), files.filePath("a?.png")));
    // The UTF-16 form of the byte name is the name handed to ListMediaInfo.
    const QString selected = QStringView(FileNameBytesToUtf16(odd.toStdString())).toString();

    QTemporaryDir temporary;
    const QString notAFolder = MakePng(temporary, "file.png", "1x1");
    const QString readOnly = temporary.filePath("read-only");
    ASSERT_TRUE(QDir().mkdir(readOnly));
    // The owner may read and enter this folder but not write to it, so no link can be created
    // inside.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    // Three TMPDIR values that cannot hold a link: a regular file, a folder without write
    // permission, and a path that does not exist.
    for (const QString &tmpdir : {notAFolder, readOnly, QStringLiteral("/nonexistent/tmp")}) {
        SCOPED_TRACE(tmpdir.toStdString());
        // TMPDIR is changed for this pass only and restored when environment goes out of scope.
        const ScopedEnvironment environment{{"TMPDIR", QFile::encodeName(tmpdir)}};
        {
            const testsupport::WithoutRootOverrideHere asAnyUser;
            // Lists into the fixture's tree while TMPDIR is one of the three unusable values.
            ListMediaInfo(&list, selected, TMediaInfoLibrary::Shared());
        }
        // Complete name shows the odd byte as U+FFFD, the Unicode replacement character.
        EXPECT_EQ(ValueOf("Complete name"), files.path() + QStringLiteral("/a\ufffd.png"));
        // A width of 40 pixels proves the odd-named file was read, since the look-alike a?.png is
        // 8 pixels wide.
        EXPECT_EQ(ValueOf("Width"), "40 pixels");
    }
}

TEST_F(MediaInfoTest, UnreadableFileGivesStatusAndVersionOnly)
{
    ASSERT_NE(TMediaInfoLibrary::Shared(), nullptr);
    // Points at a path with no file: the library still loads, so the status is OK, but the report
    // adds no section.
    ShowMediaInfo(folder.filePath("missing.png"));
    const auto rows = RowsOf(list);
    // Exactly two rows are expected: the status and the library version.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].second, "OK");
    EXPECT_EQ(rows[1].first, "Library version");
}

} // namespace

/*
 * Tests the code that runs an exiftool-like program and turns its text output into the explorer's
 * metadata list, memo and quick-panel fields. Pure helpers are checked first: splitting a line
 * into padded name and value, splitting text at any line end, and cutting long field texts.
 * QuickPanel builds real Qt widgets and wires them into a TExifTargets, and FillExifLabels reads
 * the list's rows into the panel. The fixture tests register shell stubs in place of the tool,
 * start runs on worker threads and wait for them. They then check the list, memo, panel and
 * current tab for failing, endless, very long and many-rowed output.
 */
#include "FLProcess.h"
#include "RunnerTestSupport.h"
#include "parser_exiftool.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <optional>

namespace {

// A tool description padded as the tool prints it.
QString Padded(const QString &description)
{
    // Names are matched only when padded to exactly 32 columns, as the cases further down show: an
    // unpadded or over-padded name fills nothing.
    return description.leftJustified(32);
}

TEST(SplitToolOutputLine, NameKeepsPaddingAndValueEndsAtTheNextSeparator)
{
    struct Case {
        QString line, name, value;
    };
    // The name is everything before the first ": ", trailing blanks included. The value runs to
    // the next ": ", so "a: b: c" gives "a", while the colons in a date stay in the value because
    // no blank follows them. A line without ": " is all name.
    const Case cases[] = {
        {Padded("Camera Model Name") + ": Cam X", Padded("Camera Model Name"), "Cam X"},
        {Padded("Comment") + ": a: b: c", Padded("Comment"), "a"},
        {Padded("Date") + ": 2024:01:02 10:11:12", Padded("Date"), "2024:01:02 10:11:12"},
        {"Key: ", "Key", ""},
        {"Key: : rest", "Key", ""},
        {"Key:value", "Key:value", ""},
        {"---- General ----", "---- General ----", ""},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const TToolOutputRow row = SplitToolOutputLine(c.line);
        EXPECT_EQ(row.Name, c.name);
        EXPECT_EQ(row.Value, c.value);
    }
}

TEST(SplitToolOutputLines, BreaksAtEveryKindOfLineEnd)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    // Both "\r\n" and a lone "\r" end a line. A final line end adds no empty last line, but an
    // empty line in between is kept, and "\n" alone gives one empty line.
    const Case cases[] = {
        {"", {}},     {"a", {"a"}}, {"a\nb\n", {"a", "b"}}, {"a\r\nb\rc", {"a", "b", "c"}}, {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SplitToolOutputLines(c.text), c.lines);
    }
}

// The explorer's quick panel, its metadata list and the page that shows the list.
class QuickPanel {
public:
    QuickPanel()
    {
        list.setColumnCount(2);
        // The first tab is not the Exif page, so the tests can tell whether a run switched pages.
        pages.addTab(new QWidget, "Explorer");
        exifPage = new QWidget;
        pages.addTab(exifPage, "Exif");
        TQuickPanelControls &panel = targets.QuickPanel;
        // Aggregate order follows the members of TQuickPanelControls, and Texts() lists the
        // widgets in the same order. Field 1 is therefore the date, 2 the ISO and 7 the resolution
        // in the cases below.
        panel = {&camera,     &date,   &iso,       &fNumber, &shutter,         &ev,      &length,
                 &resolution, &author, &copyright, &flash,   &exposureProgram, &metering};
        targets.Memo1 = &memo;
        targets.LV_ExifInfo = &list;
        targets.TS_Exif = exifPage;
    }

    void SetRows(const QList<QPair<QString, QString>> &rows)
    {
        // clear() first, so each call replaces the rows instead of adding to them.
        list.clear();
        for (const auto &[name, value] : rows)
            list.addTopLevelItem(new QTreeWidgetItem(QStringList{name, value}));
    }

    QStringList Texts() const
    {
        return {camera.text(),  date.text(),      iso.text(),    fNumber.text(),
                shutter.text(), ev.text(),        length.text(), resolution.text(),
                author.text(),  copyright.text(), flash.text(),  exposureProgram.text(),
                metering.text()};
    }

    QList<QPair<QString, QString>> Rows() const { return RowsOf(list); }

    QLabel camera, date, iso, fNumber, shutter, ev, length, resolution, flash, exposureProgram, metering;
    QLineEdit author, copyright;
    QPlainTextEdit memo;
    QTreeWidget list;
    QTabWidget pages;
    QWidget *exifPage;
    TExifTargets targets;
};

TEST(FillExifLabels, EveryDescriptionFillsItsField)
{
    QuickPanel panel;
    // Some fields are formatted: ISO gets a prefix, the aperture gets "f/", the compensation gets
    // "EV", and width and height join as "4000x3000". The Lens row matches no field.
    panel.SetRows({{Padded("Camera Model Name"), "Cam X"},
                   {Padded("Date/Time Original"), "2024:01:02 10:11:12"},
                   {Padded("ISO"), "200"},
                   {Padded("Aperture"), "2.8"},
                   {Padded("Exposure Time"), "1/250"},
                   {Padded("Exposure Compensation"), "-1/3"},
                   {Padded("Focal Length"), "35.0 mm"},
                   {Padded("Image Width"), "4000"},
                   {Padded("Image Height"), "3000"},
                   {Padded("Artist"), "Ann"},
                   {Padded("Copyright"), "(c) Ann"},
                   {Padded("Flash"), "No Flash"},
                   {Padded("Exposure Program"), "Manual"},
                   {Padded("Metering Mode"), "Spot"},
                   {Padded("Lens"), "ignored"}});
    FillExifLabels(panel.targets);
    EXPECT_EQ(panel.Texts(), QStringList({"Cam X", "2024:01:02 10:11:12", "ISO 200", "f/2.8", "1/250", "-1/3 EV",
                                          "35.0 mm", "4000x3000", "Ann", "(c) Ann", "No Flash", "Manual", "Spot"}));
}

TEST(FillExifLabels, RowOrderAndPaddingDecide)
{
    struct Case {
        const char *what;
        QList<QPair<QString, QString>> rows;
        int field;
        QString text;
    };
    // For the resolution, height only joins a width that was read before it. When height comes
    // first, the later width row overwrites the field with "4". For the date, whichever of the two
    // date rows comes later wins.
    const Case cases[] = {
        {"unpadded name", {{"ISO", "200"}}, 2, ""},
        {"padded one blank too far", {{Padded("ISO") + " ", "200"}}, 2, ""},
        {"height after width", {{Padded("Image Width"), "4"}, {Padded("Image Height"), "3"}}, 7, "4x3"},
        {"height before width", {{Padded("Image Height"), "3"}, {Padded("Image Width"), "4"}}, 7, "4"},
        {"create date listed later", {{Padded("Date/Time Original"), "A"}, {Padded("Create Date"), "B"}}, 1, "B"},
        {"original date listed later", {{Padded("Create Date"), "B"}, {Padded("Date/Time Original"), "A"}}, 1, "A"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QuickPanel panel;
        panel.SetRows(c.rows);
        FillExifLabels(panel.targets);
        EXPECT_EQ(panel.Texts()[c.field], c.text);
    }
}

TEST(FillExifLabels, ListWithoutWantedTagsEmptiesEveryField)
{
    QuickPanel panel;
    panel.camera.setText("old");
    panel.resolution.setText("old");
    panel.author.setText("old");
    // Rows that match no field still empty the old texts, including the line edits.
    panel.SetRows({{Padded("File Name"), "x.png"}, {"Warning", ""}});
    FillExifLabels(panel.targets);
    EXPECT_EQ(panel.Texts(), QStringList(13, QString()));
}

class ExifListingTest : public RunnerTest {
protected:
    void SetUp() override
    {
        // The Start*Thread calls below take no targets, so the panel's widgets are handed over
        // here first.
        AssignExifTargets(panel.targets);
        // The stub prints three lines: the camera name with the first argument appended, an ISO
        // row with a second separator, and a bare Warning line without one.
        stubs.Add("fake_exiftool", "printf '%s\\n' \"" + Padded("Camera Model Name").toUtf8() + ": Cam $1\" \"" +
                                       Padded("ISO").toUtf8() + ": 100: extra\" 'Warning'");
    }

    TStubPrograms stubs;
    QuickPanel panel;
};

TEST_F(ExifListingTest, ListingFillsListAndQuickPanelFromItsOutput)
{
    panel.SetRows({{"old row", ""}});
    // The first argument is "X", so the stub prints "Cam X". The row set just before must be
    // replaced.
    StartExifListThread("fake_exiftool", {"X", "file.png"}, false);
    ASSERT_TRUE(WaitForWorkers());
    const QList<QPair<QString, QString>> rows{
        {Padded("Camera Model Name"), "Cam X"}, {Padded("ISO"), "100"}, {"Warning", ""}};
    EXPECT_EQ(panel.Rows(), rows);
    EXPECT_EQ(panel.camera.text(), "Cam X");
    EXPECT_EQ(panel.iso.text(), "ISO 100");
    // The memo keeps the raw lines, including the part that the row's value cut off.
    EXPECT_EQ(panel.memo.toPlainText(),
              Padded("Camera Model Name") + ": Cam X\n" + Padded("ISO") + ": 100: extra\nWarning\n");
    // The last argument is false, so the page is not switched.
    EXPECT_EQ(panel.pages.currentIndex(), 0);

    // This is the single-string entry point, checked here for the same parsing.
    StartExifThread("fake_exiftool", "Y", false);
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_EQ(panel.camera.text(), "Cam Y");
}

TEST_F(ExifListingTest, SwitchPageBringsTheMetadataPageToFront)
{
    for (bool oneString : {false, true}) {
        SCOPED_TRACE(oneString);
        panel.pages.setCurrentIndex(0);
        if (oneString)
            StartExifThread("fake_exiftool", "X", true);
        else
            StartExifListThread("fake_exiftool", {"X"}, true);
        ASSERT_TRUE(WaitForWorkers());
        EXPECT_EQ(panel.pages.currentWidget(), panel.exifPage);
    }
}

// A listing used to leave the panel alone until its run delivered, and a tool that could not start delivered
// nothing: the panel went on showing the previous file's camera values, and nothing said why.
TEST_F(ExifListingTest, ToolThatCannotStartEmptiesThePanelAndSaysSo)
{
    for (bool oneString : {false, true}) {
        SCOPED_TRACE(oneString);
        panel.SetRows({{Padded("Camera Model Name"), "Old Cam"}});
        for (QLabel *label : {&panel.camera, &panel.iso, &panel.resolution})
            label->setText("old");
        panel.author.setText("old");
        panel.memo.setPlainText("old");
        if (oneString)
            StartExifThread("ferolux-no-such-exiftool", "file.png", true);
        else
            StartExifListThread("ferolux-no-such-exiftool", {"file.png"}, true);
        // The fields are emptied synchronously as the run starts, before the worker reports
        // anything.
        EXPECT_EQ(panel.Texts(), QStringList(13, QString())) << "emptied as the listing starts";
        ASSERT_TRUE(WaitForWorkers());
        // The start failure's message lands in the camera field, becomes the list's only row and
        // fills the memo.
        const QString message = panel.camera.text();
        EXPECT_TRUE(message.startsWith("Failed to execute \"ferolux-no-such-exiftool\"")) << message.toStdString();
        EXPECT_EQ(panel.Texts().mid(1), QStringList(12, QString()));
        EXPECT_EQ(panel.Rows(), (QList<QPair<QString, QString>>{{message, ""}}));
        EXPECT_EQ(panel.memo.toPlainText(), message);
        EXPECT_EQ(panel.pages.currentIndex(), 0);
    }
}

TEST_F(ExifListingTest, CommandRunsFillOnlyTheirMemo)
{
    panel.SetRows({{"kept", ""}});
    QPlainTextEdit commandMemo;
    StartExifCmdThread("fake_exiftool", "A", &commandMemo);
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_TRUE(commandMemo.toPlainText().startsWith(Padded("Camera Model Name") + ": Cam A\n"));
    StartExifCmdListThread("fake_exiftool", {"B"}, &commandMemo);
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_TRUE(commandMemo.toPlainText().startsWith(Padded("Camera Model Name") + ": Cam B\n"));
    EXPECT_EQ(panel.Rows(), (QList<QPair<QString, QString>>{{"kept", ""}}));
    EXPECT_EQ(panel.memo.toPlainText(), "");
}

TEST_F(ExifListingTest, ListingParsesItsOwnOutputNotWhatOthersWroteToTheMemo)
{
    // A second run writes to the same memo while the listing runs. The listing's rows must come
    // only from its own output.
    stubs.Add("noise", "for i in 1 2 3 4 5 6 7 8 9 10; do echo 'Noise: x'; sleep 0.05; done");
    // The 0.2-second delay lets noise lines reach the memo before the listing's single line.
    stubs.Add("slow_exiftool", "sleep 0.2; echo '" + Padded("Artist").toUtf8() + ": Ann'");
    StartProcessThread("noise", "", {}, &panel.memo);
    StartExifListThread("slow_exiftool", {"file.png"}, false);
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_TRUE(panel.memo.toPlainText().contains("Noise: x"));
    EXPECT_EQ(panel.Rows(), (QList<QPair<QString, QString>>{{Padded("Artist"), "Ann"}}));
    EXPECT_EQ(panel.author.text(), "Ann");
}

// A tool that printed without end had its listing grow until memory ran out. The listing keeps its bounded
// share, its last row says the rest was left out, and the tool is ended and collected.
TEST_F(ExifListingTest, ToolPrintingWithoutEndIsEndedWithItsListingBounded)
{
    struct Case {
        const char *what;
        QByteArray printing;
        qsizetype rows;
        QPair<QString, QString> firstRow;
    };
    // exec makes yes take over the stub's shell process, so the number echoed to the pid file is
    // the process that must be ended. The extra row is the cut line.
    const Case cases[] = {
        {"lines", "exec yes 'Row: value'", RunOutputLineLimit + 1, {"Row", "value"}},
        {"lines ending in CR LF",
         R"sh(exec yes "$(printf 'Row: value\r')")sh",
         RunOutputLineLimit + 1,
         {"Row", "value"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes to its own pid file, so a number from the first run is never read in
        // the second.
        const QString pidFile = stubs.PathOf(QString("%1.pid").arg(c.what));
        stubs.Add("endless_exiftool", R"(echo $$ > "$1"; )" + c.printing);
        StartExifListThread("endless_exiftool", {pidFile}, false);
        ASSERT_TRUE(WaitForWorkers());

        const QList<QPair<QString, QString>> rows = panel.Rows();
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.first(), c.firstRow);
        EXPECT_EQ(rows.last(), (QPair<QString, QString>{RunOutputCutLine, ""}));
        EXPECT_TRUE(panel.memo.toPlainText().endsWith(QString("\n%1\n").arg(RunOutputCutLine)));
        EXPECT_LE(panel.memo.document()->characterCount(), RunOutputCharacterLimit);
        const pid_t tool = ProcessNumberWrittenTo(pidFile);
        ASSERT_GT(tool, 0);
        // Events are processed while waiting, so that the process is ended and collected before
        // the check passes.
        EXPECT_TRUE(ProcessEventsUntil([&] { return !ProcessExists(tool); }));
    }
}

// Every row of a listing went into the list at once on the window's thread: tens of thousands of rows held
// the window for seconds. They come a piece at a time, and what the window was asked to do meanwhile runs
// between two pieces.
TEST_F(ExifListingTest, WindowHandlesItsEventsWhileTheRowsAreAdded)
{
    constexpr int ListedRows = 20000;
    stubs.Add("long_exiftool", "seq " + QByteArray::number(ListedRows) + " | sed 's/^/Row: /'");
    std::optional<int> rowsWhenAnEventRan;
    // Each insertion made before the last row queues a call. The first queued call to run records
    // how many rows existed at that moment.
    QObject::connect(panel.list.model(), &QAbstractItemModel::rowsInserted, &panel.list, [&] {
        if (panel.list.topLevelItemCount() < ListedRows)
            QMetaObject::invokeMethod(
                &panel.list, [&] { rowsWhenAnEventRan = rowsWhenAnEventRan.value_or(panel.list.topLevelItemCount()); },
                Qt::QueuedConnection);
    });
    StartExifListThread("long_exiftool", {}, false);
    ASSERT_TRUE(WaitForWorkers());

    ASSERT_EQ(panel.list.topLevelItemCount(), ListedRows);
    EXPECT_EQ(panel.list.topLevelItem(ListedRows - 1)->text(1), QString::number(ListedRows));
    ASSERT_TRUE(rowsWhenAnEventRan.has_value());
    // Had all rows gone in without returning to the event loop, the recorded count would be 20000.
    EXPECT_LT(*rowsWhenAnEventRan, ListedRows);
}

TEST(ShownFieldText, LongTextsAreCutAsTheMemosLinesAre)
{
    const QString mark = QString::fromLatin1(MemoLineCutMark);
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char *what;
        QString text;
        QString shown;
    };
    // Newlines do not restart the count: the whole text is cut after MemoLineLimit UTF-16 units. A
    // two-unit character straddling the limit is dropped whole, leaving MemoLineLimit - 1 units
    // before the mark.
    const Case cases[] = {
        {"empty", "", ""},
        {"at the limit", QString(MemoLineLimit, u'a'), QString(MemoLineLimit, u'a')},
        {"one more", QString(MemoLineLimit + 1, u'a'), QString(MemoLineLimit, u'a') + mark},
        {"lines count as one text", QString("ab\n").repeated(MemoLineLimit),
         QString("ab\n").repeated(MemoLineLimit / 3) + "a" + mark},
        {"a character of two units at the cut", QString(MemoLineLimit - 1, u'a') + smiley,
         QString(MemoLineLimit - 1, u'a') + mark},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShownFieldText(c.text), c.shown);
    }
}

// A value of a million characters went into the list whole, and the list laid it out again at every paint: the
// page held the window for seconds. The list and the panel hold it cut; the listing still reads every row after it.
TEST_F(ExifListingTest, LongValuesReachTheListAndThePanelCutAndNamesShowTheirControls)
{
    const QByteArray longValues = "printf '%s: ' '" + Padded("Camera Model Name").toUtf8() +
                                  "'; head -c 1000000 /dev/zero | tr '\\0' c; echo\n"
                                  "printf '%s: ' '" +
                                  Padded("Artist").toUtf8() +
                                  "'; head -c 1000000 /dev/zero | tr '\\0' a; echo\n"
                                  "printf '%s: photo\\342\\200\\256gnp.pdf\\n' '" +
                                  Padded("File Name").toUtf8() + "'\nprintf '%s: (c) Ann\\n' '" +
                                  Padded("Copyright").toUtf8() + "'\n";
    stubs.Add("long_exiftool", longValues);
    StartExifListThread("long_exiftool", {"photo.png"}, false);
    ASSERT_TRUE(WaitForWorkers());

    const QString mark = QString::fromLatin1(MemoLineCutMark);
    // Both long values reach the list and the panel cut to MemoLineLimit characters plus the mark.
    const QString camera = QString(MemoLineLimit, u'c') + mark;
    const QString artist = QString(MemoLineLimit, u'a') + mark;
    const QList<QPair<QString, QString>> rows{{Padded("Camera Model Name"), camera},
                                              {Padded("Artist"), artist},
                                              {Padded("File Name"), QStringLiteral("photo\ufffdgnp.pdf")},
                                              {Padded("Copyright"), "(c) Ann"}};
    // The rows after the long values are still read, and the escaped bytes in the file name show
    // up as U+FFFD.
    EXPECT_EQ(panel.Rows(), rows);
    EXPECT_EQ(panel.camera.text(), camera);
    EXPECT_EQ(panel.author.text(), artist);
    EXPECT_EQ(panel.copyright.text(), "(c) Ann");
}

} // namespace

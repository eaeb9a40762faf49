// Renaming and sorting with the real exiftool on pictures made by ImageMagick.
#include "BatchWindowFixture.h"
#include "Qor.ToogleButton.h"
#include "TemporaryConfig.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QtTest/QTest>

namespace {

// Waits up to 60 s and returns true only when the program ran to its end and exited with 0; a
// crash, a timeout or a program that cannot start all count as failure.
bool RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class RealExifToolTest : public BatchWindowFixture {
protected:
    void SetUp() override { ASSERT_TRUE(pictures_.isValid()); }

    // A picture with a file date and, when given, a capture date ("2021:03:04 05:06:07").
    QString MakePicture(const QString &name, const QString &fileDate, const QString &captureDate = QString(),
                        const QString &size = "64x48")
    {
        const QString path = pictures_.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        // ImageMagick reads "%d" and "%%" in a name it writes as fields of its own.
        const QString made = pictures_.filePath("made." + QFileInfo(path).suffix());
        // "xc:red" makes a solid red picture of the given size.
        EXPECT_TRUE(RunTool("convert", {"-size", size, "xc:red", made}));
        EXPECT_TRUE(QFile::rename(made, path));
        if (!captureDate.isEmpty()) {
            // -overwrite_original writes in place without leaving a backup copy beside the
            // picture.
            EXPECT_TRUE(RunTool("exiftool", {"-q", "-overwrite_original", "-DateTimeOriginal=" + captureDate, path}));
        }
        // The file date is set last, because writing the capture date rewrites the file and would
        // give it the present time.
        EXPECT_TRUE(RunTool("touch", {"-d", fileDate, path}));
        return path;
    }
    QStringList FilesIn(const QString &folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    void Rename(int scheme, const QStringList &entries)
    {
        // The scheme is picked by its index in the combo box; files are added by dropping them
        // onto the window, then the run starts and is waited for.
        TFLBatchFrm &window = Window();
        window.CB_BatchMode_Rename_Scheme->setCurrentIndex(scheme);
        window.Btn_File_AddClick(4);
        window.FormDropFiles(entries);
        Start();
    }
    void Start()
    {
        Window().Btn_StartBatch->click();
        ASSERT_TRUE(WaitForRunEnd());
    }
    QString Pictures(const QString &name = QString()) const
    {
        // An empty name gives the pictures folder itself.
        return name.isEmpty() ? pictures_.path() : pictures_.filePath(name);
    }

    TemporaryConfig config_;
    QTemporaryDir pictures_;
};

TEST_F(RealExifToolTest, CaptureDateWinsOverTheFileDateAndPngsTakeTheirFileDate)
{
    // Scheme 0 names by date, time and old name. The JPEG takes its capture date, 2021-03-04
    // 05:06:07, and the PNG, having none, takes its file date.
    const QString jpeg = MakePicture("a.jpg", "2020-01-02 03:04:05", "2021:03:04 05:06:07");
    const QString png = MakePicture("b.png", "2020-01-02 03:04:05");
    Rename(0, {jpeg, png});
    EXPECT_EQ(FilesIn(Pictures()), QStringList({"20200102_030405_b.png", "20210304_050607_a.jpg"}))
        << Log().toStdString();
}

TEST_F(RealExifToolTest, PicturesOfOneSecondGetACounterAndSizesNameFiles)
{
    const QString first = MakePicture("x.jpg", "2020-01-02 03:04:05", "2021:03:04 05:06:07");
    const QString second = MakePicture("y.jpg", "2020-01-02 03:04:05", "2021:03:04 05:06:07");
    // Scheme 6 names by date and time alone; two photos of the same second get
    // "20210304_050607.jpg" and "20210304_050607-1.jpg".
    Rename(6, {first, second});
    EXPECT_EQ(FilesIn(Pictures()), QStringList({"20210304_050607-1.jpg", "20210304_050607.jpg"}))
        << Log().toStdString();

    const QString sized = MakePicture("a.jpg", "2020-01-02 03:04:05");
    // Scheme 7 appends the 64 x 48 size. Scheme 8 puts the size in front, here of the already
    // sized name.
    Rename(7, {sized});
    EXPECT_TRUE(FilesIn(Pictures()).contains("a_64x48.jpg")) << Log().toStdString();
    Rename(8, {Pictures("a_64x48.jpg")});
    EXPECT_TRUE(FilesIn(Pictures()).contains("64x48_a_64x48.jpg")) << Log().toStdString();
}

// exiftool takes "%c" and its variants in a new name for a copy number, also where the photo's own name put
// them: such photos keep their names and places, and the log names them. Other "%" codes in names are kept.
TEST_F(RealExifToolTest, NamesHoldingACopyNumberCodeAreLeftAsTheyAreAndLogged)
{
    // Three spellings of the copy-number code, each one to be refused.
    const QStringList coded{"x%c.jpg", "y%-c.jpg", "z%3c.jpg"};
    QStringList entries;
    for (const QString &name : coded + QStringList{"v%d%f%e.jpg"})
        entries << MakePicture("ren/" + name, "2020-01-02 03:04:05", "2023:07:15 05:06:07");
    // Scheme 2 prefixes the capture date alone, so "v%d%f%e.jpg" becomes "20230715_v%d%f%e.jpg"
    // with its codes kept as written.
    Rename(2, entries);
    EXPECT_EQ(FilesIn(Pictures("ren")), QStringList({"20230715_v%d%f%e.jpg", "x%c.jpg", "y%-c.jpg", "z%3c.jpg"}))
        << Log().toStdString();
    for (const QString &name : coded)
        EXPECT_TRUE(Log().contains("Not renamed, exiftool would take a part of the name for a copy number: " +
                                   QStringLiteral("\u2068") + Pictures("ren/" + name) + QStringLiteral("\u2069")))
            << Log().toStdString();
    // Renaming by date alone does not keep the name, so nothing is in its way.
    Rename(6, {Pictures("ren/x%c.jpg")});
    EXPECT_TRUE(FilesIn(Pictures("ren")).contains("20230715_050607.jpg")) << Log().toStdString();

    // In a listed folder exiftool finds the files itself, and its guard leaves them.
    MakePicture("dir/p%c.jpg", "2020-01-02 03:04:05", "2023:07:15 05:06:07");
    MakePicture("dir/q.jpg", "2020-01-02 03:04:05", "2023:07:15 05:06:07");
    // With RenameDir, the entry is a folder whose files are renamed.
    Window().BRB_BatchMode_RenameDir->setChecked(true);
    Rename(2, {Pictures("dir")});
    EXPECT_EQ(FilesIn(Pictures("dir")), QStringList({"20230715_q.jpg", "p%c.jpg"})) << Log().toStdString();
    EXPECT_TRUE(Log().contains(Pictures("dir/p%c.jpg"))) << Log().toStdString();

    MakePicture("in/x%c.jpg", "2020-01-02 03:04:05", "2023:07:15 05:06:07");
    MakePicture("in/a%%.jpg", "2020-01-02 03:04:05", "2023:07:15 05:06:07");
    TFLBatchFrm &window = Window();
    // Organize takes its input folder from the window rather than from dropped entries.
    window.BRB_BatchMode_Organize->setChecked(true);
    window.Edt_OutputDir->setText(Pictures("out/"));
    window.Organize_Edt_InputPath->setText(Pictures("in"));
    Start();
    EXPECT_EQ(FilesIn(Pictures("out/2023/07/15")), QStringList({"a%%.jpg"})) << Log().toStdString();
    // x%c.jpg stays in the input folder, while a%%.jpg moves into its date folders.
    EXPECT_EQ(FilesIn(Pictures("in")), QStringList({"x%c.jpg"}));
    // The refusal is logged before anything else of the run.
    EXPECT_TRUE(Log().startsWith("Not moved, exiftool would take a part of the name for a copy number: " +
                                 QStringLiteral("\u2068") + Pictures("in/x%c.jpg") + QStringLiteral("\u2069")))
        << Log().toStdString();
}

TEST_F(RealExifToolTest, RenameDirRenamesTheFilesOfTheListedFolder)
{
    MakePicture("dir/p.jpg", "2020-01-02 03:04:05", "2021:03:04 05:06:07");
    MakePicture("dir/q.jpg", "2020-01-02 03:04:05", "2022:01:01 00:00:00");
    Window().BRB_BatchMode_RenameDir->setChecked(true);
    Rename(2, {Pictures("dir")});
    // Each file takes its own capture date: p gets 20210304 and q gets 20220101.
    EXPECT_EQ(FilesIn(Pictures("dir")), QStringList({"20210304_p.jpg", "20220101_q.jpg"})) << Log().toStdString();
}

TEST_F(RealExifToolTest, OrganizeMovesOrCopiesIntoDateFolders)
{
    const QString out = Pictures("out/");
    MakePicture("in/a.jpg", "2020-01-02 03:04:05", "2021:03:04 05:06:07");
    MakePicture("in/sub/b.jpg", "2020-01-02 03:04:05", "2021:03:04 05:06:07");
    TFLBatchFrm &window = Window();
    window.BRB_BatchMode_Organize->setChecked(true);
    window.Edt_OutputDir->setText(out);
    window.Organize_Edt_InputPath->setText(Pictures("in"));

    // Copying leaves the input in place, and SubDirs is still off, so sub/b.jpg is not taken.
    window.Organize_TB_CopyFiles->SetChecked(true);
    Start();
    EXPECT_EQ(FilesIn(out + "2021/03/04"), QStringList({"a.jpg"})) << Log().toStdString();
    EXPECT_TRUE(QFile::exists(Pictures("in/a.jpg")));

    window.Organize_TB_CopyFiles->SetChecked(false);
    window.Organize_TB_SubDirs->SetChecked(true);
    // The earlier copy is removed so the moved a.jpg does not meet a file of its own name.
    QFile::remove(out + "2021/03/04/a.jpg");
    Start();
    // With SubDirs on, in/sub/b.jpg moves too, into the same date folder, since both share a
    // capture date.
    EXPECT_EQ(FilesIn(out + "2021/03/04"), QStringList({"a.jpg", "b.jpg"})) << Log().toStdString();
    EXPECT_FALSE(QFile::exists(Pictures("in/a.jpg")));
    EXPECT_FALSE(QFile::exists(Pictures("in/sub/b.jpg")));
}

// exiftool reads a "%" of the folder as a field of its own (a "%d" as the picture's folder) and has no escape for it:
// such a folder is refused before a photo moves, and the window goes on.
TEST_F(RealExifToolTest, OrganizeIntoAFolderWithAPercentSignIsRefusedAndMovesNothing)
{
    const QString out = Pictures("out/100%done/");
    MakePicture("in/a.jpg", "2020-01-02 03:04:05", "2023:07:15 05:06:07");
    TFLBatchFrm &window = Window();
    window.BRB_BatchMode_Organize->setChecked(true);
    window.Edt_OutputDir->setText(out);
    window.Organize_Edt_InputPath->setText(Pictures("in"));
    // The button is clicked without Start, since the refusal ends in a prompt rather than a run to
    // wait for.
    window.Btn_StartBatch->click();
    EXPECT_EQ(prompts_.messages,
              std::vector<QString>{"The output folder \"" + QStringLiteral("\u2068") + out + QStringLiteral("\u2069") +
                                   "\" holds a \"%\", which exiftool would read as a "
                                   "date or file name field. Choose a folder without it."});
    EXPECT_TRUE(QFile::exists(Pictures("in/a.jpg")));
    // Not even the output folder is created.
    EXPECT_FALSE(QFile::exists(Pictures("out")));
    // The button stays enabled, so another folder can be tried in the same window.
    EXPECT_TRUE(window.Btn_StartBatch->isEnabled());

    // Without the percent sign, the same input moves as usual.
    window.Edt_OutputDir->setText(Pictures("out/done/"));
    Start();
    EXPECT_EQ(FilesIn(Pictures("out/done/2023/07/15")), QStringList({"a.jpg"})) << Log().toStdString();
}

} // namespace

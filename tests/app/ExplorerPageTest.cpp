/*
 * Drives a real TExplorerPage over a temporary folder and checks what the user sees and what it
 * does to files. The fixture hands the page a context of hooks: they record clicked tags and shown
 * files, can make the loader throw, and can replace the media-information listing. The Exif
 * targets point at the fixture's memo and list and at the page's quick panel. Tests select entries
 * through the view's selection model, then spin the event loop until selections, worker threads or
 * the folder listing settle. Stub programs take exiftool's or a command-bar tool's place where a
 * test must see their arguments or timing.
 */
#include "ExplorerPage.h"
#include "AppIcons.h"
#include "ByteNamedFolder.h"
#include "CommandBarEntries.h"
#include "EventLoopWaits.h"
#include "ExifTargets.h"
#include "FakePrompts.h"
#include "FileHelpers.h"
#include "ProgramFormats.h"
#include "QtPrinters.h"
#include "QueuedSelections.h"
#include "RasterLoader.h"
#include "ScopedEnvironment.h"
#include "ScopedLocale.h"
#include "ShellListView.h"
#include "ShellTreeView.h"
#include "SpeedButton.h"
#include "StubPrograms.h"
#include "TestSupport.h"
#include "WorkerThreads.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <clocale>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <unistd.h>

namespace {

using testsupport::RunProgram;

// The explorer page on its own over a scratch folder, with the loader and the click handler recorded.
class ExplorerPageTest : public testing::Test {
protected:
    // One call to the page's showFile hook, with the path and the target it asked for. Preview
    // selections use target 0 and Open uses 1.
    struct ShownFile {
        QString path;
        int target;
    };

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ExplorerPageContext context;
        // Only TSpeedButton senders are recorded, by their Tag, so a test can compare the tags one
        // click produced.
        context.dispatch = [this](QObject *sender) {
            if (const auto *button = qobject_cast<TSpeedButton *>(sender))
                clickedTags_.push_back(button->Tag());
        };
        // The call is recorded before throwing, so a test sees both that the loader was asked and
        // how the page handled the failure.
        context.showFile = [this](const QString &path, int target) {
            shown_.push_back({path, target});
            if (!loaderError_.empty())
                throw std::runtime_error(loaderError_);
        };
        context.exifToolPath = [] { return QString("exiftool"); };
        context.showMediaInfo = [this](const QString &path) { mediaInfo_ ? mediaInfo_(path) : ShowMediaInfo(path); };
        context.Memo1 = &memo_;
        context.icons = &icons_;
        context.commandExecPaths = &commandExecPaths_;
        context.commandUseCmd = &commandUseCmd_;
        page_ = std::make_unique<TExplorerPage>(std::move(context), nullptr);
        // These are 32-pixel list icons, which the Icons view style then shows.
        page_->SetListIcons(32);
        page_->resize(1400, 700);
        // The page is shown so that its views lay out and the mouse tests get real geometry.
        page_->show();
        TExifTargets targets;
        targets.Memo1 = &memo_;
        targets.LV_ExifInfo = &exifList_;
        targets.QuickPanel = page_->Preview.QuickPanel;
        // Metadata listings write into these targets: the memo, exifList_ for the full listing,
        // and the page's quick panel.
        AssignExifTargets(targets);
    }
    void TearDown() override
    {
        // Worker threads are shut down before the targets they write into are cleared.
        ShutdownWorkerThreads();
        AssignExifTargets({});
    }

    QString Path(const QString &name) const { return dir_.filePath(name); }
    void Touch(const QString &name)
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    void MakeFolder(const QString &name) { ASSERT_TRUE(QDir(dir_.path()).mkpath(name)); }
    // A 8 x 6 JPEG (or any format by extension) made by ImageMagick, then given these tags by exiftool.
    void MakePicture(const QString &name, const QStringList &tags = {})
    {
        ASSERT_EQ(RunProgram("/usr/bin/convert", {"-size", "8x6", "xc:red", Path(name)}), 0);
        if (!tags.isEmpty()) {
            // -overwrite_original keeps exiftool from leaving a backup copy beside the picture,
            // which would add an entry to the listed folder.
            const QStringList arguments = QStringList{"-q", "-overwrite_original"} + tags + QStringList{Path(name)};
            ASSERT_EQ(RunProgram("exiftool", arguments), 0);
        }
    }

    // The active view changes with the view style, so it is fetched anew on each use.
    QAbstractItemView *View() const { return page_->ShellListView1->ActiveView(); }
    // The captions in the list's order, once the list shows `count` entries.
    QStringList Captions(int count)
    {
        return Captions([count](const QStringList &captions) { return captions.size() == count; });
    }
    // The captions once they satisfy `wanted` (or after a while, to show what they are).
    QStringList Captions(const std::function<bool(const QStringList &)> &wanted)
    {
        const auto captions = [this] {
            QStringList texts;
            // Reads the rows under the view's root, column 0, afresh on each poll.
            for (int row = 0; row < View()->model()->rowCount(View()->rootIndex()); ++row)
                texts << View()->model()->index(row, 0, View()->rootIndex()).data().toString();
            return texts;
        };
        // On timeout the failure shows the captions seen last; the captions are returned either
        // way.
        EXPECT_TRUE(ProcessEventsUntil([&] { return wanted(captions()); }))
            << "the list shows " << captions().join(", ").toStdString();
        return captions();
    }
    // Selects the tree's folder and waits for the list to show its `count` entries.
    void ShowFolder(int count)
    {
        page_->ShellTreeView1->SetSelectedFolder(dir_.path());
        // The tree must accept the folder at once; only the list's contents are waited for.
        ASSERT_EQ(page_->ShellTreeView1->SelectedFolder(), dir_.path());
        Captions(count);
    }
    QModelIndex Entry(const QString &caption) const
    {
        const QAbstractItemModel *model = View()->model();
        for (int row = 0; row < model->rowCount(View()->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, View()->rootIndex());
            if (index.data().toString() == caption)
                return index;
        }
        // A missing caption fails the test and yields an invalid index, which selects nothing.
        ADD_FAILURE() << "no entry " << caption.toStdString();
        return {};
    }
    // Selects the entries in one step, as a click with Ctrl would, and lets the page act on the selection.
    void Select(const QStringList &captions)
    {
        QItemSelection selection;
        for (const QString &caption : captions)
            selection.select(Entry(caption), Entry(caption));
        // ClearAndSelect replaces any earlier selection. SelectionsHandled then waits until the
        // page has acted on the change, so the checks that follow see the preview and panel it
        // caused.
        View()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        EXPECT_TRUE(SelectionsHandled(*page_));
    }
    bool WorkersDone()
    {
        // Waits until no listing or tool run is left on a worker thread.
        return ProcessEventsUntil([] { return RunningWorkerCount() == 0; });
    }
    QString FieldText(const char *name) const
    {
        // A field may be a label or a line edit; a label of that name is taken first.
        if (const auto *label = page_->findChild<QLabel *>(name))
            return label->text();
        if (const auto *edit = page_->findChild<QLineEdit *>(name))
            return edit->text();
        ADD_FAILURE() << "no field " << name;
        return {};
    }
    QStringList QuickPanelFields() const
    {
        QStringList texts;
        // The 13 fields in the panel's order, which tests compare against lists of 13 texts.
        for (const char *name : {"Exif_Lbl_Camera", "Exif_LBL_Res", "Exif_Lbl_Date", "Exif_Lbl_Iso", "Exif_Lbl_FNumber",
                                 "Exif_Lbl_Shutter", "Exif_Lbl_Ev", "Exif_Lbl_Length", "Exif_Lbl_Flash",
                                 "Exif_Lbl_ExposureProg", "Exif_Lbl_Metering", "Exif_Edt_Author", "Exif_Edt_Copy"})
            texts << FieldText(name);
        return texts;
    }
    void FillQuickPanelWith(const QString &text)
    {
        // Writes a marker into every Exif_ label and every line edit of Panel8, so a test can see
        // which fields a later listing cleared, filled or left alone.
        for (QLabel *label : page_->Preview.Panel8->findChildren<QLabel *>(QRegularExpression("^Exif_")))
            label->setText(text);
        for (QLineEdit *edit : page_->Preview.Panel8->findChildren<QLineEdit *>())
            edit->setText(text);
    }
    static QString ReadText(const QString &path)
    {
        QFile file(path);
        // A missing file reads as empty.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QPoint ListPointInPanel11(const QPoint &viewportPoint) const
    {
        // The viewport point in Panel11 coordinates, where the action panel is placed.
        return View()->viewport()->mapTo(page_->Panel11, viewportPoint);
    }
    QPoint ListPoint(const QPoint &viewportPoint) const
    {
        // The same point in the list widget's own coordinates.
        return View()->viewport()->mapTo(page_->ShellListView1, viewportPoint);
    }
    QRect ListGeometryInPanel11() const
    {
        // The list's rectangle inside Panel11.
        return {page_->ShellListView1->mapTo(page_->Panel11, QPoint(0, 0)), page_->ShellListView1->size()};
    }

    // Some cases switch to a German locale.
    const ScopedLocale locale_;
    testsupport::TByteNamedTemporaryDir dir_;
    TImageList icons_ = MakeAppImgList16();
    QPlainTextEdit memo_;
    QTreeWidget exifList_;
    // Program paths and modes for the command bar, reached through the context by combo-box index.
    QStringList commandExecPaths_;
    QList<int32_t> commandUseCmd_;
    // Collects the messages and questions the page raised, and holds the answers queued for them.
    FakePrompts prompts_;
    std::vector<int> clickedTags_;
    std::vector<ShownFile> shown_;
    // When set, showFile throws a runtime_error with this text after recording the call.
    std::string loaderError_;
    // Stands in for the media-information listing when set.
    std::function<void(const QString &)> mediaInfo_;
    // Declared last so that it is destroyed first. Its context holds pointers to memo_, icons_ and
    // the command lists, and its hooks capture this fixture.
    std::unique_ptr<TExplorerPage> page_;
};

TEST_F(ExplorerPageTest, ListsFoldersFirstThenCaptionsByByteWithAsciiLettersFolded)
{
    MakeFolder("b");
    for (const char *name : {"c.png", "A.jpg", "Z.txt", "_x", "\u00e9t\u00e9.jpg", "a"})
        Touch(QString::fromUtf8(name));
    ShowFolder(7);
    // The folder "b" comes first. "a" comes before "A.jpg" as its prefix, and "Z.txt" comes after
    // "c.png" because case is folded. "_x" follows the letters, and "été.jpg", whose first byte is
    // above 127, comes last.
    EXPECT_EQ(Captions(7), (QStringList{"b", "a", "A.jpg", "c.png", "Z.txt", "_x", "\u00e9t\u00e9.jpg"}));

    // Entries that arrive later keep to the order.
    Touch("B.png");
    // B.png lands between A.jpg and c.png.
    EXPECT_EQ(Captions(8), (QStringList{"b", "a", "A.jpg", "B.png", "c.png", "Z.txt", "_x", "\u00e9t\u00e9.jpg"}));
}

TEST_F(ExplorerPageTest, ViewStylesAndTheReportColumns)
{
    MakeFolder("b");
    Touch("c.png");
    ShowFolder(2);
    page_->SetViewStyle(ExplorerViewStyle::Icons);
    auto *icons = qobject_cast<QListView *>(View());
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->viewMode(), QListView::IconMode);
    // With list icons set to 32, the icon view shows 32-pixel icons; small icons use 24.
    EXPECT_EQ(icons->iconSize(), QSize(32, 32));
    page_->SetViewStyle(ExplorerViewStyle::SmallIcons);
    EXPECT_EQ(icons->viewMode(), QListView::ListMode);
    EXPECT_EQ(icons->flow(), QListView::LeftToRight);
    EXPECT_EQ(icons->iconSize(), QSize(24, 24));
    page_->SetViewStyle(ExplorerViewStyle::List);
    // SmallIcons and List share one QListView in list mode and differ only in the direction
    // entries flow.
    EXPECT_EQ(icons->flow(), QListView::TopToBottom);

    page_->SetViewStyle(ExplorerViewStyle::Report);
    auto *report = qobject_cast<QTreeView *>(View());
    ASSERT_NE(report, nullptr);
    const QAbstractItemModel *model = report->model();
    // Report switches to a tree view with Name, Size and Type columns. A folder's type is empty,
    // and no caption can be edited in place.
    ASSERT_EQ(model->columnCount(report->rootIndex()), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Size");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Type");
    EXPECT_EQ(Entry("b").siblingAtColumn(2).data().toString(), "");
    EXPECT_NE(Entry("c.png").siblingAtColumn(2).data().toString(), "");
    EXPECT_FALSE(Entry("c.png").flags() & Qt::ItemIsEditable);
}

TEST_F(ExplorerPageTest, ButtonsCarryTheirTagsToTheClickHandler)
{
    // Several buttons share a tag: 100, 104 and 501 each appear twice.
    const std::pair<const char *, int> buttons[] = {
        {"Explorer_LV_View_Icons_Btn1", 100}, {"Explorer_LV_View_Icons_Btn3", 501},
        {"Explorer_LV_View_Icons_Btn2", 104}, {"Explorer_LV_View_Icons_Btn", 1},
        {"Explorer_LV_View_SmIcons_Btn", 2},  {"Explorer_LV_View_List_Btn", 3},
        {"Explorer_LV_View_Report_Btn", 4},   {"btn_explorer_popup_open", 100},
        {"btn_explorer_popup_showexif", 104}, {"btn_explorer_popup_showexif1", 105},
        {"btn_explorer_openwith", 501},       {"btn_explorer_popup_rename", 103},
        {"btn_explorer_popup_delete", 102},   {"btn_explorer_popup_properties", 101},
    };
    for (const auto &[name, tag] : buttons) {
        auto *button = page_->findChild<TSpeedButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        clickedTags_.clear();
        button->click();
        // One click must give exactly one tag.
        EXPECT_EQ(clickedTags_, std::vector<int>{tag}) << name;
    }
    // Panel18 is the action panel, 242 x 165 as in the placement test, and it stays hidden until
    // opened.
    EXPECT_EQ(page_->Panel18->size(), QSize(242, 165));
    EXPECT_TRUE(page_->Panel18->isHidden());
}

TEST_F(ExplorerPageTest, JpegFillsTheQuickPanelFromItsOwnExifWhateverTheLocale)
{
    MakePicture("tagged.jpg", {"-Model=Cam X", "-ISO=200", "-ExifImageWidth=8", "-ExifImageHeight=6",
                               "-ExposureTime=0.004", "-DateTimeOriginal=2021:03:04 10:20:30", "-Artist=Ann Lee",
                               "-Copyright=(c) Ann", "-ExposureCompensation=-0.7", "-ExposureProgram#=2",
                               "-MeteringMode#=5", "-FocalLength=35", "-ApertureValue=2.8", "-ExifIFD:Flash#=16"});
    MakePicture("midnight.jpg", {"-DateTimeOriginal=2021:03:04 00:00:00"});
    ShowFolder(2);
    // A German C library writes "-0,7": the panel's texts must not follow it.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);

    Select({"tagged.jpg"});
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].path, Path("tagged.jpg"));
    EXPECT_EQ(shown_[0].target, 0);
    // A JPEG is read by the page's own reader, so these are its own texts. 0.004 s shows as
    // 1/250s, and -0.7 keeps its point although the C locale is now German.
    EXPECT_EQ(QuickPanelFields(),
              (QStringList{"Cam X", "8x6", "4 Mar 2021 10:20:30", "ISO 200", "F/2.8", "1/250s", "-0.7 EV", "35.0 mm",
                           "Off; did not fire", "Program AE", "Multi-segment", "Ann Lee", "(c) Ann"}));
    EXPECT_TRUE(prompts_.messages.empty());

    // At midnight only the date shows. A picture without a model empties the camera field rather
    // than keeping the earlier text.
    Select({"midnight.jpg"});
    EXPECT_EQ(FieldText("Exif_Lbl_Date"), "4 Mar 2021");
    EXPECT_EQ(FieldText("Exif_Lbl_Camera"), "");
}

// Archives from older systems hold names that are no UTF-8; the list shows them with the replacement
// character and every command acts on the entry's own bytes.
TEST_F(ExplorerPageTest, NamesThatAreNoUtf8AreListedPreviewedRenamedAndDeleted)
{
    MakePicture("plain.jpg", {"-Model=Cam X"});
    // ::rename works on bytes, so the name exists on disk exactly as these non-UTF-8 bytes.
    const QByteArray odd = FileNameBytes(dir_.path()) + "/\xff\xfe.jpg";
    ASSERT_EQ(::rename(FileNameBytes(Path("plain.jpg")).constData(), odd.constData()), 0);
    // Each of the two bytes shows as one replacement character.
    const QString caption = QString(2, QChar::ReplacementCharacter) + ".jpg";
    ShowFolder(1);
    ASSERT_EQ(Captions(1), QStringList{caption});

    Select({caption});
    ASSERT_EQ(shown_.size(), 1u);
    const QString path = shown_[0].path;
    // The path handed to the loader maps back to the same bytes, so nothing was lost through the
    // caption.
    EXPECT_EQ(FileNameBytes(path), odd);
    EXPECT_EQ(FieldText("Exif_Lbl_Camera"), "Cam X") << "the quick panel read the file";
    RegisterFormatsAsTheProgramDoes();
    // With formats registered as the program does, the raster loader opens the path too.
    const std::optional<TRasterPicture> preview = DecodeRasterFile(path);
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->still->Width(), 8);
    EXPECT_TRUE(prompts_.messages.empty());

    // Renaming to the entry's current name leaves the file alone. A different name renames it from
    // the odd bytes to plain UTF-8.
    page_->ShellListView1Edited(path, QFileInfo(path).fileName());
    EXPECT_EQ(::access(odd.constData(), F_OK), 0) << "an unchanged name renames nothing";
    page_->ShellListView1Edited(path, "renamed.jpg");
    EXPECT_TRUE(QFile::exists(Path("renamed.jpg")));
    EXPECT_TRUE(prompts_.messages.empty());

    // The file is renamed back, awaited in the list, then deleted after a Yes answer.
    ASSERT_EQ(::rename(FileNameBytes(Path("renamed.jpg")).constData(), odd.constData()), 0);
    Captions([&](const QStringList &captions) { return captions == QStringList{caption}; });
    Select({caption});
    prompts_.answers = {QMessageBox::Yes};
    page_->Delete();
    EXPECT_NE(::access(odd.constData(), F_OK), 0);
    EXPECT_TRUE(prompts_.messages.empty());
}

// A right-to-left override turned "a<RLO>gnp.cb" into a second "abc.png" and "photo<RLO>gnp.pdf" into
// "photofdp.png", in the list and in the folder tree. The control shows as a mark; the entry opens its own name.
TEST_F(ExplorerPageTest, NamesHoldingBidirectionalControlsShowThemAsMarks)
{
    for (const QString &name :
         {QStringLiteral("abc.png"), QStringLiteral("a\u202egnp.cb"), QStringLiteral("photo\u202egnp.pdf")})
        Touch(name);
    // U+2067 is another bidirectional control, placed in a folder name so that the tree is checked
    // as well.
    MakeFolder(QStringLiteral("sub\u2067fdp"));
    ShowFolder(4);
    // The folder sorts first, and each control character is replaced by U+FFFD in the caption.
    EXPECT_EQ(Captions(4), (QStringList{QStringLiteral("sub\ufffdfdp"), "abc.png", QStringLiteral("a\ufffdgnp.cb"),
                                        QStringLiteral("photo\ufffdgnp.pdf")}));

    Select({QStringLiteral("photo\ufffdgnp.pdf")});
    ASSERT_EQ(shown_.size(), 1u);
    // The shown path keeps the real control character.
    EXPECT_EQ(shown_[0].path, Path(QStringLiteral("photo\u202egnp.pdf")));

    QTreeView *tree = page_->ShellTreeView1;
    const QModelIndex folder = tree->currentIndex();
    tree->expand(folder);
    // The tree's children arrive after expanding, so the row count is waited for.
    EXPECT_TRUE(ProcessEventsUntil([&] { return tree->model()->rowCount(folder) == 1; }));
    EXPECT_EQ(tree->model()->index(0, 0, folder).data().toString(), QStringLiteral("sub\ufffdfdp"));
}

// A name that is no UTF-8 reaches exiftool as its own bytes, and its listing names the file itself; the
// media-information library, which takes names as UTF-8 text, reads it through a link that goes with its
// listing, and its report names the file itself too.
TEST_F(ExplorerPageTest, TheListingsReadNamesThatAreNoUtf8AndNameTheFileItself)
{
    // In the EXIF group, for exiftool calls a PNG's own text chunk "Model", which the camera field does not read.
    MakePicture("plain.png", {"-EXIF:Model=Cam X"});
    // The PNG gets a non-UTF-8 name, as in the earlier test.
    const QByteArray odd = FileNameBytes(dir_.path()) + "/\xff\xfe.png";
    ASSERT_EQ(::rename(FileNameBytes(Path("plain.png")).constData(), odd.constData()), 0);
    const QString caption = QString(2, QChar::ReplacementCharacter) + ".png";
    QTemporaryDir temporary;
    // A fresh TMPDIR for the test's duration, so anything the media listing leaves in the
    // temporary folder is seen at the end.
    const ScopedEnvironment environment{{"TMPDIR", QFile::encodeName(temporary.path())}};
    // Finds a row of exifList_ by its trimmed name in column 0 and returns column 1. If there is
    // no such row, it returns a text naming the missing row, so a failure shows which one.
    const auto value = [this](const QString &name) {
        for (int i = 0; i < exifList_.topLevelItemCount(); ++i)
            if (exifList_.topLevelItem(i)->text(0).trimmed() == name)
                return exifList_.topLevelItem(i)->text(1);
        return QString("(no row %1)").arg(name);
    };
    ShowFolder(1);
    // Filling with "old" first proves that the camera field was written by this selection's
    // listing.
    FillQuickPanelWith("old");
    Select({caption});
    ASSERT_TRUE(WorkersDone());
    EXPECT_EQ(FieldText("Exif_Lbl_Camera"), "Cam X");
    // The full listing fills the panel again from the same run.
    FillQuickPanelWith("old");
    // With one entry selected ListMetadata returns true, and its worker run is then awaited.
    ASSERT_TRUE(page_->ListMetadata());
    ASSERT_TRUE(WorkersDone());
    EXPECT_EQ(FieldText("Exif_Lbl_Camera"), "Cam X");
    // The listing's File Name row shows the name as the list's caption does, and the Directory row
    // shows the folder.
    EXPECT_EQ(value("File Name"), caption);
    EXPECT_EQ(value("Directory"), dir_.path());

    // The listing runs three times in a row. The emptiness check after the loop covers the links
    // of all three runs.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(page_->ListMediaInfo());
        // The first row carries the listing's status.
        EXPECT_EQ(exifList_.topLevelItem(0)->text(1), "OK");
        EXPECT_EQ(value("Format"), "PNG");
        EXPECT_EQ(value("Complete name"), dir_.path() + "/" + caption);
    }
    EXPECT_TRUE(QDir(temporary.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        << "no link is left behind";
    EXPECT_TRUE(prompts_.messages.empty());
}

// A slow listing must not fill the panel of a file selected after it: a newer selection, the Exif page and the
// media-information listing each end the listing under way, tool and all, so one tool runs at a time.
TEST_F(ExplorerPageTest, OnlyTheLatestListingFillsThePanelAndOneToolRunsAtATime)
{
    Touch("slow1.png");
    Touch("slow2.png");
    Touch("red.png");
    TStubPrograms stubs;
    // The slow files' tool waits for the gate and says which process it is.
    stubs.Add("exiftool", QByteArray(R"(for last; do :; done
case "$last" in
*slow*) echo $$ >>"PIDS"
        while [ ! -e "GATE" ]; do sleep 0.02; done
        printf 'Camera Model Name               : Slow Cam\n';;
*) printf 'Camera Model Name               : Red Cam\n';;
esac)")
                              .replace("PIDS", QFile::encodeName(stubs.PathOf("pids")))
                              .replace("GATE", QFile::encodeName(stubs.PathOf("gate"))));
    // The PIDs the script recorded, one per slow run.
    const auto pids = [&] { return ReadText(stubs.PathOf("pids")).split('\n', Qt::SkipEmptyParts); };
    // kill with signal 0 only checks whether a process exists. Each recorded process must be gone
    // within the wait.
    const auto allEnded = [&] {
        for (const QString &pid : pids())
            if (!ProcessEventsUntil([&] { return ::kill(pid.toInt(), 0) != 0; }))
                return false;
        return true;
    };
    ShowFolder(3);

    Select({"slow1.png"});
    // Each selection waits for its tool to start before the next, so two slow tools were really
    // running.
    ASSERT_TRUE(ProcessEventsUntil([&] { return pids().size() == 1; }));
    Select({"slow2.png"});
    ASSERT_TRUE(ProcessEventsUntil([&] { return pids().size() == 2; }));
    Select({"red.png"});
    // red.png's tool answers at once, and its result must reach the panel while the slow ones are
    // still waiting.
    EXPECT_TRUE(ProcessEventsUntil([&] { return FieldText("Exif_Lbl_Camera") == "Red Cam"; }));
    EXPECT_TRUE(allEnded()) << "every superseded tool was ended";

    // The Exif page ends the quick listing of the same file; the media-information listing ends the Exif page's.
    Select({"slow1.png"});
    ASSERT_TRUE(ProcessEventsUntil([&] { return pids().size() == 3; }));
    ASSERT_TRUE(page_->ListMetadata());
    // The third process is slow1's quick listing again; the fourth is the Exif page's run for the
    // same file.
    ASSERT_TRUE(ProcessEventsUntil([&] { return pids().size() == 4; }));
    // The media listing becomes one fixed row, so any later exiftool result would show as a change
    // to exifList_.
    mediaInfo_ = [this](const QString &) {
        exifList_.clear();
        exifList_.addTopLevelItem(new QTreeWidgetItem(QStringList{"Media", "listing"}));
    };
    ASSERT_TRUE(page_->ListMediaInfo());
    EXPECT_TRUE(allEnded());

    // A tool that had not been ended would answer now.
    ASSERT_TRUE(QFile(stubs.PathOf("gate")).open(QIODevice::WriteOnly));
    // Creating the gate file lets any surviving slow tool finish. The worker wait and 50 ms more
    // give its result time to arrive.
    ASSERT_TRUE(WorkersDone());
    ProcessEventsFor(50);
    // Only the media row remains and the camera field stays empty, so no ended tool's answer was
    // applied.
    ASSERT_EQ(exifList_.topLevelItemCount(), 1);
    EXPECT_EQ(exifList_.topLevelItem(0)->text(0), "Media");
    EXPECT_EQ(FieldText("Exif_Lbl_Camera"), "");
}

TEST_F(ExplorerPageTest, HeightAloneGivesAnXAndAJpegWithoutExifEmptiesTheFields)
{
    MakePicture("height.jpg", {"-ExifImageHeight=6"});
    MakePicture("plain.jpg");
    ShowFolder(2);
    Select({"height.jpg"});
    // Without a width, the resolution text starts with "x".
    EXPECT_EQ(FieldText("Exif_LBL_Res"), "x6");

    FillQuickPanelWith("old");
    // This label lies outside the 13 fields, and a JPEG without Exif leaves it as it was.
    page_->Preview.FastInfo_Lbl_RawRGB->setText("RGB");
    Select({"plain.jpg"});
    EXPECT_EQ(QuickPanelFields(), QStringList(13, QString()));
    EXPECT_EQ(page_->Preview.FastInfo_Lbl_RawRGB->text(), "RGB");
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(ExplorerPageTest, AnUnreadableJpegIsReportedAndLeavesTheFieldsEmpty)
{
    QFile broken(Path("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture at all");
    broken.close();
    ShowFolder(1);
    FillQuickPanelWith("old");
    Select({"broken.jpg"});
    ASSERT_EQ(prompts_.messages.size(), 1u);
    // Exactly one message is raised; its wording is not checked.
    EXPECT_FALSE(prompts_.messages[0].isEmpty());
    EXPECT_EQ(QuickPanelFields(), QStringList(13, QString()));
}

TEST_F(ExplorerPageTest, MediaInformationThatFailsIsReportedNamingTheFile)
{
    Touch("clip.mkv");
    ShowFolder(1);
    Select({"clip.mkv"});
    prompts_.messages.clear();
    prompts_.questions.clear();
    // Both failure kinds are caught on each call. bad_alloc reports "Not enough memory", and other
    // exceptions report their own text.
    const std::function<void()> failures[] = {[] { throw std::bad_alloc(); },
                                              [] { throw std::runtime_error("MediaInfo not found"); }};
    for (const auto &fail : failures) {
        mediaInfo_ = [&fail](const QString &) { fail(); };
        // ListMediaInfo still returns true when the listing fails.
        EXPECT_TRUE(page_->ListMediaInfo());
    }
    // The path is wrapped in the isolate marks U+2068 and U+2069 inside the quotes.
    const QString opening = "The media information of \"" + QStringLiteral("\u2068") + Path("clip.mkv") +
                            QStringLiteral("\u2069") + "\" could not be read:\n";
    EXPECT_EQ(prompts_.messages,
              std::vector<QString>({opening + "Not enough memory", opening + "MediaInfo not found"}));
    // The page goes on.
    mediaInfo_ = [this](const QString &path) { exifList_.addTopLevelItem(new QTreeWidgetItem({path})); };
    EXPECT_TRUE(page_->ListMediaInfo());
    // A listing that succeeds adds no message.
    EXPECT_EQ(prompts_.messages.size(), 2u);
}

TEST_F(ExplorerPageTest, APreviewThatFailsIsReportedAndFillsNothing)
{
    MakePicture("tagged.jpg", {"-Model=Cam X"});
    ShowFolder(1);
    FillQuickPanelWith("old");
    // From now on, showFile throws after recording the call.
    loaderError_ = "Wrong image format";
    Select({"tagged.jpg"});
    prompts_.ExpectLoadErrorBox(Path("tagged.jpg"), "Wrong image format");
    // The camera field keeps "old": nothing is filled after a failed preview.
    EXPECT_EQ(FieldText("Exif_Lbl_Camera"), "old");
}

TEST_F(ExplorerPageTest, APngAsksTheMetadataToolAndATiffDoesNot)
{
    Touch("picture.png");
    MakePicture("picture.tif", {"-Model=Tiff Cam"});
    MakeFolder("folder");
    TStubPrograms stubs;
    // The script appends each argument on its own line to a file and reports a camera model, so
    // the test sees whether and how it was run.
    stubs.Add("exiftool", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >>\"" +
                              QFile::encodeName(stubs.PathOf("arguments")) +
                              "\"\n"
                              "printf 'Camera Model Name               : Stub Cam\\n'");
    ShowFolder(3);

    Select({"picture.tif"});
    EXPECT_EQ(FieldText("Exif_Lbl_Camera"), "Tiff Cam");
    Select({"folder"});
    EXPECT_EQ(shown_.size(), 1u) << "a folder is not previewed";
    ASSERT_TRUE(WorkersDone());
    // The TIFF's model came from the file itself, and no arguments file exists, so exiftool ran
    // neither for the TIFF nor for the folder.
    EXPECT_FALSE(QFile::exists(stubs.PathOf("arguments")));

    Select({"picture.png"});
    ASSERT_TRUE(WorkersDone());
    // The PNG gets the same fixed options as QuickListingArguments, ending with the full path.
    EXPECT_EQ(ReadText(stubs.PathOf("arguments")).split('\n', Qt::SkipEmptyParts),
              (QStringList{"-model", "-iso", "-ImageWidth", "-ImageHeight", "-ExposureTime", "-DateTimeOriginal",
                           "-Artist", "-Copyright", "-ExposureCompensation", "-ExposureProgram", "-MeteringMode",
                           "-FocalLength", "-Aperture", "-Flash", "-CreateDate", Path("picture.png")}));
    EXPECT_EQ(FieldText("Exif_Lbl_Camera"), "Stub Cam");
}

// A held arrow key queues presses faster than pictures load: the presses already waiting move the
// selection first, and only the entry they end on is previewed.
TEST_F(ExplorerPageTest, QueuedArrowPressesPreviewOnlyTheEntryTheyEndOn)
{
    MakePicture("p00.jpg", {"-Model=Cam X"});
    // Two-digit numbers, p00 to p29, so the names sort in number order.
    const auto name = [](int number) { return QString("p%1.jpg").arg(number, 2, 10, QChar('0')); };
    // Each copy carries p00's Model tag.
    for (int number = 1; number < 30; ++number)
        ASSERT_TRUE(QFile::copy(Path(name(0)), Path(name(number))));
    ShowFolder(30);
    View()->setCurrentIndex(Entry(name(0)));
    ASSERT_TRUE(SelectionsHandled(*page_));
    ASSERT_EQ(shown_.size(), 1u);
    // The first preview is cleared, so only previews caused by the presses are counted.
    shown_.clear();
    FillQuickPanelWith("old");

    // Twenty Down presses from p00 end on p20, the one entry that is previewed.
    QueueKeyPresses(View(), Qt::Key_Down, 20);
    ASSERT_TRUE(SelectionsHandled(*page_));
    EXPECT_EQ(page_->SelectedFilePath(), Path(name(20)));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].path, Path(name(20)));
    EXPECT_EQ(FieldText("Exif_Lbl_Camera"), "Cam X") << "the quick panel follows the preview";
    EXPECT_TRUE(prompts_.messages.empty());
}

// The same in the folder tree: the list reads only the folder the presses end on.
TEST_F(ExplorerPageTest, QueuedArrowPressesInTheTreeListOnlyTheFolderTheyEndOn)
{
    const auto name = [](int number) { return QString("f%1").arg(number, 2, 10, QChar('0')); };
    // Each folder holds one PNG named after it, so the list shows which folder was read.
    for (int number = 0; number < 12; ++number) {
        MakeFolder(name(number));
        Touch(name(number) + "/in" + name(number) + ".png");
    }
    ShowFolder(12);
    TShellTreeView *tree = page_->ShellTreeView1;
    const QModelIndex top = tree->currentIndex();
    tree->expand(top);
    const auto treeShowsTheFolders = [&] {
        for (int number = 0; number < 12; ++number)
            if (tree->model()->index(number, 0, top).data().toString() != name(number))
                return false;
        return tree->model()->rowCount(top) == 12;
    };
    // The folders appear in the tree only after expanding, so all 12 are waited for, in order.
    ASSERT_TRUE(ProcessEventsUntil(treeShowsTheFolders));
    tree->setCurrentIndex(tree->model()->index(0, 0, top));
    ASSERT_TRUE(SelectionsHandled(*page_));
    ASSERT_EQ(page_->ShellListView1->Folder(), Path(name(0)));
    int folderReadings = 0;
    // The counting object is the connection's context, so the lambda that references locals is
    // disconnected when the test ends.
    const QObject counting;
    QObject::connect(View()->model(), &QAbstractItemModel::modelReset, &counting, [&] { ++folderReadings; });

    // Ten presses from f00 end on f10, and the list model is reset once, for that folder only.
    QueueKeyPresses(tree, Qt::Key_Down, 10);
    ASSERT_TRUE(SelectionsHandled(*page_));
    EXPECT_EQ(page_->TreeFolder(), Path(name(10)));
    EXPECT_EQ(page_->ShellListView1->Folder(), Path(name(10)));
    EXPECT_EQ(folderReadings, 1);
    EXPECT_EQ(Captions(1), QStringList{"in" + name(10) + ".png"});
}

TEST_F(ExplorerPageTest, TwoSelectedEntriesPreviewNothing)
{
    Touch("a.png");
    Touch("b.png");
    ShowFolder(2);
    Select({"a.png", "b.png"});
    EXPECT_TRUE(shown_.empty());
    // With two entries selected, SelectedFilePath gives the first of them.
    EXPECT_EQ(page_->SelectedFilePath(), Path("a.png"));
}

TEST_F(ExplorerPageTest, OpenShowsTheOneSelectedFileInTheImageView)
{
    Touch("a.png");
    Touch("b.png");
    ShowFolder(2);
    Select({"a.png", "b.png"});
    page_->Open();
    // Open needs exactly one selected entry.
    EXPECT_TRUE(shown_.empty());

    Select({"b.png"});
    shown_.clear();
    page_->Open();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].path, Path("b.png"));
    // Open asks the loader with target 1, unlike the preview's 0.
    EXPECT_EQ(shown_[0].target, 1);

    loaderError_ = "Wrong image format";
    page_->Open();
    prompts_.ExpectLoadErrorBox(Path("b.png"), "Wrong image format");
}

TEST_F(ExplorerPageTest, ListingsNeedExactlyOneSelectedEntry)
{
    TStubPrograms stubs;
    // The script appends its arguments, one per line.
    stubs.Add("exiftool", "printf '%s\\n' \"$@\" >>\"" + QFile::encodeName(stubs.PathOf("arguments")) + "\"");
    Touch("a.png");
    Touch("b.png");
    ShowFolder(2);
    Select({"a.png", "b.png"});
    ASSERT_TRUE(WorkersDone());
    // Neither listing starts with two entries selected; both calls return false.
    EXPECT_FALSE(page_->ListMetadata());
    EXPECT_FALSE(page_->ListMediaInfo());

    Select({"b.png"});
    ASSERT_TRUE(WorkersDone());
    // The file is removed after the selection's own quick listing, so only ListMetadata's run is
    // recorded, which is the path alone.
    QFile::remove(stubs.PathOf("arguments"));
    EXPECT_TRUE(page_->ListMetadata());
    ASSERT_TRUE(WorkersDone());
    EXPECT_EQ(ReadText(stubs.PathOf("arguments")), Path("b.png") + "\n");
    EXPECT_TRUE(page_->ListMediaInfo());
    ASSERT_GE(exifList_.topLevelItemCount(), 1);
    // With no replacement set, the real media listing runs, and its first row is its status.
    EXPECT_EQ(exifList_.topLevelItem(0)->text(0), "MediaInfo Status");
}

TEST_F(ExplorerPageTest, DoubleClickOnAFolderOpensItInTheListOnly)
{
    MakeFolder("b");
    Touch("b/inner.png");
    Touch("c.png");
    ShowFolder(2);
    const QRect folderCell = View()->visualRect(Entry("b"));
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, folderCell.center());
    // The wait's result is not checked; the next line checks the folder.
    ProcessEventsUntil([&] { return page_->ShellListView1->Folder() == Path("b"); }, 2000);
    EXPECT_EQ(page_->ShellListView1->Folder(), Path("b"));
    EXPECT_EQ(Captions(1), QStringList{"inner.png"});
    // The tree keeps its folder, because the double click moves only the list.
    EXPECT_EQ(page_->ShellTreeView1->SelectedFolder(), dir_.path());

    // A double click on a file changes nothing.
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, View()->visualRect(Entry("inner.png")).center());
    ProcessEventsFor(50);
    EXPECT_EQ(page_->ShellListView1->Folder(), Path("b"));
}

TEST_F(ExplorerPageTest, RefreshClosesTheTreeAndDropsItsSelection)
{
    Touch("a.png");
    ShowFolder(1);
    page_->MenuItem1Click();
    EXPECT_EQ(page_->ShellTreeView1->SelectedFolder(), "");
    EXPECT_FALSE(page_->ShellTreeView1->isExpanded(page_->ShellTreeView1->model()->index(0, 0)));
    EXPECT_EQ(page_->ShellListView1->Folder(), dir_.path());
}

TEST_F(ExplorerPageTest, ActionPanelOpensAtTheMouseAndTurnsAtTheListsEdges)
{
    Touch("a.png");
    ShowFolder(1);
    QWidget *viewport = View()->viewport();
    QWidget *panel = page_->Panel18;
    const QRect list = ListGeometryInPanel11();
    // The list is more than twice the panel's size each way, so (30,30) has room to the right and
    // below.
    ASSERT_GT(list.width(), panel->width() * 2);
    ASSERT_GT(list.height(), panel->height() * 2);

    const QPoint middle(30, 30);
    QTest::mousePress(viewport, Qt::RightButton, {}, middle);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->parentWidget(), page_->Panel11);
    // The panel's x is the mouse position in Panel11 coordinates, and its y is the mouse position
    // in the list's own coordinates.
    EXPECT_EQ(panel->pos(), QPoint(ListPointInPanel11(middle).x(), ListPoint(middle).y()));

    const QPoint nearRight(viewport->width() - 5, 30);
    QTest::mousePress(viewport, Qt::RightButton, {}, nearRight);
    EXPECT_EQ(panel->geometry().right() + 1, ListPointInPanel11(nearRight).x()) << "left of the mouse";
    EXPECT_EQ(panel->y(), ListPoint(nearRight).y());

    const QPoint nearBottom(30, viewport->height() - 5);
    QTest::mousePress(viewport, Qt::RightButton, {}, nearBottom);
    EXPECT_EQ(panel->x(), ListPointInPanel11(nearBottom).x());
    EXPECT_EQ(panel->geometry().bottom() + 1, ListPoint(nearBottom).y()) << "above the mouse";

    // Moving the mouse in the list hides the open panel.
    QTest::mouseMove(viewport, middle);
    EXPECT_TRUE(panel->isHidden());

    QTest::mousePress(viewport, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(panel->isHidden()) << "the left button opens nothing";
    QTest::mousePress(viewport, Qt::RightButton, {}, middle);
    QEvent leave(QEvent::Leave);
    // A Leave event on the panel hides it too.
    QCoreApplication::sendEvent(panel, &leave);
    EXPECT_TRUE(panel->isHidden());
}

TEST_F(ExplorerPageTest, AltOpensTheActionPanelForExactlyOneEntry)
{
    Touch("a.png");
    Touch("b.png");
    ShowFolder(2);
    QWidget *panel = page_->Panel18;
    QTest::keyPress(View(), Qt::Key_Alt);
    EXPECT_TRUE(panel->isHidden()) << "nothing selected";

    Select({"a.png", "b.png"});
    QTest::keyPress(View(), Qt::Key_Alt);
    EXPECT_TRUE(panel->isHidden()) << "two selected";

    Select({"b.png"});
    QTest::keyPress(View(), Qt::Key_Shift);
    EXPECT_TRUE(panel->isHidden());
    QTest::keyPress(View(), Qt::Key_Alt);
    ASSERT_TRUE(panel->isVisible());
    // Shift left the panel closed. Opened by Alt, it sits 20 pixels in from the list's top-left
    // corner.
    EXPECT_EQ(panel->pos(), ListGeometryInPanel11().topLeft() + QPoint(20, 20));
}

TEST_F(ExplorerPageTest, RenameEditsTheCaptionInPlaceAndRenamesTheFile)
{
    Touch("a.png");
    ShowFolder(1);
    Select({"a.png"});
    page_->Rename();
    // The editor is a line edit created inside the viewport.
    auto *editor = View()->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "a.png");
    // While editing, the list's text is black; after the edit is committed it turns white again.
    EXPECT_EQ(page_->ShellListView1->palette().color(QPalette::Text), QColor(Qt::black));
    // The item flags stay read-only; the edit is opened without them.
    EXPECT_FALSE(Entry("a.png").flags() & Qt::ItemIsEditable) << "captions are read-only again";

    editor->setText("holiday.png");
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor's removal marks the end of the edit; the wait's result is not checked.
    ProcessEventsUntil([&] { return View()->viewport()->findChild<QLineEdit *>() == nullptr; }, 2000);
    EXPECT_TRUE(QFile::exists(Path("holiday.png")));
    EXPECT_FALSE(QFile::exists(Path("a.png")));
    EXPECT_EQ(page_->ShellListView1->palette().color(QPalette::Text), QColor(255, 255, 255));
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_EQ(Captions([](const QStringList &c) { return c == QStringList{"holiday.png"}; }),
              QStringList{"holiday.png"});
}

TEST_F(ExplorerPageTest, RenameRefusesBadOrTakenNamesAndReportsFailures)
{
    Touch("a.png");
    Touch("b.png");
    MakeFolder("sub");
    ShowFolder(3);
    // Each bad or taken name gives one message and leaves a.png in place; "sub/a.png" must not
    // move it into the folder.
    for (const QString &name : {QString(""), QString("."), QString(".."), QString("sub/a.png"), QString("b.png")}) {
        SCOPED_TRACE(name.toStdString());
        prompts_.messages.clear();
        page_->ShellListView1Edited(Path("a.png"), name);
        EXPECT_EQ(prompts_.messages.size(), 1u);
        EXPECT_TRUE(QFile::exists(Path("a.png")));
    }
    EXPECT_FALSE(QFile::exists(Path("sub/a.png")));

    prompts_.messages.clear();
    page_->ShellListView1Edited(Path("a.png"), "a.png");
    EXPECT_TRUE(prompts_.messages.empty()) << "an unchanged caption renames nothing";

    // Removing the source first makes the rename fail with the system's error.
    ASSERT_TRUE(QFile::remove(Path("a.png")));
    page_->ShellListView1Edited(Path("a.png"), "c.png");
    EXPECT_EQ(prompts_.messages, std::vector<QString>{QStringLiteral(
                                     "\"\u2068a.png\u2069\" could not be renamed: No such file or directory")});
}

TEST_F(ExplorerPageTest, DeleteAsksRemovesOnYesAndRereadsTheTreesFolderEitherWay)
{
    MakeFolder("sub");
    Touch("sub/inner.png");
    Touch("a.png");
    Touch("b.png");
    ShowFolder(3);

    page_->Delete();
    EXPECT_TRUE(prompts_.questions.empty()) << "nothing selected";

    Select({"sub"});
    page_->ShellListView1DblClick();
    ASSERT_EQ(page_->ShellListView1->Folder(), Path("sub"));
    Captions(1);
    Select({"inner.png"});
    prompts_.answers = {QMessageBox::No};
    page_->Delete();
    ASSERT_EQ(prompts_.questions.size(), 1u);
    EXPECT_EQ(prompts_.questions[0].text, "Remove File?");
    EXPECT_TRUE(QFile::exists(Path("sub/inner.png")));
    // After the answer No the file stays, yet the list goes back to the tree's folder.
    EXPECT_EQ(page_->ShellListView1->Folder(), dir_.path());
    EXPECT_EQ(Captions(3), (QStringList{"sub", "a.png", "b.png"}));

    Select({"a.png", "b.png"});
    prompts_.answers = {QMessageBox::Yes};
    page_->Delete();
    EXPECT_FALSE(QFile::exists(Path("a.png"))) << "the first selected entry goes";
    EXPECT_TRUE(QFile::exists(Path("b.png")));
    EXPECT_EQ(Captions(2), (QStringList{"sub", "b.png"}));
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(ExplorerPageTest, ADeleteThatFailsIsReported)
{
    Touch("a.png");
    ShowFolder(1);
    Select({"a.png"});
    // The file is gone before the Yes answer, so removal fails, and the message names the full
    // path.
    ASSERT_TRUE(QFile::remove(Path("a.png")));
    prompts_.answers = {QMessageBox::Yes};
    page_->Delete();
    EXPECT_EQ(prompts_.messages,
              std::vector<QString>{"\"" + QStringLiteral("\u2068") + Path("a.png") + QStringLiteral("\u2069") +
                                   "\" could not be removed: No such file or directory"});
}

TEST_F(ExplorerPageTest, CommandBarRunsTheEntrysProgramWithTheWholeTextAsOneArgument)
{
    TStubPrograms stubs;
    // The script writes its argument count, its first argument and its working folder, then prints
    // one line of output.
    const QByteArray record = QFile::encodeName(stubs.PathOf("run"));
    stubs.Add("tool", "printf '%s\\n' \"$#\" \"$1\" >\"" + record + "\"\npwd >>\"" + record + "\"\necho tool output");
    // Both entries run the same script and differ only in mode: 0 runs it, 1 shows its path.
    commandExecPaths_ = {stubs.PathOf("tool"), stubs.PathOf("tool")};
    commandUseCmd_ = {0, 1};
    page_->CMD_ComboBox->addItems({"Tool", "Console tool"});
    Touch("a.png");
    ShowFolder(1);
    auto *run = page_->findChild<TSpeedButton *>("SpeedButton34");
    ASSERT_NE(run, nullptr);

    // With no entry chosen, nothing runs.
    page_->CMD_ComboBox->setCurrentIndex(-1);
    run->click();
    ASSERT_TRUE(WorkersDone());
    EXPECT_FALSE(QFile::exists(stubs.PathOf("run")));

    page_->CMD_ComboBox->setCurrentIndex(1);
    run->click();
    ASSERT_TRUE(WorkersDone());
    // Mode 1 reports the program's path as a message and runs nothing.
    EXPECT_EQ(prompts_.messages, std::vector<QString>{stubs.PathOf("tool")});
    EXPECT_FALSE(QFile::exists(stubs.PathOf("run")));

    page_->CMD_ComboBox->setCurrentIndex(0);
    page_->Edit_cmd_params->setText("-x  two words");
    run->click();
    ASSERT_TRUE(WorkersDone());
    // The script receives one argument holding both spaces and runs in the listed folder; its
    // output lands in the memo.
    EXPECT_EQ(ReadText(stubs.PathOf("run")), "1\n-x  two words\n" + dir_.path() + "\n");
    EXPECT_EQ(memo_.toPlainText().trimmed(), "tool output");
}

} // namespace

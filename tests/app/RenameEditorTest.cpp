/*
 * Tests renaming through the explorer list's caption editor with names that are not valid UTF-8 or
 * that hold bidirectional or line-break controls. Each case creates one file by its raw bytes in a
 * byte-named scratch folder and opens the editor on it. It then applies key presses or a paste,
 * presses Return and reads the old path and new name from CaptionEdited. Finally it renames with
 * RenameEntry and deletes the result, so the next case again finds exactly one entry.
 */
#include "ByteNamedFolder.h"
#include "EntryRename.h"
#include "EventLoopWaits.h"
#include "FileHelpers.h"
#include "ShellListView.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

// The explorer's list over a scratch folder holding one file at a time, renamed through the caption editor as
// the page renames it.
class RenameEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        list_.resize(600, 400);
        list_.show();
        // The list fills through the event loop, so StartEditing waits for the row before
        // selecting it.
        list_.SetFolder(dir_.path());
    }

    // Paths are built by joining bytes, because the case names are not always valid UTF-8.
    QByteArray Folder() const { return FileNameBytes(dir_.path()); }
    QAbstractItemView *View() const { return list_.ActiveView(); }
    // Null while no editor is open; the Return step waits on that to know the editor has closed.
    QLineEdit *Editor() const { return View()->viewport()->findChild<QLineEdit *>(); }

    // Opens the editor on the folder's one entry, once the list shows it.
    QLineEdit *StartEditing()
    {
        const QAbstractItemModel *model = View()->model();
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(ProcessEventsUntil([&] { return model->rowCount(View()->rootIndex()) == 1; }));
        View()->selectionModel()->select(model->index(0, 0, View()->rootIndex()), QItemSelectionModel::ClearAndSelect);
        // Editing is allowed only around EditFirstSelected; the list is set back to read-only
        // straight afterwards.
        list_.SetReadOnly(false);
        list_.EditFirstSelected();
        list_.SetReadOnly(true);
        return Editor();
    }

    // Declared before list_, so the folder exists before the list and outlives it.
    testsupport::TByteNamedTemporaryDir dir_;
    TShellListView list_{nullptr};
};

// Rename, Home, a letter, Return turned "a<RLO>gnp.cb" into "za<U+FFFD>gnp.cb" and "a<FF>.png" into "za<U+FFFD>.png":
// the editor showed the marks of the list and the rename took them as typed. What the user leaves alone keeps its
// bytes, a pasted line break or control is dropped as it comes, and the editor never shows the controls at work.
TEST_F(RenameEditorTest, TheNameKeepsTheBytesTheUserLeftAloneAndTheEditorShowsMarks)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const auto keys = [](std::initializer_list<Qt::Key> keysPressed, const QString &typed = {}) {
        // The keys are copied into the closure, because the initializer_list's array does not
        // outlive the call to keys.
        return [pressed = std::vector<Qt::Key>(keysPressed), typed](QLineEdit *editor) {
            for (const Qt::Key key : pressed)
                QTest::keyClick(editor, key);
            QTest::keyClicks(editor, typed);
        };
    };
    const auto paste = [clipboard](const QString &text) {
        return [clipboard, text](QLineEdit *editor) {
            clipboard->setText(text);
            // Selecting all first makes the paste replace the whole name.
            editor->selectAll();
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        };
    };
    struct Case {
        const char *what;
        QByteArray name;
        QString shownBefore;
        std::function<void(QLineEdit *)> edit;
        QString shownAfter;
        QByteArray renamed;
    };
    // Each case gives the bytes on disk, the text shown with U+FFFD marks, the edit, the text
    // shown after it and the expected bytes. In "one of two marks removed", Home and three Rights
    // put the cursor after the first mark, so Backspace drops \xfc and keeps \xdf.
    const Case cases[] = {
        {"a right-to-left override", "a\xe2\x80\xaegnp.cb", QStringLiteral("a\ufffdgnp.cb"), keys({Qt::Key_Home}, "z"),
         QStringLiteral("za\ufffdgnp.cb"), "za\xe2\x80\xaegnp.cb"},
        {"a Hebrew name with a right-to-left mark", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\xe2\x80\x8f.png",
         QStringLiteral("\u05e9\u05dc\u05d5\u05dd\ufffd.png"), keys({Qt::Key_Home}, "z"),
         QStringLiteral("z\u05e9\u05dc\u05d5\u05dd\ufffd.png"), "z\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\xe2\x80\x8f.png"},
        {"a byte that is no UTF-8", "a\xff.png", QStringLiteral("a\ufffd.png"), keys({Qt::Key_Home}, "z"),
         QStringLiteral("za\ufffd.png"), "za\xff.png"},
        {"one of two marks removed",
         "Gr\xfc\xdf"
         "e.jpg",
         QStringLiteral("Gr\ufffd\ufffde.jpg"),
         keys({Qt::Key_Home, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Backspace}),
         QStringLiteral("Gr\ufffde.jpg"),
         "Gr\xdf"
         "e.jpg"},
        {"a removal undone",
         "Gr\xfc\xdf"
         "e.jpg",
         QStringLiteral("Gr\ufffd\ufffde.jpg"),
         [](QLineEdit *editor) {
             QTest::keyClick(editor, Qt::Key_Home);
             QTest::keyClick(editor, Qt::Key_Right);
             QTest::keyClick(editor, Qt::Key_Right);
             QTest::keyClick(editor, Qt::Key_Delete);
             // Undo restores the deleted mark along with its original byte \xfc, as the expected
             // name shows.
             QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
             QTest::keyClick(editor, Qt::Key_End);
             QTest::keyClicks(editor, "2");
         },
         QStringLiteral("Gr\ufffd\ufffde.jpg2"),
         "Gr\xfc\xdf"
         "e.jpg2"},
        {"a line break on disk", "x\ny.png", QStringLiteral("x\ufffdy.png"), keys({Qt::Key_End}, "2"),
         QStringLiteral("x\ufffdy.png2"), "x\ny.png2"},
        {"a name pasted with its line ending", "a.png", QStringLiteral("a.png"), paste("b.png\n"),
         QStringLiteral("b.png"), "b.png"},
        {"a name pasted with a carriage return and a line separator", "a.png", QStringLiteral("a.png"),
         paste(QStringLiteral("b\r.pn\u2028g")), QStringLiteral("b.png"), "b.png"},
        {"a name pasted with an override", "a.png", QStringLiteral("a.png"),
         paste(QStringLiteral("photo\u202egnp.pdf")), QStringLiteral("photognp.pdf"), "photognp.pdf"},
    };
    QSignalSpy edited(&list_, &TShellListView::CaptionEdited);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The file is created with raw open because its name is bytes. O_EXCL fails if a file of
        // that name is still there; two cases share a name, and each case's cleanup removes its
        // file first.
        const int file = ::open((Folder() + '/' + c.name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        ::close(file);
        QLineEdit *editor = StartEditing();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), c.shownBefore);
        c.edit(editor);
        EXPECT_EQ(editor->text(), c.shownAfter);
        // Cleared before Return, so the first signal recorded belongs to this case.
        edited.clear();
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !edited.isEmpty() && Editor() == nullptr; }));
        const QString path = edited.first().at(0).toString();
        const QString name = edited.first().at(1).toString();
        // Argument 0 is the entry's old path and argument 1 the new name; both are compared as
        // bytes.
        EXPECT_EQ(FileNameBytes(path), Folder() + '/' + c.name);
        EXPECT_EQ(FileNameBytes(name), c.renamed);

        // An empty string from RenameEntry means the rename succeeded.
        EXPECT_EQ(RenameEntry(path, name), QString());
        EXPECT_EQ(::access((Folder() + '/' + c.renamed).constData(), F_OK), 0);
        ASSERT_EQ(::unlink((Folder() + '/' + c.renamed).constData()), 0);
        // Waiting until the list has dropped the entry lets the next case's StartEditing see only
        // its own file.
        ASSERT_TRUE(ProcessEventsUntil([&] { return View()->model()->rowCount(View()->rootIndex()) == 0; }));
    }
}

} // namespace

/*
 * Checks how files dropped on the batch window go into its list: a drop of 200,000 files lands in
 * a single model insertion, in order and after what was already there, and only file URLs of this
 * machine are taken. Drops are simulated by sending QDragEnterEvent and QDropEvent straight to the
 * window, with QMimeData holding the URLs.
 */
#include "BatchWindowFixture.h"
#include "TemporaryConfig.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>

namespace {

class BatchListAddingTest : public BatchWindowFixture {
protected:
    TemporaryConfig config_;
};

// Counted, not timed: a drop of 200,000 files is one insertion into the list whatever its size, where each
// file once took a search through every entry before it.
TEST_F(BatchListAddingTest, TwoHundredThousandDroppedFilesGoInAsOneInsertion)
{
    TFLBatchFrm &window = Window();
    window.FormDropFiles({"/first.png"});
    constexpr int Count = 200000;
    QList<QUrl> urls;
    urls.reserve(Count);
    for (int i = 0; i < Count; ++i)
        urls << QUrl::fromLocalFile(QString("/photos/p%1.jpg").arg(i));
    QMimeData data;
    data.setUrls(urls);
    // Counts rowsInserted signals of the list's model; the local context object ends the
    // connection when the test returns.
    int insertions = 0;
    const QObject counting;
    QObject::connect(window.List_BatchFiles->model(), &QAbstractItemModel::rowsInserted, &counting,
                     [&] { ++insertions; });

    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    // The drop is only sent once the window has accepted the drag.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);

    EXPECT_EQ(insertions, 1);
    ASSERT_EQ(window.List_BatchFiles->count(), Count + 1);
    // Label3 shows the number of entries, the file dropped before included.
    EXPECT_EQ(window.Label3->text(), QString::number(Count + 1));
    const QStringList entries = window.BatchFiles();
    EXPECT_EQ(entries[0], "/first.png");
    EXPECT_EQ(entries[1], "/photos/p0.jpg");
    EXPECT_EQ(entries[Count], "/photos/p199999.jpg");
    EXPECT_EQ(window.List_BatchFiles->item(Count)->text(), "/photos/p199999.jpg");
}

// A file URL of another host names no file here; the window refuses such a drop as it refuses web addresses.
TEST_F(BatchListAddingTest, DragEnterTakesOnlyFilesOfThisMachine)
{
    TFLBatchFrm &window = Window();
    const struct {
        const char *url;
        bool accepted;
    } cases[] = {{"file:///p/a.png", true},
                 {"file://localhost/p/a.png", true},
                 {"file://fileserver/p/a.png", false},
                 {"file://tmp/p/a.png", false},
                 {"https://example.org/a.png", false}};
    for (const auto &c : cases) {
        QMimeData data;
        data.setUrls({QUrl(c.url)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Reset first, so only the window's handler can mark the event accepted.
        enter.setAccepted(false);
        QCoreApplication::sendEvent(&window, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted) << c.url;
    }
    QMimeData mixed;
    // A drop that mixes another host with localhost keeps only the local file, reduced to its
    // path.
    mixed.setUrls({QUrl("file://tmp/etc/passwd"), QUrl("file://localhost/p/b.png")});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mixed, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    EXPECT_EQ(window.BatchFiles(), QStringList{"/p/b.png"});
}

} // namespace

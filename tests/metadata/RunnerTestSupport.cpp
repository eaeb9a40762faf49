/*
 * Helpers shared by the runner tests. They wait for worker threads while processing events, read a
 * two-column tree back as pairs, and point descriptor 1 at a temporary file while a
 * TStandardOutputCapture lives.
 */
#include "RunnerTestSupport.h"

#include "ExifTargets.h"
#include "WorkerThreads.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool WaitForWorkers(int milliseconds)
{
    return ProcessEventsUntil([] { return RunningWorkerCount() == 0; }, milliseconds);
}

QList<QPair<QString, QString>> RowsOf(const QTreeWidget &list)
{
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        rows.append({list.topLevelItem(i)->text(0), list.topLevelItem(i)->text(1)});
    return rows;
}

TStandardOutputCapture::TStandardOutputCapture()
{
    // Flushes first, so text buffered before the capture does not end up in the file.
    std::fflush(stdout);
    savedOutput_ = dup(STDOUT_FILENO);
    const int file =
        open(QFile::encodeName(folder_.filePath("stdout")).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // From here on, writes to descriptor 1 go to the file, so the separately opened descriptor is
    // no longer needed.
    dup2(file, STDOUT_FILENO);
    close(file);
}

TStandardOutputCapture::~TStandardOutputCapture()
{
    // Flushes again, so text still buffered lands in the file rather than in the restored output.
    std::fflush(stdout);
    dup2(savedOutput_, STDOUT_FILENO);
    close(savedOutput_);
}

QByteArray TStandardOutputCapture::Text() const
{
    QFile file(folder_.filePath("stdout"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void RunnerTest::TearDown()
{
    // Workers are stopped first, so none of them writes into targets after they are cleared.
    ShutdownWorkerThreads();
    AssignExifTargets({});
}

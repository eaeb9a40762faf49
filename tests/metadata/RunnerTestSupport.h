#pragma once

#include "EventLoopWaits.h"
#include "StubPrograms.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

// Until every worker thread has ended.
bool WaitForWorkers(int milliseconds = 10000);

// (name, value) of every row of a two-column list.
QList<QPair<QString, QString>> RowsOf(const QTreeWidget &list);

// Sends this process's standard output to a file while it lives.
class TStandardOutputCapture {
public:
    TStandardOutputCapture();
    ~TStandardOutputCapture();
    TStandardOutputCapture(const TStandardOutputCapture &) = delete;
    TStandardOutputCapture &operator=(const TStandardOutputCapture &) = delete;
    // What was written so far.
    QByteArray Text() const;

private:
    QTemporaryDir folder_;
    int savedOutput_ = -1;
};

// Ends any worker a test left behind, so that none outlives its test.
class RunnerTest : public ::testing::Test {
protected:
    void TearDown() override;
};

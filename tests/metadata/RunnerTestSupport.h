#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

// Small programs written by a test as shell scripts into a temporary folder that is put in
// front of PATH for the test's lifetime.
class TStubPrograms {
public:
    TStubPrograms();
    ~TStubPrograms();
    TStubPrograms(const TStubPrograms &) = delete;
    TStubPrograms &operator=(const TStubPrograms &) = delete;

    // Writes an executable script `name` whose body (after "#!/bin/sh") is `body`.
    void Add(const QString &name, const QByteArray &body);
    QString Folder() const { return folder_.path(); }
    // A file path inside the stub folder, for data the stubs read or leave behind.
    QString PathOf(const QString &name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
    QByteArray oldPath_;
};

// Processes GUI events until `done` holds or `milliseconds` pass; the result of `done`.
bool ProcessEventsUntil(const std::function<bool()> &done, int milliseconds = 10000);
// Until every worker thread has ended.
bool WaitForWorkers(int milliseconds = 10000);
void ProcessEventsFor(int milliseconds);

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

#pragma once

#include "BatchControls.h"
#include "ByteNamedFolder.h"
#include "EventLoopWaits.h"
#include "FLBatchMainForm.h"
#include "FakePrompts.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

inline QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFile(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline QStringList Entries(const QListWidget *list)
{
    QStringList entries;
    for (int row = 0; row < list->count(); ++row)
        entries << list->item(row)->text();
    return entries;
}

// Every line break the program knows, alone and as a terminal's line ending: any of them in a one-line path
// names a folder the field shows as something else. A message shows the line feed and the carriage return
// written out and the others as the mark a shown name gives them.
struct LineBreakCase {
    const char *name;
    QString text;
    QString shownInMessage;
};
inline std::vector<LineBreakCase> EveryLineBreak()
{
    const QString mark(QChar(0xFFFD));
    return {
        {"line feed", QStringLiteral("\n"), QStringLiteral("\\n")},
        {"carriage return", QStringLiteral("\r"), QStringLiteral("\\r")},
        {"carriage return and line feed", QStringLiteral("\r\n"), QStringLiteral("\\r\\n")},
        {"vertical tab", QStringLiteral("\v"), mark},
        {"form feed", QStringLiteral("\f"), mark},
        {"next line", QStringLiteral("\u0085"), mark},
        {"line separator", QStringLiteral("\u2028"), mark},
        {"paragraph separator", QStringLiteral("\u2029"), mark},
    };
}

// A temporary home folder and working folder (without a format table) for one window's life.
class BatchWindowFixture : public testing::Test {
protected:
    BatchWindowFixture() : oldHome_(qgetenv("HOME")), oldWorkingFolder_(QDir::currentPath())
    {
        qputenv("HOME", QFile::encodeName(home_.path()));
        QDir::setCurrent(workingFolder_.path());
    }
    ~BatchWindowFixture() override
    {
        if (window_)
            WaitForRunEnd();
        window_.reset();
        qputenv("HOME", oldHome_);
        QDir::setCurrent(oldWorkingFolder_);
    }

    TFLBatchFrm &Window()
    {
        if (!window_) {
            window_ = std::make_unique<TFLBatchFrm>();
            window_->show();
        }
        return *window_;
    }
    void CloseWindow() { window_.reset(); }
    QString Home(const QString &name = QString()) const { return name.isEmpty() ? home_.path() : home_.filePath(name); }
    QString WorkingFolder() const { return workingFolder_.path(); }
    QStringList ListedNames() const
    {
        QStringList names;
        for (int row = 0; row < window_->ShellListView1->topLevelItemCount(); ++row)
            names << window_->ShellListView1->topLevelItem(row)->text(0);
        return names;
    }
    void SelectListed(std::initializer_list<int> rows)
    {
        window_->ShellListView1->clearSelection();
        for (int row : rows)
            window_->ShellListView1->topLevelItem(row)->setSelected(true);
    }
    // Runs of the real exiftool start a Perl interpreter per call, which takes many seconds on a
    // loaded machine: the bound only ends a run that never finishes.
    bool WaitForRunEnd()
    {
        return ProcessEventsUntil([this] { return window_->Btn_StartBatch->isEnabled(); }, 180000);
    }
    QString Log() const { return window_->Memo_Batch_Output->toPlainText(); }

    FakePrompts prompts_;

private:
    testsupport::TByteNamedTemporaryDir home_;
    QTemporaryDir workingFolder_;
    QByteArray oldHome_;
    QString oldWorkingFolder_;
    std::unique_ptr<TFLBatchFrm> window_;
};

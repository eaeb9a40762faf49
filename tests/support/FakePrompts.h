#pragma once

#include "UserPrompts.h"

#include <deque>
#include <vector>

// Stands in for the user while it lives: records every question and answers from queues.
// An empty queue answers like a user who cancels.
class FakePrompts : public UserPrompts {
public:
    struct Question {
        QString caption;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    FakePrompts() { SetPrompts(this); }
    ~FakePrompts() override { SetPrompts(nullptr); }

    std::vector<QString> messages;
    std::vector<Question> questions;
    std::vector<FileDialogRequest> fileRequests;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QStringList> fileAnswers;

    void ShowMessage(const QString &text) override { messages.push_back(text); }
    QMessageBox::StandardButton MessageDlg(const QString &caption, const QString &text, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons) override
    {
        questions.push_back({caption, text, icon, buttons});
        return Next(answers, QMessageBox::Cancel);
    }
    QString OpenFileName(const FileDialogRequest &request) override { return First(NextFiles(request)); }
    QStringList OpenFileNames(const FileDialogRequest &request) override { return NextFiles(request); }
    QString SaveFileName(const FileDialogRequest &request) override { return First(NextFiles(request)); }
    QString FolderName(const FileDialogRequest &request) override { return First(NextFiles(request)); }

private:
    template <typename T> static T Next(std::deque<T> &queue, T whenEmpty)
    {
        if (queue.empty())
            return whenEmpty;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
    QStringList NextFiles(const FileDialogRequest &request)
    {
        fileRequests.push_back(request);
        return Next(fileAnswers, QStringList());
    }
    static QString First(const QStringList &names) { return names.isEmpty() ? QString() : names.first(); }
};

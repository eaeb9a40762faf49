#pragma once

#include "UserPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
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
    // What the user does with a modal dialog: acts on it while it is shown, then the result is the
    // dialog's own unless one is given.
    struct DialogAnswer {
        std::function<void(QDialog &dialog)> act;
        std::optional<int> result;
    };

    FakePrompts() { SetPrompts(this); }
    ~FakePrompts() override { SetPrompts(nullptr); }

    std::vector<QString> messages;
    std::vector<Question> questions;
    std::vector<FileDialogRequest> fileRequests;
    std::vector<FileDialogKind> fileKinds;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QStringList> fileAnswers;
    // The filter entry each file dialog answers; when empty, the entry the request preselected.
    std::deque<int> filterAnswers;
    // The dialogs run modally, by object name, in order.
    std::vector<QString> dialogs;
    std::deque<DialogAnswer> dialogAnswers;
    // Font and colour dialogs answer from these queues; an empty one cancels.
    std::deque<QFont> fontAnswers;
    std::deque<QColor> colorAnswers;
    int fontDialogs = 0;
    int colorDialogs = 0;

    // A dialog answer that clicks the dialog's child of that name.
    static DialogAnswer Press(const char *name)
    {
        return {[name](QDialog &dialog) { ClickNamed(dialog, name); }, std::nullopt};
    }

    // The only question asked was the box for a file that could not be opened: the error icon, the program's
    // name as its caption, the file named and the loader's message after it (any message when empty).
    void ExpectLoadErrorBox(const QString &path, const QString &message = {}) const
    {
        ASSERT_EQ(questions.size(), 1u);
        const Question &box = questions.front();
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.caption, QApplication::applicationDisplayName());
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        const QString opening =
            "\"" + QStringLiteral("\u2068") + path + QStringLiteral("\u2069") + "\" could not be opened:\n";
        EXPECT_TRUE(box.text.startsWith(opening)) << box.text.toStdString();
        if (message.isEmpty()) {
            EXPECT_GT(box.text.size(), opening.size()) << box.text.toStdString();
        } else {
            EXPECT_EQ(box.text, opening + message);
        }
        EXPECT_TRUE(messages.empty());
    }

    // Runs while each question is asked, before it is answered.
    std::function<void()> whileAsking;

    void ShowMessage(const QString &text) override { messages.push_back(text); }
    QMessageBox::StandardButton MessageDlg(const QString &caption, const QString &text, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons) override
    {
        questions.push_back({caption, text, icon, buttons});
        if (whileAsking)
            whileAsking();
        return Next(answers, QMessageBox::Cancel);
    }
    FileDialogAnswer FileDialog(FileDialogKind kind, const FileDialogRequest &request) override
    {
        fileRequests.push_back(request);
        fileKinds.push_back(kind);
        FileDialogAnswer answer;
        answer.files = Next(fileAnswers, QStringList());
        answer.filterIndex = Next(filterAnswers, request.filterIndex);
        return answer;
    }
    int RunModal(QDialog &dialog) override
    {
        dialogs.push_back(dialog.objectName());
        const DialogAnswer answer = Next(dialogAnswers, DialogAnswer{{}, QDialog::Rejected});
        if (dialog.isVisible())
            dialog.hide();
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        if (answer.act)
            answer.act(dialog);
        dialog.hide();
        return answer.result.value_or(dialog.result());
    }

    std::optional<QFont> FontDialog(const QFont &) override
    {
        ++fontDialogs;
        return NextChoice(fontAnswers);
    }
    std::optional<QColor> ColorDialog(const QColor &) override
    {
        ++colorDialogs;
        return NextChoice(colorAnswers);
    }

private:
    template <typename T> static std::optional<T> NextChoice(std::deque<T> &queue)
    {
        if (queue.empty())
            return std::nullopt;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
    template <typename T> static T Next(std::deque<T> &queue, T whenEmpty)
    {
        if (queue.empty())
            return whenEmpty;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
    // Qt's buttons are clicked; other controls get a press and a release of the left button.
    static void ClickNamed(QDialog &dialog, const char *name)
    {
        auto *control = dialog.findChild<QWidget *>(name);
        if (!control) {
            ADD_FAILURE() << "no control " << name << " in " << dialog.objectName().toStdString();
            return;
        }
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            button->click();
        else
            QTest::mouseClick(control, Qt::LeftButton);
    }
};

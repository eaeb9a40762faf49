#include "UserPrompts.h"

#include "QtUserPrompts.h"

#include <QApplication>
#include <QFileInfo>

namespace {
UserPrompts *installedPrompts = nullptr;
}

UserPrompts &Prompts()
{
    static QtUserPrompts realDialogs;
    return installedPrompts ? *installedPrompts : realDialogs;
}

void SetPrompts(UserPrompts *prompts)
{
    installedPrompts = prompts;
}

bool ShowingErrors(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const std::exception &error) {
        Prompts().ShowMessage(QString::fromStdString(error.what()));
        return false;
    }
}

bool ConfirmReplaceFile(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return true;
    const QString question =
        QCoreApplication::translate("UserPrompts", "\"%1\" already exists. Do you want to replace it?").arg(fileName);
    return Prompts().MessageDlg(QApplication::applicationDisplayName(), question, QMessageBox::Question,
                                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

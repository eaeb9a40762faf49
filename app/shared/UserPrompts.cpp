#include "UserPrompts.h"

#include "FileHelpers.h"
#include "QtUserPrompts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <new>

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

bool ShowingLoadErrors(const QString &path, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const std::exception &error) {
        const QString text = QCoreApplication::translate("UserPrompts", "\"%1\" could not be opened:\n%2")
                                 .arg(DisplayedFileName(path), QString::fromStdString(error.what()));
        Prompts().MessageDlg(QApplication::applicationDisplayName(), text, QMessageBox::Critical, QMessageBox::Ok);
        return false;
    }
}

bool ShowingWriteErrors(const QString &path, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const std::exception &error) {
        const QString text = QCoreApplication::translate("UserPrompts", "\"%1\" could not be written:\n%2")
                                 .arg(DisplayedFileName(path), FailureText(error));
        Prompts().MessageDlg(QApplication::applicationDisplayName(), text, QMessageBox::Critical, QMessageBox::Ok);
        return false;
    }
}

QString FailureText(const std::exception &error)
{
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return QCoreApplication::translate("UserPrompts", "Not enough memory");
    return QString::fromStdString(error.what());
}

QString DialogStartFolder(const QString &shownFile, const QString &explorerFolder)
{
    if (!shownFile.isEmpty())
        return QFileInfo(shownFile).absolutePath();
    if (!explorerFolder.isEmpty())
        return explorerFolder;
    return QDir::homePath();
}

QString AnswerInFolder(const QString &answer, const QString &folder)
{
    if (answer.isEmpty() || folder.isEmpty())
        return answer;
    return QDir(folder).absoluteFilePath(answer);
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

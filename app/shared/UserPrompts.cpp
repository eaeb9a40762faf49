/*
 * Routes every question to the user through Prompts(), which wraps the prompts in force (a test's,
 * else one static QtUserPrompts) in a forwarder that cuts message texts with ShownText. The
 * ShowingErrors family runs an action, turns a std::exception into a box and answers false; a
 * given-up load stays silent. The remaining helpers pick the folder file dialogs start in, resolve
 * a bare answer in it and ask before an existing file is replaced.
 */
#include "UserPrompts.h"

#include "FileHelpers.h"
#include "LoadGivenUp.h"
#include "QtUserPrompts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <new>

namespace {

UserPrompts *installedPrompts = nullptr;

// Room for any message the program words itself, a long path included, in a box that fits a screen.
constexpr qsizetype MaxShownCharacters = 2000;
// A cut after 25 lines keeps those 25 lines and drops the newline that would start the 26th.
constexpr qsizetype MaxShownLines = 25;

// Hands the texts of boxes cut to the prompts in force, and everything else as it is.
class ShownTextPrompts : public UserPrompts {
public:
    // Set by Prompts() before each return, so it is never null when reached through Prompts().
    UserPrompts *inForce = nullptr;

    // Only message texts are cut; file dialog requests, dialogs, fonts and colours pass through
    // unchanged.
    void ShowMessage(const QString &text) override { inForce->ShowMessage(ShownText(text)); }
    QMessageBox::StandardButton MessageDlg(const QString &caption, const QString &text, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons) override
    {
        return inForce->MessageDlg(ShownText(caption), ShownText(text), icon, buttons);
    }
    FileDialogAnswer FileDialog(FileDialogKind kind, const FileDialogRequest &request) override
    {
        return inForce->FileDialog(kind, request);
    }
    int RunModal(QDialog &dialog) override { return inForce->RunModal(dialog); }
    std::optional<QFont> FontDialog(const QFont &initial) override { return inForce->FontDialog(initial); }
    std::optional<QColor> ColorDialog(const QColor &initial) override { return inForce->ColorDialog(initial); }
};

} // namespace

UserPrompts &Prompts()
{
    static QtUserPrompts realDialogs;
    static ShownTextPrompts cutting;
    // Re-pointed on every call, so a SetPrompts made between calls takes effect at the next call,
    // including for a reference obtained earlier.
    cutting.inForce = installedPrompts ? installedPrompts : &realDialogs;
    return cutting;
}

QString ShownText(const QString &text)
{
    // The line count starts at 1 and each newline adds one, so the 25th newline makes it 26 and
    // the text ends just before that newline. A 3000-character text without newlines is cut to
    // 2000.
    qsizetype end = std::min(text.size(), MaxShownCharacters);
    qsizetype lines = 1;
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] == QLatin1Char('\n') && ++lines > MaxShownLines) {
            end = i;
            break;
        }
    }
    // Only a text within both limits comes back as it is; for example, exactly 2000 characters on
    // 25 lines.
    if (end == text.size())
        return text;
    // A cut between the two halves of a surrogate pair drops the high half too, so no lone half
    // comes before the "…".
    if (text[end - 1].isHighSurrogate())
        --end;
    return text.left(end) + QStringLiteral("…");
}

void SetPrompts(UserPrompts *prompts)
{
    installedPrompts = prompts;
}

bool ShowingErrors(const std::function<void()> &action)
{
    try {
        // Only a std::exception is caught; anything else thrown leaves this function.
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
    } catch (const ELoadGivenUp &) {
        return false;
    } catch (const std::exception &error) {
        const QString text = QCoreApplication::translate("UserPrompts", "\"%1\" could not be opened:\n%2")
                                 .arg(DisplayedFileNameInText(path), QString::fromStdString(error.what()));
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
                                 .arg(DisplayedFileNameInText(path), FailureText(error));
        Prompts().MessageDlg(QApplication::applicationDisplayName(), text, QMessageBox::Critical, QMessageBox::Ok);
        return false;
    }
}

QString FailureText(const std::exception &error)
{
    // The cast also matches classes derived from std::bad_alloc.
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
    // For example, "b.png" in "/pics" gives "/pics/b.png"; an answer that is already absolute
    // comes back unchanged.
    return QDir(folder).absoluteFilePath(answer);
}

bool ConfirmReplaceFile(const QString &fileName)
{
    // A name that does not exist yet asks nothing.
    if (!QFileInfo::exists(fileName))
        return true;
    const QString question =
        QCoreApplication::translate("UserPrompts", "\"%1\" already exists. Do you want to replace it?")
            .arg(DisplayedFileNameInText(fileName));
    // Any answer but Yes, a closed box included, counts as a refusal.
    return Prompts().MessageDlg(QApplication::applicationDisplayName(), question, QMessageBox::Question,
                                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

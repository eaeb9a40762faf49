#include "FinishTyping.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEventLoop>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// How long the input method may take to answer a reset with what it commits; its answer comes through the
// event queue (over D-Bus for ibus) and takes a few milliseconds.
constexpr int InputMethodAnswerMilliseconds = 250;

// The composition last shown in the field that had the focus in its window, and whether text was committed
// into that field since it was noted.
class TCompositionWatch : public QObject {
public:
    explicit TCompositionWatch(QObject *application) : QObject(application) { application->installEventFilter(this); }

    // The composition pending in `field`; empty when there is none.
    QString PendingIn(const QWidget *field) const { return field == field_ ? composition_ : QString(); }

    // Resets the input method and waits, without user input, until it commits text into the watched field or
    // the time is over; true when it committed.
    bool ResetAndWaitForCommit(int milliseconds)
    {
        committed_ = false;
        QGuiApplication::inputMethod()->reset();
        if (committed_)
            return true;
        QEventLoop wait;
        QTimer::singleShot(milliseconds, &wait, &QEventLoop::quit);
        waiting_ = &wait;
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        waiting_ = nullptr;
        return committed_;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::InputMethod)
            return false;
        // A spin box hands the event on to its line edit, which never has the focus itself.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window()->focusWidget() != widget)
            return false;
        const auto *input = static_cast<QInputMethodEvent *>(event);
        if (widget == field_ && !input->commitString().isEmpty()) {
            committed_ = true;
            if (waiting_)
                waiting_->quit();
        }
        field_ = widget;
        composition_ = input->preeditString();
        return false;
    }

private:
    QPointer<QWidget> field_;
    QString composition_;
    bool committed_ = false;
    QEventLoop *waiting_ = nullptr;
};

QPointer<TCompositionWatch> &Watch()
{
    static QPointer<TCompositionWatch> watch;
    return watch;
}

} // namespace

void WatchCompositions()
{
    if (!Watch())
        Watch() = new TCompositionWatch(QCoreApplication::instance());
}

// The input method is reset, as when the focus moves to another field: it then commits its composition or
// drops it, answering through the event queue. Asking it to commit instead would have the composition come
// twice from ibus, once from Qt and once more from the engine on its reset, into the field that keeps the
// focus. What the input method does not commit is committed here, as Qt's fields do when they lose the focus.
void FinishTyping(const QWidget *button)
{
    QWidget *field = button->window()->focusWidget();
    if (!field)
        return;
    const QString composition = Watch() ? Watch()->PendingIn(field) : QString();
    if (!composition.isEmpty()) {
        // The input method acts on the application's focus, which may lie in another window.
        bool committed = false;
        if (field == QApplication::focusWidget())
            committed = Watch()->ResetAndWaitForCommit(InputMethodAnswerMilliseconds);
        if (!committed) {
            QInputMethodEvent commit;
            commit.setCommitString(composition);
            QCoreApplication::sendEvent(field, &commit);
        }
    }
    if (auto *spinBox = qobject_cast<QAbstractSpinBox *>(field))
        spinBox->interpretText();
}

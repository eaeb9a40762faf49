/*
 * Tests that buttons which never take focus act on the text a field shows, including an
 * input-method composition the field has not yet committed. This is checked for plain fields, a
 * spin box and several application windows. Compose sends an input-method event carrying only
 * composition text, so the field's text stays unchanged until something commits it, and TextOf
 * reads whichever of three field kinds it is given. Each test composes or types, presses a button,
 * then checks both the value the button's handler saw and what the field holds afterwards. The
 * last test runs a stub program through the command bar and waits for worker threads to finish
 * before reading the file it wrote.
 */
#include "AppIcons.h"
#include "EventLoopWaits.h"
#include "ExplorerPage.h"
#include "FakePrompts.h"
#include "ImageList.h"
#include "QRCode.h"
#include "Qor.Button.h"
#include "QtPrinters.h"
#include "SettingsPage.h"
#include "SpeedButton.h"
#include "StubPrograms.h"
#include "TemporaryConfig.h"
#include "WorkerThreads.h"
#include "qrgenerator.h"

#include <QComboBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// An input method in the middle of a composition, as a post-fix engine shows "é" after "e'": the field
// shows it, but it is not yet part of the field's text.
void Compose(QWidget *field, const QString &composition)
{
    field->setFocus();
    // The commit string is left empty, so the field shows the composition without adding it to its
    // text: "caf" stays "caf" until a commit.
    QInputMethodEvent event(composition, {});
    QCoreApplication::sendEvent(field, &event);
}

QString TextOf(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(field))
        return memo->toPlainText();
    // Any field that is neither a line edit nor a plain text edit is taken to be a QSpinBox, so
    // callers pass only these three kinds.
    return qobject_cast<QSpinBox *>(field)->text();
}

// A button that takes no focus acts on what the field shows: the composition committed into it, once.
TEST(TypingAtNoFocusButtons, APendingCompositionIsCommittedBeforeTheButtonActs)
{
    const struct {
        const char *name;
        std::function<QWidget *(QWidget *window)> make;
    } fields[] = {
        {"line", [](QWidget *window) { return new QLineEdit("caf", window); }},
        {"memo", [](QWidget *window) { return new QPlainTextEdit("caf", window); }},
    };
    const struct {
        const char *name;
        std::function<QWidget *(QWidget *window, std::function<void()> act)> make;
        std::function<void(QWidget *button)> press;
    } buttons[] = {
        {"speed button",
         [](QWidget *window, std::function<void()> act) {
             auto *button = new TSpeedButton("Act", 0, window);
             QObject::connect(button, &TSpeedButton::clicked, act);
             return button;
         },
         [](QWidget *button) { QTest::mouseClick(button, Qt::LeftButton); }},
        {"own button",
         [](QWidget *window, std::function<void()> act) {
             auto *button = new TQorButton(window);
             button->setFixedSize(60, 24);
             QObject::connect(button, &TQorButton::OnClick, act);
             return button;
         },
         [](QWidget *button) { QTest::mouseClick(button, Qt::LeftButton); }},
    };
    // Every field kind is paired with every button kind, giving 2 × 2 = 4 runs, each in a fresh
    // window.
    for (const auto &f : fields) {
        for (const auto &b : buttons) {
            QWidget window;
            auto *layout = new QVBoxLayout(&window);
            QWidget *field = f.make(&window);
            layout->addWidget(field);
            QString used;
            // The handler captures `used` and `field` by reference. It only runs during the
            // presses below, while both are still alive.
            QWidget *button = b.make(&window, [&] { used = TextOf(field); });
            layout->addWidget(button);
            window.show();
            // The field has the application's focus, so the input method is asked first; this one never answers.
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            // The cursor goes to the end so the composition lands after "caf", giving "café"
            // rather than "écaf".
            if (auto *memo = qobject_cast<QPlainTextEdit *>(field))
                memo->moveCursor(QTextCursor::End);
            else
                static_cast<QLineEdit *>(field)->end(false);
            Compose(field, QString::fromUtf8("é"));
            ASSERT_EQ(TextOf(field), "caf") << f.name << ", " << b.name;
            b.press(button);
            EXPECT_EQ(used, QString::fromUtf8("café")) << f.name << ", " << b.name;
            // The field must keep focus through the press, since the button takes none.
            EXPECT_TRUE(field->hasFocus()) << f.name << ", " << b.name;
            // Nothing comes twice: pressed again, the field holds the same text.
            b.press(button);
            EXPECT_EQ(used, QString::fromUtf8("café")) << f.name << ", " << b.name;
        }
    }
}

// A spin box's text is interpreted as on leaving it: a number out of range becomes the nearest in range
// where the box corrects so, and is never acted on as another value while the box shows the typed one.
TEST(TypingAtNoFocusButtons, ASpinBoxsTypedTextIsInterpretedBeforeTheButtonActs)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *spinBox = new QSpinBox(&window);
    spinBox->setRange(20, 100);
    spinBox->setValue(100);
    // With this mode, typed 5 or 19 (below the minimum of 20) become 20, while 50 is in range and
    // stays 50.
    spinBox->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    layout->addWidget(spinBox);
    int used = 0;
    auto *button = new TSpeedButton("Act", 0, &window);
    QObject::connect(button, &TSpeedButton::clicked, [&] { used = spinBox->value(); });
    layout->addWidget(button);
    window.show();
    const struct {
        const char *typed;
        int used;
    } cases[] = {{"5", 20}, {"19", 20}, {"50", 50}};
    for (const auto &c : cases) {
        // Each case starts from 100 and selects it all, so the typed keys replace the whole text
        // instead of appending to it.
        spinBox->setValue(100);
        spinBox->setFocus();
        spinBox->selectAll();
        QTest::keyClicks(spinBox, c.typed);
        // click() moves no focus, so the box still holds the typed text when the handler reads
        // value(). The text check that follows proves the box shows the same corrected number the
        // handler used.
        button->click();
        EXPECT_EQ(used, c.used) << c.typed;
        EXPECT_EQ(spinBox->text(), QString::number(c.used)) << c.typed;
    }
}

// The windows whose no-focus buttons act on typed text.
TEST(TypingAtNoFocusButtons, TheQrWindowEncodesTheComposedText)
{
    FakePrompts prompts;
    TQRForm form;
    form.show();
    form.Memo1->setPlainText("caf");
    form.Memo1->moveCursor(QTextCursor::End);
    Compose(form.Memo1, QString::fromUtf8("é"));
    // Both the encoder's text and the memo must read "café", so the composition was committed into
    // the memo itself, not only read from it.
    form.BGRASpeedButton1->click();
    EXPECT_EQ(form.BarcodeQR1->Text(), QString::fromUtf8("café"));
    EXPECT_EQ(form.Memo1->toPlainText(), QString::fromUtf8("café"));
}

TEST(TypingAtNoFocusButtons, APluginSettingsPageSavesTheComposedText)
{
    TemporaryConfig config;
    FakePrompts prompts;
    QWidget window;
    QLineEdit *edit = nullptr;
    QString saved;
    SettingsPageContext context;
    context.dispatch = [&](QObject *sender) {
        // Only a sender tagged 350 records the edit's text. Any other button leaves `saved` empty
        // and the final expectation fails.
        if (qobject_cast<TSpeedButton *>(sender)->Tag() == 350)
            saved = edit->text();
    };
    context.pluginFolder = config.FilePath("plugins/");
    context.showPluginConfig = [](const QString &) {};
    auto *page = new TSettingsPage(std::move(context), &window);
    (new QVBoxLayout(&window))->addWidget(page);
    // As a plugin's script puts its fields on the page.
    edit = new QLineEdit("/bin/true caf", page->CfgPanel->widget());
    window.show();
    edit->end(false);
    Compose(edit, QString::fromUtf8("é"));
    window.findChild<TSpeedButton *>("SpeedButton1")->click();
    EXPECT_EQ(saved, QString::fromUtf8("/bin/true café"));
}

TEST(TypingAtNoFocusButtons, TheCommandBarRunsTheComposedText)
{
    TemporaryConfig config;
    FakePrompts prompts;
    TStubPrograms stubs;
    const QByteArray record = QFile::encodeName(stubs.PathOf("run"));
    // The stub writes its first argument to a ".part" file and then renames it, so the record file
    // appears either whole or not at all.
    stubs.Add("tool", "printf '%s\\n' \"$1\" >\"" + record + ".part\"\nmv \"" + record + ".part\" \"" + record + "\"");
    const QStringList programs{stubs.PathOf("tool")};
    const QList<int32_t> useCmd{0};
    QPlainTextEdit memo;
    TImageList icons = MakeAppImgList16();
    ExplorerPageContext context;
    context.dispatch = [](QObject *) {};
    context.showFile = [](const QString &, int) {};
    context.exifToolPath = [] { return QString("exiftool"); };
    context.Memo1 = &memo;
    context.icons = &icons;
    context.commandExecPaths = &programs;
    context.commandUseCmd = &useCmd;
    TExplorerPage page(std::move(context), nullptr);
    page.show();
    page.CMD_ComboBox->addItem("Tool");
    page.CMD_ComboBox->setCurrentIndex(0);
    page.Edit_cmd_params->setText("caf");
    page.Edit_cmd_params->end(false);
    Compose(page.Edit_cmd_params, QString::fromUtf8("é"));
    page.findChild<TSpeedButton *>("SpeedButton34")->click();
    // The command runs on a worker thread, so events are processed until no worker is running, and
    // the threads are shut down before the record is read.
    ASSERT_TRUE(ProcessEventsUntil([] { return RunningWorkerCount() == 0; }));
    ShutdownWorkerThreads();
    QFile run(stubs.PathOf("run"));
    ASSERT_TRUE(run.open(QIODevice::ReadOnly));
    // The stub's printf adds the line feed. What precedes it is the parameter field's text,
    // including the committed composition.
    EXPECT_EQ(QString::fromUtf8(run.readAll()), QString::fromUtf8("café\n"));
}

} // namespace

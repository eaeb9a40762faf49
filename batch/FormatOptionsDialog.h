#pragma once

#include <QDialog>

class QBoxLayout;
class QLabel;
class QSpinBox;
class TIniFile;
class TQorButton;
class TQorPanel;
class TQorToogleButton;

// The frame every save-format dialog shares: a bordered group panel holding the options and the buttons
// "OK" and "Cancel" below it. The frame itself gives the buttons no action.
class TFormatDialogFrame : public QDialog {
    Q_OBJECT
public:
    TQorPanel *QorPanel1 = nullptr;
    TQorButton *QorButton1 = nullptr;
    TQorButton *QorButton2 = nullptr;

protected:
    TFormatDialogFrame(const char *objectName, const QString &caption, const QString &panelCaption, QWidget *parent);

    // The options go into the group panel, top to bottom.
    QBoxLayout *Options() const { return options_; }
    // A quality between 20 and 100 under its label; a number typed out of range becomes the nearest in range.
    QSpinBox *AddQualityEdit(const QString &label);
    TQorToogleButton *AddSwitch(const char *objectName, const QString &caption);

private:
    QBoxLayout *options_ = nullptr;
};

// A dialog whose options live in the configuration file: every show loads them, OK writes them and
// accepts, Cancel and the window's close control reject without writing. Callers read the file
// afterwards; the result only tells a modal caller whether the user confirmed.
class TFormatSettingsDialog : public TFormatDialogFrame {
    Q_OBJECT
public:
    void QorButton1Click();
    void QorButton2Click();

protected:
    TFormatSettingsDialog(const char *objectName, const QString &caption, const QString &panelCaption, QWidget *parent);

    virtual void LoadOptions(const TIniFile &config) = 0;
    virtual void StoreOptions(TIniFile &config) const = 0;
    // Keeps the dialog out of the task bar.
    void ShowAsToolWindow();
    // The spin edits' text in the system's window-text colour.
    static void UseWindowTextColour(QSpinBox *edit);

    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
};

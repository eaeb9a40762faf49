#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTreeWidget>
#include <functional>

// The value fields of the explorer's quick metadata panel.
struct TQuickPanelControls {
    QPointer<QLabel> Exif_Lbl_Camera;
    QPointer<QLabel> Exif_Lbl_Date;
    QPointer<QLabel> Exif_Lbl_Iso;
    QPointer<QLabel> Exif_Lbl_FNumber;
    QPointer<QLabel> Exif_Lbl_Shutter;
    QPointer<QLabel> Exif_Lbl_Ev;
    QPointer<QLabel> Exif_Lbl_Length;
    QPointer<QLabel> Exif_LBL_Res;
    QPointer<QLineEdit> Exif_Edt_Author;
    QPointer<QLineEdit> Exif_Edt_Copy;
    QPointer<QLabel> Exif_Lbl_Flash;
    QPointer<QLabel> Exif_Lbl_ExposureProg;
    QPointer<QLabel> Exif_Lbl_Metering;
};

// A value read from a file as the metadata list and the quick panel show it: cut as ShownFieldText says, each
// bidirectional control a mark (FileNameAsShown), so that a value cannot reorder the text after it unseen.
QString ShownValueText(const QString &text);

// Sets the text of a quick-panel field that still exists, cut as ShownFieldText says.
void SetFieldText(QLabel *label, const QString &text);
void SetFieldText(QLineEdit *edit, const QString &text);

// What the outside-program runs and the metadata listings write to and read from the main
// window. A control that is missing (or already gone) is simply not written.
struct TExifTargets {
    // Receives the output of the runs that name no memo of their own.
    QPointer<QPlainTextEdit> Memo1;
    // The two-column ("Name", "Value") metadata list.
    QPointer<QTreeWidget> LV_ExifInfo;
    // The metadata page, brought to front by listings that ask for it.
    QPointer<QWidget> TS_Exif;
    TQuickPanelControls QuickPanel;
    // The folder shown by the explorer's folder tree; called on the GUI thread.
    std::function<QString()> ShellTreeFolder;
    bool DebugMode = false;
};

// The main window hands its controls over once they exist. Runs copy the targets when they
// start, so a later assignment never changes a run under way.
void AssignExifTargets(const TExifTargets &targets);
// Read on the GUI thread.
const TExifTargets &ExifTargets();

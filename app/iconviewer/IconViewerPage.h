#pragma once

#include <QWidget>

class QLabel;
class QListWidget;

// The icon viewer page: a list for the icons of a file, Open and Save, a preview and the file's
// labels. No command brings it to the front, and nothing reads icon files into it, so the list and
// the preview stay empty.
class TIconViewerPage : public QWidget {
    Q_OBJECT
public:
    explicit TIconViewerPage(QWidget *parent);

    QListWidget *ListView1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *lbl_IconBrws_IcnNumbers = nullptr;
    QLabel *lbl_IconBrws_Index1 = nullptr;
    QLabel *lbl_IconBrws_File_Value = nullptr;

    // Shows the chosen file's name.
    void Btn_IconBrws_OpenClick();
    // Nothing fills the preview, so there is never an icon to write.
    void Btn_IconBrws_SaveClick();
};

#pragma once

class QLabel;
class QWidget;
class TPictureView;

// The explorer page's preview picture and the quick panel's label that names what the preview shows
// ("RGB", "SVG", "RAW"); the loaders fill both.
struct ExplorerPreviewWidgets {
    TPictureView *Image3 = nullptr;
    QLabel *FastInfo_Lbl_RawRGB = nullptr;
};

ExplorerPreviewWidgets BuildExplorerPreview(QWidget *TS_Explorer);

#pragma once

#include "ExifTargets.h"

class QLabel;
class QWidget;
class TImageList;
class TPictureView;

// The explorer's left column: the preview picture above the quick metadata panel. The loaders fill the
// preview and the label that names what it shows ("RGB", "SVG", "RAW"); the explorer and the metadata
// listings fill the value fields.
struct ExplorerPreviewWidgets {
    QWidget *Panel8 = nullptr;
    TPictureView *Image3 = nullptr;
    QLabel *FastInfo_Lbl_RawRGB = nullptr;
    TQuickPanelControls QuickPanel;
};

// `icons` gives the small signs beside the fields.
ExplorerPreviewWidgets BuildExplorerPreview(QWidget *parent, TImageList &icons);

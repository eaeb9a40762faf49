// The batch window's controls and how they are laid out; what they do is in FLBatchMainForm.cpp.
#include "BatchControls.h"
#include "BatchJobPlans.h"
#include "BatchWindowRules.h"
#include "FLBatchMainForm.h"
#include "Qor.ToogleButton.h"
#include "SpeedButton.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>

namespace {

// Gives the control its object name and returns it with its own type, so that one expression can
// create, name and assign a control to a typed member.
template <typename Control> Control *Named(Control *control, const char *name)
{
    control->setObjectName(name);
    return control;
}

// The range is set before the value: a QSpinBox starts at 0 to 99, so setting 100 first would
// clamp WH_Width to 99 and the later range change would not restore it.
QSpinBox *SpinEdit(const char *name, int minimum, int maximum, int value, QWidget *parent)
{
    auto *edit = Named(new QSpinBox(parent), name);
    edit->setRange(minimum, maximum);
    edit->setValue(value);
    return edit;
}

// The switch's track and knob grow with its height, so the height is fixed; the width leaves room for
// the track (two heights) and the caption, measured in the widget's font, which is never smaller than the
// one the switch draws its caption in.
TQorToogleButton *Toggle(const char *name, const QString &caption, QWidget *parent)
{
    // The switch is 24 pixels high, so its minimum width is 2 x 24 + 5 + caption + 5; a caption
    // 100 pixels wide gives 158.
    constexpr int Height = 24;
    auto *toggle = Named(new TQorToogleButton(parent), name);
    toggle->SetCaption(caption);
    toggle->setFixedHeight(Height);
    toggle->setMinimumWidth(2 * Height + 5 + toggle->fontMetrics().horizontalAdvance(caption) + 5);
    // Minimum lets the switch widen with its row but never narrow below the caption's room, and
    // Fixed keeps the knob from growing with spare height.
    toggle->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return toggle;
}

// Radio buttons have no minimum of their own, so a crowded row would cut their captions.
TBGRAThemeRadioButton *Radio(const char *name, const QString &caption, int tag, QWidget *parent)
{
    auto *radio = Named(new TBGRAThemeRadioButton(caption, tag, parent), name);
    // With Minimum, the button's size hint, which covers its whole caption, becomes the least
    // width the layout may give it.
    radio->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return radio;
}

QPushButton *Button(const char *name, const QString &caption, QWidget *parent)
{
    return Named(new QPushButton(caption, parent), name);
}

// A row of a label and a control.
void AddRow(QGridLayout *grid, const QString &label, QWidget *control)
{
    // The new row goes below the last row in use, so rows follow the order of the calls. In the
    // text group the toggle holds row 0, so "Text:" lands on row 1, "Font:" on 2 and "Size:" on 3.
    const int row = grid->rowCount();
    // The label takes the control's parent, so both belong to the same group box; the control must
    // already have that parent.
    grid->addWidget(new QLabel(label, control->parentWidget()), row, 0);
    grid->addWidget(control, row, 1);
}

} // namespace

// Each list and page button reaches Btn_File_AddClick, and only its tag tells them apart. Here
// that is 1 to 4 for the list buttons, 100 for every Back button and 101 to 103 for the option
// page buttons.
TSpeedButton *TFLBatchFrm::ListButton(const char *name, const QString &caption, int tag, QWidget *parent)
{
    auto *button = Named(new TSpeedButton(caption, tag, parent), name);
    // The tag is captured by value, so each button keeps its own number after this call returns.
    connect(button, &QPushButton::clicked, this, [this, tag] { Btn_File_AddClick(tag); });
    return button;
}

// A spin edit whose every change goes to the same handler as the mode choices, with the edit
// itself as sender, told apart by its dynamic Tag property.
QSpinBox *TFLBatchFrm::StoredSpinEdit(const char *name, int tag, QWidget *parent)
{
    auto *edit = SpinEdit(name, 0, 1000000, 0, parent);
    edit->setProperty("Tag", tag);
    // valueChanged is also emitted when the value is set from code, as when settings are restored.
    // The header's rule that a restoring show stores nothing therefore has to hold inside the
    // handler.
    connect(edit, &QSpinBox::valueChanged, this, [this, edit] { BRB_BatchMode_ConversionChange(edit); });
    return edit;
}

QWidget *TFLBatchFrm::BuildModeBar()
{
    // Rows at least 30 high put Start at a known place on a usual screen: 8 + 2 x (30 + 6) pixels down, its
    // right edge 8 + 90 + 6 pixels left of the window's right edge.
    constexpr int RowHeight = 30;
    // The bar is parented to the window. Its column puts the mode rows above the output and Start
    // row, 6 pixels apart.
    auto *bar = new QWidget(this);
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // All five mode buttons share this one parent. Qt makes radio buttons with one parent
    // exclusive, so exactly one mode stays checked.
    auto *modes = Named(new QWidget(bar), "Panel_BatchMode");
    auto *modeRows = new QVBoxLayout(modes);
    modeRows->setContentsMargins(0, 0, 0, 0);
    modeRows->setSpacing(6);
    // The mode buttons carry tags 1 to 5 in the order they appear.
    BRB_BatchMode_Rename = Radio("BRB_BatchMode_Rename", tr("Rename Files"), 1, modes);
    BRB_BatchMode_RenameDir = Radio("BRB_BatchMode_RenameDir", tr("Rename All Files in Directory"), 2, modes);
    BRB_BatchMode_Organize = Radio("BRB_BatchMode_Organize", tr("Organize Files"), 3, modes);
    BRB_BatchMode_Plugins = Radio("BRB_BatchMode_Plugins", tr("Plugins:"), 4, modes);
    CB_PluginList = Named(new QComboBox(modes), "CB_PluginList");
    // The plugin list widens to fit its longest entry but never falls below 180 pixels, even while
    // it is still empty.
    CB_PluginList->setMinimumWidth(180);
    CB_PluginList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    BRB_BatchMode_Conversion = Radio("BRB_BatchMode_Conversion", tr("Conversion"), 5, modes);
    ComboBox2 = Named(new QComboBox(modes), "ComboBox2");
    // The item order fixes the indexes the format choice is known by, so a new format is appended
    // at the end rather than inserted.
    ComboBox2->addItems({tr("BMP - Windows Bitmap"), tr("JPG - JPEG"), tr("PNG - Portable Network Graphics"), tr("PCX"),
                         tr("PPM - Portable Pixmap"), tr("TIF"), tr("TGA"), tr("Webp"), tr("Avif"),
                         tr("PBM - Portable Bitmap"), tr("PGM - Portable GrayMap")});
    // Index 1 selects JPG - JPEG, the format in use until a stored choice replaces it.
    ComboBox2->setCurrentIndex(1);
    Btn_Advanced1 = Button("Btn_Advanced1", tr("Options"), modes);
    // Renaming is the mode checked before any stored setting is restored.
    BRB_BatchMode_Rename->setChecked(true);
    // The renaming modes on one row, the modes that write new files with their choices on the next.
    const std::initializer_list<std::initializer_list<QWidget *>> rows{
        {BRB_BatchMode_Rename, BRB_BatchMode_RenameDir, BRB_BatchMode_Organize},
        {BRB_BatchMode_Plugins, CB_PluginList, BRB_BatchMode_Conversion, ComboBox2, Btn_Advanced1}};
    // The rows are layouts, not widgets: the buttons keep one parent and so stay one group.
    for (const auto &controls : rows) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        // The strut keeps each row at least 30 pixels high even when its controls are shorter, and
        // the Start position stated above depends on that.
        row->addStrut(RowHeight);
        for (QWidget *control : controls)
            row->addWidget(control);
        // The trailing stretch keeps each row's controls packed to the left instead of spreading
        // them across the width.
        row->addStretch();
        modeRows->addLayout(row);
    }
    column->addWidget(modes);

    auto *runRow = new QHBoxLayout;
    runRow->setSpacing(6);
    runRow->addWidget(new QLabel(tr("Output directory:"), bar));
    Edt_OutputDir = Named(new QLineEdit(bar), "Edt_OutputDir");
    DropTypedLineBreaks(Edt_OutputDir);
    runRow->addWidget(Edt_OutputDir, 1);
    SpeedButton3 = Named(new TSpeedButton("...", 0, bar), "SpeedButton3");
    // The organize page's folder button calls the same handler with 1, so the argument 0
    // identifies this one.
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(0); });
    runRow->addWidget(SpeedButton3);
    Btn_StartBatch = Button("Btn_StartBatch", tr("Start"), bar);
    connect(Btn_StartBatch, &QPushButton::clicked, this, &TFLBatchFrm::Btn_StartBatchClick);
    Btn_CancelBatch = Button("Btn_CancelBatch", tr("Cancel"), bar);
    for (QWidget *control :
         std::initializer_list<QWidget *>{Edt_OutputDir, SpeedButton3, Btn_StartBatch, Btn_CancelBatch})
        control->setFixedHeight(RowHeight);
    // Start and Cancel are each 90 wide; the right-edge offset of Start stated above uses this
    // width.
    Btn_StartBatch->setFixedWidth(90);
    Btn_CancelBatch->setFixedWidth(90);
    runRow->addWidget(Btn_StartBatch);
    runRow->addWidget(Btn_CancelBatch);
    column->addLayout(runRow);
    return bar;
}

QWidget *TFLBatchFrm::BuildExplorerPage()
{
    auto *page = Named(new QWidget, "TS_Batch_Explorer");
    auto *row = new QHBoxLayout(page);

    auto *browse = new QVBoxLayout;
    ComboBoxEx1 = Named(new QComboBox(page), "ComboBoxEx1");
    ComboBoxEx1->setPlaceholderText(tr("Select Drive"));
    Edt_Path = Named(new QLineEdit(page), "Edt_Path");
    // The path edit is disabled, so it only shows a path and cannot be typed into.
    Edt_Path->setEnabled(false);
    ShellTreeView1 = Named(new TBatchFolderTree(page), "ShellTreeView1");
    browse->addWidget(ComboBoxEx1);
    browse->addWidget(Edt_Path);
    browse->addWidget(ShellTreeView1, 1);
    // The folder column, the file list and the batch list stretch 2 : 3 : 3, while the button
    // column keeps its natural width. For example, 800 spare pixels split as 200, 300 and 300.
    row->addLayout(browse, 2);

    ShellListView1 = Named(new TBatchFileList(page), "ShellListView1");
    row->addWidget(ShellListView1, 3);

    auto *listButtons = new QVBoxLayout;
    listButtons->addWidget(ListButton("Btn_File_Add", tr("Add"), 1, page));
    listButtons->addWidget(ListButton("Btn_File_AddAll", tr("Add All"), 2, page));
    listButtons->addWidget(ListButton("Btn_File_Remove", tr("Remove"), 3, page));
    listButtons->addWidget(ListButton("Btn_File_RemoveAll", tr("Remove All"), 4, page));
    listButtons->addStretch();
    // These three buttons lead to other pages, with tags 101 to 103, while the tags above 100 are
    // never used for list edits.
    listButtons->addWidget(ListButton("Btn_CancelBatch1", tr("Rename Options"), 101, page));
    listButtons->addWidget(ListButton("Btn_Advanced", tr("Advanced"), 102, page));
    listButtons->addWidget(ListButton("Btn_OrganizeOpt", tr("Organize Options"), 103, page));
    row->addLayout(listButtons);

    auto *batch = new QVBoxLayout;
    List_BatchFiles = Named(new QListWidget(page), "List_BatchFiles");
    // Extended selection lets several batch entries be picked at once with Shift or Ctrl.
    List_BatchFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Label3 = Named(new QLabel("-", page), "Label3");
    batch->addWidget(List_BatchFiles, 1);
    batch->addWidget(Label3);
    row->addLayout(batch, 3);
    return page;
}

QWidget *TFLBatchFrm::BuildRenamePage()
{
    auto *page = Named(new QWidget, "TS_Batch_RenameOpt");
    auto *column = new QVBoxLayout(page);
    auto *modes = new QWidget(page);
    auto *grid = new QGridLayout(modes);
    // The rename choices carry tags 50 to 52, kept apart from the mode tags 1 to 5.
    BRB_BatchMode_Rename_Scheme = Radio("BRB_BatchMode_Rename_Scheme", tr("Scheme"), 50, modes);
    BRB_BatchMode_Rename_CustomET = Radio("BRB_BatchMode_Rename_CustomET", tr("Custom ExifTool Command"), 51, modes);
    BRB_BatchMode_Rename_Numeric = Radio("BRB_BatchMode_Rename_Numeric", tr("Numeric"), 52, modes);
    // Only the scheme choice can be picked at start; the custom command and numeric choices, and
    // the command edit below, start disabled.
    BRB_BatchMode_Rename_CustomET->setEnabled(false);
    BRB_BatchMode_Rename_Numeric->setEnabled(false);
    CB_BatchMode_Rename_Scheme = Named(new QComboBox(modes), "CB_BatchMode_Rename_Scheme");
    CB_BatchMode_Rename_Scheme->addItems(RenameSchemeCaptions());
    // The handler also runs when the index is set from code, for example while stored settings are
    // restored.
    connect(CB_BatchMode_Rename_Scheme, &QComboBox::currentIndexChanged, this,
            &TFLBatchFrm::CB_BatchMode_Rename_SchemeChange);
    Edt_Batch_Rename_CustomET = Named(new QLineEdit(modes), "Edt_Batch_Rename_CustomET");
    // Tag 10 tells the shared handler that the custom command line has changed.
    Edt_Batch_Rename_CustomET->setProperty("Tag", 10);
    Edt_Batch_Rename_CustomET->setEnabled(false);
    // editingFinished fires on Enter or when focus leaves the edit, so the command reaches the
    // handler once per edit, not on every keystroke.
    connect(Edt_Batch_Rename_CustomET, &QLineEdit::editingFinished, this,
            [this] { BRB_BatchMode_ConversionChange(Edt_Batch_Rename_CustomET); });
    // Tags 0 and 1 mark the start and increment edits for the shared handler.
    SE_BatchMode_Rename_Numeric_Start = StoredSpinEdit("SE_BatchMode_Rename_Numeric_Start", 0, modes);
    SE_BatchMode_Rename_Numeric_Increment = StoredSpinEdit("SE_BatchMode_Rename_Numeric_Increment", 1, modes);
    grid->addWidget(BRB_BatchMode_Rename_Scheme, 0, 0);
    grid->addWidget(CB_BatchMode_Rename_Scheme, 0, 1);
    grid->addWidget(BRB_BatchMode_Rename_CustomET, 1, 0);
    grid->addWidget(Edt_Batch_Rename_CustomET, 1, 1);
    grid->addWidget(BRB_BatchMode_Rename_Numeric, 2, 0);
    auto *numbers = new QHBoxLayout;
    numbers->addWidget(SE_BatchMode_Rename_Numeric_Start);
    numbers->addWidget(SE_BatchMode_Rename_Numeric_Increment);
    grid->addLayout(numbers, 2, 1);
    column->addWidget(modes);
    column->addStretch();
    // Every Back button has tag 100, whichever page it sits on.
    column->addWidget(ListButton("SpeedButton1", tr("Back"), 100, page), 0, Qt::AlignLeft);
    return page;
}

QWidget *TFLBatchFrm::BuildOutputPage()
{
    auto *page = Named(new QWidget, "TS_Batch_Output");
    auto *column = new QVBoxLayout(page);
    Memo_Batch_Output = Named(new QPlainTextEdit(page), "Memo_Batch_Output");
    // The log is read-only and never wraps, so each output line stays on one row. Both scroll bars
    // stay visible so the text area does not change size as lines arrive.
    Memo_Batch_Output->setReadOnly(true);
    Memo_Batch_Output->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo_Batch_Output->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo_Batch_Output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(Memo_Batch_Output, 1);
    column->addWidget(ListButton("SpeedButton2", tr("Back"), 100, page), 0, Qt::AlignLeft);
    return page;
}

QWidget *TFLBatchFrm::BuildConverterPage()
{
    auto *page = Named(new QWidget, "TS_Batch_ImageConverter");
    auto *column = new QVBoxLayout(page);
    // Three groups side by side would squeeze their captions at the window's usual width: resizing and the
    // text beside each other, the picture below.
    auto *groups = new QGridLayout;

    auto *resize = Named(new QGroupBox(tr("Resize"), page), "Group_Resize");
    auto *resizeGrid = new QGridLayout(resize);
    // These four radios share the Resize group as parent, so they are exclusive among themselves
    // and apart from the mode buttons. Their tags 1 to 4 repeat the mode tags, but in a different
    // group.
    CB_Resize_WH = Radio("CB_Resize_WH", tr("Set width and height"), 1, resize);
    CB_Resize_L = Radio("CB_Resize_L", tr("Set long side to"), 2, resize);
    CB_Resize_S = Radio("CB_Resize_S", tr("Set short side to"), 3, resize);
    CB_Resize_Percent = Radio("CB_Resize_Percent", tr("Set new size as percentage"), 4, resize);
    CB_Resize_WH->setChecked(true);
    // Pixel sizes may reach 100000. The percentage edits stop at 100, so the percentage choice can
    // shrink an image but never enlarge it.
    WH_Width = SpinEdit("WH_Width", 0, 100000, 100, resize);
    WH_Height = SpinEdit("WH_Height", 0, 100000, 100, resize);
    LongSide = SpinEdit("LongSide", 0, 100000, 100, resize);
    ShortSide = SpinEdit("ShortSide", 0, 100000, 100, resize);
    Percent_Width = SpinEdit("Percent_Width", 0, 100, 100, resize);
    Percent_Height = SpinEdit("Percent_Height", 0, 100, 100, resize);
    resizeGrid->addWidget(CB_Resize_WH, 0, 0);
    resizeGrid->addWidget(WH_Width, 0, 1);
    resizeGrid->addWidget(WH_Height, 0, 2);
    resizeGrid->addWidget(CB_Resize_L, 1, 0);
    resizeGrid->addWidget(LongSide, 1, 1);
    resizeGrid->addWidget(CB_Resize_S, 2, 0);
    resizeGrid->addWidget(ShortSide, 2, 1);
    resizeGrid->addWidget(CB_Resize_Percent, 3, 0);
    resizeGrid->addWidget(Percent_Width, 3, 1);
    resizeGrid->addWidget(Percent_Height, 3, 2);
    TBtn_AspectRatio = Toggle("TBtn_AspectRatio", tr("Preserve aspect ratio"), resize);
    // The aspect switch spans all three columns under the resize rows.
    resizeGrid->addWidget(TBtn_AspectRatio, 4, 0, 1, 3);
    // The empty stretching row takes any spare height, which keeps the resize rows at the top when
    // the text group beside it is taller.
    resizeGrid->setRowStretch(5, 1);
    groups->addWidget(resize, 0, 0);

    auto *text = Named(new QGroupBox(tr("Watermark"), page), "Group_Watermark");
    auto *textGrid = new QGridLayout(text);
    TB_WatermarkText = Toggle("TB_WatermarkText", tr("Text"), text);
    textGrid->addWidget(TB_WatermarkText, 0, 0, 1, 2);
    Watermark_Text_TextToPrint = Named(new QLineEdit(text), "Watermark_Text_TextToPrint");
    Watermark_Text_TextToPrint->setText(WatermarkNameLine());
    AddRow(textGrid, tr("Text:"), Watermark_Text_TextToPrint);
    Watermark_Lbl_FName = Named(new QLabel(text), "Watermark_Lbl_FName");
    AddRow(textGrid, tr("Font:"), Watermark_Lbl_FName);
    // The font size ranges from 3 to 600 and starts at 9.
    Watermark_Lbl_FSize = SpinEdit("Watermark_Lbl_FSize", 3, 600, 9, text);
    AddRow(textGrid, tr("Size:"), Watermark_Lbl_FSize);
    auto *fontRow = new QHBoxLayout;
    SpeedButton5 = Button("SpeedButton5", tr("Font"), text);
    connect(SpeedButton5, &QPushButton::clicked, this, &TFLBatchFrm::SpeedButton5Click);
    SpeedButton6 = Button("SpeedButton6", tr("B"), text);
    SpeedButton7 = Button("SpeedButton7", tr("I"), text);
    SpeedButton8 = Button("SpeedButton8", tr("U"), text);
    // The bold, italic and underline buttons are disabled, so they only show the font's style and
    // cannot be clicked; underline is also hidden.
    for (QPushButton *indicator : {SpeedButton6, SpeedButton7, SpeedButton8})
        indicator->setEnabled(false);
    SpeedButton8->setVisible(false);
    Panel5 = Named(new TColorPanel(tr("Color"), text), "Panel5");
    connect(Panel5, &TColorPanel::clicked, this, &TFLBatchFrm::Panel5Click);
    for (QWidget *control :
         std::initializer_list<QWidget *>{SpeedButton5, SpeedButton6, SpeedButton7, SpeedButton8, Panel5})
        fontRow->addWidget(control);
    // The row count places the font buttons right after the Size row, on row 4, so the X and Y
    // rows follow on 5 and 6.
    textGrid->addLayout(fontRow, textGrid->rowCount(), 0, 1, 2);
    // Text offsets run from 0 to 20000, while the image offsets below also accept negative values,
    // down to -20000.
    TextW_X = SpinEdit("TextW_X", 0, 20000, 0, text);
    TextW_Y = SpinEdit("TextW_Y", 0, 20000, 0, text);
    AddRow(textGrid, tr("X:"), TextW_X);
    AddRow(textGrid, tr("Y:"), TextW_Y);
    groups->addWidget(text, 0, 1);

    auto *picture = Named(new QGroupBox(tr("Image"), page), "Group_WatermarkImage");
    auto *pictureGrid = new QGridLayout(picture);
    TB_WatermarkImage = Toggle("TB_WatermarkImage", tr("Image"), picture);
    pictureGrid->addWidget(TB_WatermarkImage, 0, 0, 1, 2);
    auto *pathRow = new QHBoxLayout;
    Watermark_ImagePath = Named(new QLineEdit(picture), "Watermark_ImagePath");
    DropTypedLineBreaks(Watermark_ImagePath);
    SpeedButton9 = Button("SpeedButton9", "...", picture);
    connect(SpeedButton9, &QPushButton::clicked, this, &TFLBatchFrm::SpeedButton9Click);
    pathRow->addWidget(Watermark_ImagePath, 1);
    pathRow->addWidget(SpeedButton9);
    pictureGrid->addLayout(pathRow, 1, 0, 1, 2);
    ImageW_X = SpinEdit("ImageW_X", -20000, 20000, 0, picture);
    ImageW_Y = SpinEdit("ImageW_Y", -20000, 20000, 0, picture);
    AddRow(pictureGrid, tr("X:"), ImageW_X);
    AddRow(pictureGrid, tr("Y:"), ImageW_Y);
    // The position radios get their own parent and so form their own exclusive group, with none
    // checked here. Their tags run 0 to 4 in declaration order, not in the order of the grid:
    // corners on a 3 x 3 grid with the centre in the middle.
    auto *positions = Named(new QWidget(picture), "Panel_BasePosition");
    auto *positionGrid = new QGridLayout(positions);
    RB_PosTopLeft = Radio("RB_PosTopLeft", tr("Top left"), 0, positions);
    RB_PosBottomLeft = Radio("RB_PosBottomLeft", tr("Bottom left"), 1, positions);
    RB_PosCener = Radio("RB_PosCener", tr("Center"), 2, positions);
    RB_PosTopRight = Radio("RB_PosTopRight", tr("Top right"), 3, positions);
    RB_PosBottomRight = Radio("RB_PosBottomRight", tr("Bottom right"), 4, positions);
    positionGrid->addWidget(RB_PosTopLeft, 0, 0);
    positionGrid->addWidget(RB_PosTopRight, 0, 2);
    positionGrid->addWidget(RB_PosCener, 1, 1);
    positionGrid->addWidget(RB_PosBottomLeft, 2, 0);
    positionGrid->addWidget(RB_PosBottomRight, 2, 2);
    // The grid holds the switch on row 0, the path on row 1 and X and Y on rows 2 and 3, so the
    // position panel lands on row 4.
    pictureGrid->addWidget(positions, pictureGrid->rowCount(), 0, 1, 2);
    // The image group sits below the resize group, and the equal column stretches give the two
    // columns the same width.
    groups->addWidget(picture, 1, 0);
    groups->setColumnStretch(0, 1);
    groups->setColumnStretch(1, 1);

    column->addLayout(groups);
    // The stretch pushes any spare height below the groups, keeping them at the top and the
    // buttons at the bottom.
    column->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ListButton("SpeedButton4", tr("Back"), 100, page));
    buttons->addStretch();
    Btn_Ok = Button("Btn_Ok", tr("OK"), page);
    connect(Btn_Ok, &QPushButton::clicked, this, &TFLBatchFrm::Btn_OkClick);
    buttons->addWidget(Btn_Ok);
    column->addLayout(buttons);
    return page;
}

QWidget *TFLBatchFrm::BuildOrganizePage()
{
    auto *page = Named(new QWidget, "TS_Batch_Organize");
    auto *column = new QVBoxLayout(page);
    auto *inputRow = new QHBoxLayout;
    inputRow->addWidget(new QLabel(tr("Input directory:"), page));
    Organize_Edt_InputPath = Named(new QLineEdit(page), "Organize_Edt_InputPath");
    DropTypedLineBreaks(Organize_Edt_InputPath);
    inputRow->addWidget(Organize_Edt_InputPath, 1);
    // This folder button passes 1 to the handler the output directory's button calls with 0.
    Organize_SB_OpenDir = Named(new TSpeedButton("...", 1, page), "Organize_SB_OpenDir");
    connect(Organize_SB_OpenDir, &QPushButton::clicked, this, [this] { SpeedButton3Click(1); });
    inputRow->addWidget(Organize_SB_OpenDir);
    column->addLayout(inputRow);
    Organize_TB_SubDirs = Toggle("Organize_TB_SubDirs", tr("Include files from subfolders"), page);
    // Each switch's width is worked out from its own caption, so this longer caption gets a wider
    // minimum.
    Organize_TB_CopyFiles = Toggle("Organize_TB_CopyFiles", tr("Copy to new Directory(default - move)"), page);
    column->addWidget(Organize_TB_SubDirs);
    column->addWidget(Organize_TB_CopyFiles);
    column->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ListButton("Organize_Btn_Back", tr("Back"), 100, page));
    buttons->addStretch();
    Organize_Btn_OK = Button("Organize_Btn_OK", tr("OK"), page);
    connect(Organize_Btn_OK, &QPushButton::clicked, this, &TFLBatchFrm::Organize_Btn_OKClick);
    buttons->addWidget(Organize_Btn_OK);
    column->addLayout(buttons);
    return page;
}

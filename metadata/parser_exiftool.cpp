#include "parser_exiftool.h"

#include "ChildProcess.h"
#include "FLProcess.h"
#include "WorkerThreads.h"

#include <QStackedWidget>
#include <QTabWidget>
#include <array>
#include <memory>
#include <vector>

namespace {

constexpr qsizetype ToolDescriptionWidth = 32;

// Brings the page to front in the page control that holds it, whether that shows tabs or not.
void ShowPage(QWidget *page)
{
    if (!page)
        return;
    for (QWidget *holder = page->parentWidget(); holder; holder = holder->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(holder); tabs && tabs->indexOf(page) >= 0) {
            tabs->setCurrentWidget(page);
            return;
        }
        auto *stack = qobject_cast<QStackedWidget *>(holder);
        if (stack && stack->indexOf(page) >= 0 && !qobject_cast<QTabWidget *>(stack->parentWidget())) {
            stack->setCurrentWidget(page);
            return;
        }
    }
}

void ClearQuickPanel(const TQuickPanelControls &panel);

// A line of the tool's output as the list shows it: the file, its folder and the files it refers to are named in
// the rows, whose controls show as marks as in every other place a name is shown, so that no name reads as another's.
TToolOutputRow ShownToolOutputRow(const QString &line)
{
    const TToolOutputRow row = SplitToolOutputLine(line);
    return {ShownValueText(row.Name), ShownValueText(row.Value)};
}

void AddRows(QTreeWidget *list, const std::vector<TToolOutputRow> &rows)
{
    QList<QTreeWidgetItem *> items;
    for (const TToolOutputRow &row : rows)
        items << new QTreeWidgetItem(QStringList{row.Name, row.Value});
    list->addTopLevelItems(items);
}

// Rows a listing adds to the list in one turn of the window's event loop.
constexpr qsizetype RowsPerPiece = 500;

// The list, the page and the quick panel from this run's output, on the worker. A listing may have tens of
// thousands of rows: their texts are made here and reach the list a piece at a time, so that the window
// answers in between. A listing ended meanwhile adds no further piece.
void ShowListing(const TExifTargets &targets, const QString &output, bool switchPage)
{
    if (!Synchronize([&] {
            if (targets.LV_ExifInfo)
                targets.LV_ExifInfo->clear();
        }))
        return;
    const QStringList lines = SplitToolOutputLines(output);
    for (qsizetype pieceStart = 0; pieceStart < lines.size(); pieceStart += RowsPerPiece) {
        std::vector<TToolOutputRow> rows;
        for (const QString &line : lines.mid(pieceStart, RowsPerPiece))
            rows.push_back(ShownToolOutputRow(line));
        if (!Synchronize([&] {
                if (targets.LV_ExifInfo)
                    AddRows(targets.LV_ExifInfo, rows);
            }))
            return;
    }
    Synchronize([&] {
        if (switchPage)
            ShowPage(targets.TS_Exif);
        FillExifLabels(targets);
    });
}

// Without its program a listing has no rows to show: the panel would keep another file's values, so the list,
// the memo and the panel's first field say what went wrong instead.
void ShowListingFailure(const TExifTargets &targets, const QString &message)
{
    if (targets.Memo1)
        targets.Memo1->appendPlainText(message);
    if (targets.LV_ExifInfo) {
        targets.LV_ExifInfo->clear();
        targets.LV_ExifInfo->addTopLevelItem(new QTreeWidgetItem(QStringList{ShownFieldText(message), QString()}));
    }
    ClearQuickPanel(targets.QuickPanel);
    SetFieldText(targets.QuickPanel.Exif_Lbl_Camera, message);
}

// A one-string run takes its arguments as one string, a list run ("_SL") as a list.
QString RunToolToMemo(const TExifTargets &targets, const QString &executable, const QString &argumentString,
                      const QPointer<QPlainTextEdit> &memo)
{
    return RunArgumentStringToMemo(targets, executable, argumentString, memo);
}

QString RunToolToMemo(const TExifTargets &targets, const QString &executable, const QStringList &arguments,
                      const QPointer<QPlainTextEdit> &memo)
{
    return RunArgumentListToMemo(targets, executable, arguments, memo);
}

// A listing: the tool's output into Memo1, then into the list and the quick panel.
template <class TArguments> class TExifListingRun {
public:
    TExifListingRun(QString executable, TArguments arguments, bool switchPage)
        : targets_(ExifTargets()), executable_(std::move(executable)), arguments_(std::move(arguments)),
          switchPage_(switchPage)
    {
    }

    void Execute()
    {
        try {
            ShowListing(targets_, RunToolToMemo(targets_, executable_, arguments_, targets_.Memo1), switchPage_);
        } catch (const EProcessStartError &error) {
            Synchronize([&] { ShowListingFailure(targets_, QString::fromStdString(error.what())); });
        }
    }

private:
    TExifTargets targets_;
    QString executable_;
    TArguments arguments_;
    bool switchPage_;
};

// A tool run into a memo of the caller's, nothing after it.
template <class TArguments> class TExifToolCommandRun {
public:
    TExifToolCommandRun(QString executable, TArguments arguments, QPlainTextEdit *memo)
        : targets_(ExifTargets()), executable_(std::move(executable)), arguments_(std::move(arguments)), memo_(memo)
    {
    }

    void Execute() { RunToolToMemo(targets_, executable_, arguments_, memo_); }

private:
    TExifTargets targets_;
    QString executable_;
    TArguments arguments_;
    QPointer<QPlainTextEdit> memo_;
};

using TExifProcess = TExifListingRun<QString>;
using TExifProcess_SL = TExifListingRun<QStringList>;
using TExifToolCmdProcess = TExifToolCommandRun<QString>;
using TExifToolCmdProcess_SL = TExifToolCommandRun<QStringList>;

template <class TRun, class... TArguments> TWorkerHandle StartRun(TArguments &&...arguments)
{
    return StartWorkerThread(
        [run = std::make_shared<TRun>(std::forward<TArguments>(arguments)...)] { run->Execute(); });
}

// The listing that may still fill the list and the quick panel. One for the window is enough: every listing
// writes to the same list and panel.
TWorkerHandle &RunningListing()
{
    static TWorkerHandle listing;
    return listing;
}

// The panel is emptied at once: until the run delivers, it must not show the previous file's values.
template <class TRun, class TArguments>
void StartListing(const QString &executable, const TArguments &arguments, bool switchPage)
{
    EndRunningListing();
    ClearQuickPanel(ExifTargets().QuickPanel);
    RunningListing() = StartRun<TRun>(executable, arguments, switchPage);
}

QString Text(const QLabel *label)
{
    return label ? label->text() : QString();
}

// Which quick-panel field a tool description fills, and how.
struct TQuickPanelRule {
    const char *description;
    void (*apply)(const TQuickPanelControls &panel, const QString &value);
};

const std::array<TQuickPanelRule, 15> QuickPanelRules{{
    {"Camera Model Name", [](const TQuickPanelControls &p, const QString &v) { SetFieldText(p.Exif_Lbl_Camera, v); }},
    {"Date/Time Original", [](const TQuickPanelControls &p, const QString &v) { SetFieldText(p.Exif_Lbl_Date, v); }},
    {"Create Date", [](const TQuickPanelControls &p, const QString &v) { SetFieldText(p.Exif_Lbl_Date, v); }},
    {"ISO", [](const TQuickPanelControls &p, const QString &v) { SetFieldText(p.Exif_Lbl_Iso, "ISO " + v); }},
    {"Aperture", [](const TQuickPanelControls &p, const QString &v) { SetFieldText(p.Exif_Lbl_FNumber, "f/" + v); }},
    {"Exposure Time", [](const TQuickPanelControls &p, const QString &v) { SetFieldText(p.Exif_Lbl_Shutter, v); }},
    {"Exposure Compensation",
     [](const TQuickPanelControls &p, const QString &v) { SetFieldText(p.Exif_Lbl_Ev, v + " EV"); }},
    {"Focal Length", [](const TQuickPanelControls &p, const QString &v) { SetFieldText(p.Exif_Lbl_Length, v); }},
    {"Image Width", [](const TQuickPanelControls &p, const QString &v) { SetFieldText(p.Exif_LBL_Res, v); }},
    {"Image Height", [](const TQuickPanelControls &p,
                        const QString &v) { SetFieldText(p.Exif_LBL_Res, Text(p.Exif_LBL_Res) + "x" + v); }},
    {"Artist", [](const TQuickPanelControls &p, const QString &v) { SetFieldText(p.Exif_Edt_Author, v); }},
    {"Copyright", [](const TQuickPanelControls &p, const QString &v) { SetFieldText(p.Exif_Edt_Copy, v); }},
    {"Flash", [](const TQuickPanelControls &p, const QString &v) { SetFieldText(p.Exif_Lbl_Flash, v); }},
    {"Exposure Program",
     [](const TQuickPanelControls &p, const QString &v) { SetFieldText(p.Exif_Lbl_ExposureProg, v); }},
    {"Metering Mode", [](const TQuickPanelControls &p, const QString &v) { SetFieldText(p.Exif_Lbl_Metering, v); }},
}};

void ClearQuickPanel(const TQuickPanelControls &panel)
{
    for (QLabel *label : {panel.Exif_Lbl_Camera, panel.Exif_Lbl_Date, panel.Exif_Lbl_Iso, panel.Exif_Lbl_FNumber,
                          panel.Exif_Lbl_Shutter, panel.Exif_Lbl_Ev, panel.Exif_Lbl_Length, panel.Exif_LBL_Res,
                          panel.Exif_Lbl_Flash, panel.Exif_Lbl_ExposureProg, panel.Exif_Lbl_Metering})
        SetFieldText(label, QString());
    SetFieldText(panel.Exif_Edt_Author, QString());
    SetFieldText(panel.Exif_Edt_Copy, QString());
}

} // namespace

void StartExifThread(const QString &executable, const QString &argumentString, bool switchPage)
{
    StartListing<TExifProcess>(executable, argumentString, switchPage);
}

void StartExifListThread(const QString &executable, const QStringList &arguments, bool switchPage)
{
    StartListing<TExifProcess_SL>(executable, arguments, switchPage);
}

void EndRunningListing()
{
    RunningListing().Stop();
    RunningListing() = {};
}

void StartExifCmdThread(const QString &executable, const QString &argumentString, QPlainTextEdit *memo)
{
    StartRun<TExifToolCmdProcess>(executable, argumentString, memo);
}

void StartExifCmdListThread(const QString &executable, const QStringList &arguments, QPlainTextEdit *memo)
{
    StartRun<TExifToolCmdProcess_SL>(executable, arguments, memo);
}

TToolOutputRow SplitToolOutputLine(const QString &line)
{
    static const QString Separator = QStringLiteral(": ");
    const qsizetype nameEnd = line.indexOf(Separator);
    if (nameEnd < 0)
        return {line, QString()};
    const qsizetype valueStart = nameEnd + Separator.size();
    const qsizetype valueEnd = line.indexOf(Separator, valueStart);
    return {line.left(nameEnd), line.mid(valueStart, valueEnd < 0 ? -1 : valueEnd - valueStart)};
}

QStringList SplitToolOutputLines(const QString &text)
{
    QStringList lines;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines << text.mid(lineStart, i - lineStart);
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < text.size())
        lines << text.mid(lineStart);
    return lines;
}

void AddToolOutputRows(QTreeWidget *list, const QString &text)
{
    std::vector<TToolOutputRow> rows;
    for (const auto &line : SplitToolOutputLines(text))
        rows.push_back(ShownToolOutputRow(line));
    AddRows(list, rows);
}

void FillExifLabels(const TExifTargets &targets)
{
    const TQuickPanelControls &panel = targets.QuickPanel;
    ClearQuickPanel(panel);
    if (!targets.LV_ExifInfo)
        return;
    // Made once, not for each of a listing's many rows.
    std::array<QString, QuickPanelRules.size()> paddedDescriptions;
    for (size_t i = 0; i < QuickPanelRules.size(); ++i)
        paddedDescriptions[i] = QString::fromLatin1(QuickPanelRules[i].description).leftJustified(ToolDescriptionWidth);
    for (int i = 0; i < targets.LV_ExifInfo->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = targets.LV_ExifInfo->topLevelItem(i);
        const QString name = row->text(0);
        for (size_t rule = 0; rule < QuickPanelRules.size(); ++rule)
            if (name == paddedDescriptions[rule])
                QuickPanelRules[rule].apply(panel, row->text(1));
    }
}

/*
 * Lists printers and holds the device a document is painted on, in one of two modes set by the
 * constructor. Over the system's printers, PrinterNames fetches the list afresh on every call and
 * the chosen printer is whatever the device names. Over a given list, the choice is kept in
 * current_. Papers come from Current(), the list entry whose name matches the chosen printer,
 * while the orientation and the paper in use always live on the device.
 */
#include "PrinterAccess.h"

#include <QPrinterInfo>

#include <algorithm>

namespace {

KnownPrinter Describe(const QPrinterInfo &info)
{
    return {info.printerName(), info.supportedPageSizes(), info.defaultPageSize()};
}

// Asks the system on each call, so the result follows printers added or removed since the last
// one.
std::vector<KnownPrinter> SystemPrinters()
{
    std::vector<KnownPrinter> printers;
    for (const QPrinterInfo &info : QPrinterInfo::availablePrinters())
        printers.push_back(Describe(info));
    return printers;
}

} // namespace

// current_ stays unused in this mode, because CurrentName reads the device's printer name instead.
TPrinterAccess::TPrinterAccess()
    : device_(std::make_unique<QPrinter>(QPrinter::HighResolution)), systemPrinters_(true), printers_(SystemPrinters())
{
}

TPrinterAccess::TPrinterAccess(std::vector<KnownPrinter> printers, std::unique_ptr<QPrinter> device)
    : device_(std::move(device)), systemPrinters_(false), printers_(std::move(printers))
{
    if (!printers_.empty())
        current_ = printers_.front().name;
}

TPrinterAccess::~TPrinterAccess() = default;

QStringList TPrinterAccess::PrinterNames() const
{
    // Printers come and go while the program runs; the page lists them afresh each time.
    if (systemPrinters_)
        printers_ = SystemPrinters();
    QStringList names;
    for (const KnownPrinter &printer : printers_)
        names.append(printer.name);
    return names;
}

void TPrinterAccess::SelectPrinter(const QString &name)
{
    // PrinterNames refreshes the system list first, so a printer that went away since the page
    // listed it is refused.
    if (!PrinterNames().contains(name))
        return;
    if (systemPrinters_)
        device_->setPrinterName(name);
    else
        current_ = name;
}

QString TPrinterAccess::PrinterName() const
{
    // Empty when the chosen name matches no listed printer.
    return Current() ? CurrentName() : QString();
}

QPageLayout::Orientation TPrinterAccess::Orientation() const
{
    return device_->pageLayout().orientation();
}

void TPrinterAccess::SetOrientation(QPageLayout::Orientation orientation)
{
    device_->setPageOrientation(orientation);
}

QStringList TPrinterAccess::PaperNames() const
{
    QStringList names;
    if (const KnownPrinter *printer = Current())
        for (const QPageSize &paper : printer->papers)
            names.append(paper.name());
    return names;
}

QString TPrinterAccess::DefaultPaperName() const
{
    const KnownPrinter *printer = Current();
    return printer ? printer->defaultPaper.name() : QString();
}

QString TPrinterAccess::PaperName() const
{
    return device_->pageLayout().pageSize().name();
}

void TPrinterAccess::SetPaper(const QString &name)
{
    const KnownPrinter *printer = Current();
    if (!printer)
        return;
    // Only the current printer's papers are searched, by name, and the first match is set on the
    // device.
    const auto paper = std::find_if(printer->papers.begin(), printer->papers.end(),
                                    [&name](const QPageSize &size) { return size.name() == name; });
    if (paper != printer->papers.end())
        device_->setPageSize(*paper);
}

QRect TPrinterAccess::PaperRect() const
{
    return device_->paperRect(QPrinter::DevicePixel).toRect();
}

// The print dialogs may choose another system printer behind this object's back.
QString TPrinterAccess::CurrentName() const
{
    return systemPrinters_ ? device_->printerName() : current_;
}

// The pointer points into printers_, so it holds only until PrinterNames refills that list.
const KnownPrinter *TPrinterAccess::Current() const
{
    const QString name = CurrentName();
    const auto printer = std::find_if(printers_.begin(), printers_.end(),
                                      [&name](const KnownPrinter &known) { return known.name == name; });
    return printer == printers_.end() ? nullptr : &*printer;
}

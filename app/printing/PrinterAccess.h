#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QStringList>

#include <memory>
#include <vector>

// A printer as the printing page lists it: its name, the papers it takes and the one it starts with.
struct KnownPrinter {
    QString name;
    QList<QPageSize> papers;
    QPageSize defaultPaper;
};

// The program's one printer: the printers it can choose from, the chosen one's papers and orientation,
// and the device a document is painted on. Over the system's printers it drives the device itself; over
// a list of its own (tests) it only keeps the choice, and the device prints wherever it was set up to.
class TPrinterAccess {
public:
    // The printers the system knows, through its print service.
    TPrinterAccess();
    // The given printers, the first chosen; output goes to `device`.
    TPrinterAccess(std::vector<KnownPrinter> printers, std::unique_ptr<QPrinter> device);
    ~TPrinterAccess();

    QStringList PrinterNames() const;
    // An unknown name changes nothing.
    void SelectPrinter(const QString &name);
    QString PrinterName() const;

    QPageLayout::Orientation Orientation() const;
    void SetOrientation(QPageLayout::Orientation orientation);

    // The current printer's papers; empty without a printer.
    QStringList PaperNames() const;
    QString DefaultPaperName() const;
    QString PaperName() const;
    // One of the current printer's papers by name; another name changes nothing.
    void SetPaper(const QString &name);
    // The whole sheet in printer dots, margins included.
    QRect PaperRect() const;

    QPrinter &Device() { return *device_; }

private:
    QString CurrentName() const;
    const KnownPrinter *Current() const;

    std::unique_ptr<QPrinter> device_;
    bool systemPrinters_;
    mutable std::vector<KnownPrinter> printers_;
    QString current_;
};

#pragma once

#include "PoCatalog.h"

#include <QTranslator>

// Hands the texts of a PO catalogue to Qt's translation machinery.
class PoTranslator : public QTranslator {
public:
    explicit PoTranslator(PoCatalog catalog, QObject *parent = nullptr);

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override;

private:
    PoCatalog catalog_;
};

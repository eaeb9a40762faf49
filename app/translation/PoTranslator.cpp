/*
 * Adapts PoCatalog to QTranslator, ignoring the disambiguation and plural count; an empty result
 * leaves Qt showing the source text.
 */
#include "PoTranslator.h"

PoTranslator::PoTranslator(PoCatalog catalog, QObject *parent) : QTranslator(parent), catalog_(std::move(catalog))
{
}

QString PoTranslator::translate(const char *context, const char *sourceText, const char *, int) const
{
    return catalog_.Translate(QString::fromUtf8(context), QString::fromUtf8(sourceText));
}

bool PoTranslator::isEmpty() const
{
    return catalog_.IsEmpty();
}

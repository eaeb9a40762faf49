/*
 * Shared graphic behaviour: file loads and saves go through the subclass's stream methods, and a
 * change sets the modified flag before OnChange runs, so a handler already sees Modified() true.
 */
#include "Graphic.h"

#include "Exceptions.h"
#include "SafeFileWriter.h"

void TGraphic::LoadFromFile(const std::string &fileName)
{
    TFileStream file(fileName, TFileMode::fmOpenRead);
    LoadFromStream(file);
}

void TGraphic::SaveToFile(const std::string &fileName)
{
    WriteFileAtomically(fileName, [this](TStream &file) { SaveToStream(file); });
}

void TGraphic::Assign(const TGraphic &source)
{
    (void)source;
    throw Exception("Cannot assign this picture to a graphic of this kind");
}

void TGraphic::NotifyChanged()
{
    modified_ = true;
    if (OnChange)
        OnChange(*this);
}

void StretchDraw(QPainter &canvas, const QRect &rect, TGraphic &graphic)
{
    graphic.DrawInRect(canvas, rect);
}

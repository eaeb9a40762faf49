#include "ExifTargets.h"

#include "FLProcess.h"

namespace {

TExifTargets &Targets()
{
    static TExifTargets targets;
    return targets;
}

} // namespace

void AssignExifTargets(const TExifTargets &targets)
{
    Targets() = targets;
}

const TExifTargets &ExifTargets()
{
    return Targets();
}

void SetFieldText(QLabel *label, const QString &text)
{
    if (label)
        label->setText(ShownFieldText(text));
}

void SetFieldText(QLineEdit *edit, const QString &text)
{
    if (edit)
        edit->setText(ShownFieldText(text));
}

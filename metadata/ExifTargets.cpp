/*
 * Keeps one process-wide TExifTargets, created on first use and replaced whole by assignment, and
 * applies the shown-text cuts to values and quick-panel fields.
 */
#include "ExifTargets.h"

#include "FLProcess.h"
#include "TextConversion.h"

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

QString ShownValueText(const QString &text)
{
    const QString cut = ShownFieldText(text);
    // The value is cut first, and only the cut text then gets its marks.
    const std::u16string shown = FileNameAsShown({QStringView(cut).utf16(), static_cast<size_t>(cut.size())});
    return QStringView(shown).toString();
}

void SetFieldText(QLabel *label, const QString &text)
{
    // A null label, as a QPointer yields once its widget is deleted, is skipped.
    if (label)
        label->setText(ShownFieldText(text));
}

void SetFieldText(QLineEdit *edit, const QString &text)
{
    if (edit)
        edit->setText(ShownFieldText(text));
}

#include "TransientDialog.h"

#include <QWidget>
#include <QWindow>

void MakeTransientFor(QWidget &dialog, const QWidget &opener)
{
    // A window that was never shown has no platform window yet to carry the hint.
    dialog.winId();
    dialog.windowHandle()->setTransientParent(opener.window()->windowHandle());
}

#pragma once

class QWidget;

// Makes the dialog transient for the window that holds `opener`, so that the window manager keeps it above that
// window: under Wayland nothing else does for a dialog without a parent, and a modal one would go behind the
// window it blocks. A dialog that several windows open is pointed at each in turn.
void MakeTransientFor(QWidget &dialog, const QWidget &opener);

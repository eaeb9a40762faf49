#pragma once

#include "DispatchClick.h"

class QString;
class QWidget;
class TSpeedButton;

// Hands each click of the button to the main window's shared click handler, which acts on its Tag.
void DispatchClicks(TSpeedButton *button, const DispatchClick &dispatch);

// A named button of `owner` whose clicks go to the shared click handler.
TSpeedButton *MakeDispatchedButton(QWidget *owner, const char *name, const QString &caption, int tag,
                                   const DispatchClick &dispatch);

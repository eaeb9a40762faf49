#pragma once

#include <functional>

class QObject;

// Hands a clicked control to the main window's shared click handler, which acts on the control's Tag.
using DispatchClick = std::function<void(QObject *sender)>;

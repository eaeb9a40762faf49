/*
 * Creates named buttons whose clicks go to the shared dispatch callback with the button as sender.
 */
#include "DispatchedButton.h"

#include "SpeedButton.h"

void DispatchClicks(TSpeedButton *button, const DispatchClick &dispatch)
{
    // The button is the connection's context, so the connection ends when the button goes.
    QObject::connect(button, &TSpeedButton::clicked, button, [button, dispatch] { dispatch(button); });
}

TSpeedButton *MakeDispatchedButton(QWidget *owner, const char *name, const QString &caption, int tag,
                                   const DispatchClick &dispatch)
{
    auto *button = new TSpeedButton(caption, tag, owner);
    button->setObjectName(name);
    DispatchClicks(button, dispatch);
    return button;
}

#pragma once

class QWidget;

// A button that takes no focus leaves the field being typed in with the focus, so the field never finishes
// its typing as it does when it loses the focus. Before such a button acts, FinishTyping does that for the
// field that has the focus in the button's window: the input method's pending composition is committed into
// the field (the input method is reset as on a change of focus, and what it does not commit within a moment
// is committed here), and a spin box's text is interpreted, corrected as the spin box corrects it on being
// left.
void FinishTyping(const QWidget *button);

// Starts noting the input method's pending composition in the fields, which Qt offers no way to read back,
// so that FinishTyping can commit it where the input method commits nothing on being asked. A button that
// takes no focus calls it when it is made; the first call starts it for the whole application.
void WatchCompositions();

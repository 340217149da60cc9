/*
 * Keeps the two click callbacks of a message dialog: a setter deletes the callback it replaces,
 * and the destructor deletes those still held.
 */
#include "engine/seams/GuiSeams.h"

#include "gui/WidgetCallback.h"
#include "engine/seams/SeamCalls.h"

WidgetDialogMessage::WidgetDialogMessage(Gui *) {
    SeamCalls::record("WidgetDialogMessage::WidgetDialogMessage");
}

WidgetDialogMessage::~WidgetDialogMessage() {
    delete ok;
    delete cancel;
    SeamCalls::record("WidgetDialogMessage::~WidgetDialogMessage");
}

// Null is accepted and leaves the button without a callback.
void WidgetDialogMessage::setOkClicked(WidgetCallbackBase *callback) {
    delete ok;
    ok = callback;
}

void WidgetDialogMessage::setCancelClicked(WidgetCallbackBase *callback) {
    delete cancel;
    cancel = callback;
}

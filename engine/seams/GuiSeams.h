/* Stand-ins of the GUI's widgets and the engine's message dialog, until they are built.
 *
 * The GUI itself is the back end's (gui/Gui.h).
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "gui/Gui.h"

class WidgetCallbackBase;

class WidgetDialogMessage {
public:
    explicit WidgetDialogMessage(Gui *gui);
    ~WidgetDialogMessage();
    // Clicks on the two buttons; the dialog owns the callbacks.
    void setOkClicked(WidgetCallbackBase *callback);
    void setCancelClicked(WidgetCallbackBase *callback);

private:
    WidgetCallbackBase *ok = nullptr;
    WidgetCallbackBase *cancel = nullptr;
};

/* Stand-ins of the GUI's widgets and the engine's message dialog, until they are built.
 *
 * The GUI itself is the back end's (gui/Gui.h); its console view keeps the typed history
 * (which the console saves) and drops the lines.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "gui/Gui.h"

class ConsoleView;
class WidgetCallbackBase;

// The console's on-screen view on the GUI, in a font and size.
ConsoleView *createConsoleView(Gui *gui, const char *font, int size);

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

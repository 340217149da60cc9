/* Stand-ins of the splash screen, the profiler and the engine's message dialog, until they
 * are built.
 *
 * The GUI itself is the back end's (gui/Gui.h). The splash is never shown. While enabled, the
 * profiler's sections measure time (end gives the milliseconds, 0 while disabled), so the
 * frame's work time is real; its values are not shown.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "corelib/Vector.h"
#include "gui/Gui.h"

class WidgetCallbackBase;

class Splash {
public:
    explicit Splash(Gui *gui);
    ~Splash();
    int isEnabled() const { return 0; }
};

class Profiler {
public:
    Profiler(Gui *gui, const char *font, int size);
    ~Profiler();
    void setEnabled(int enabled);
    int isEnabled() const { return enabled; }
    void setDetailed(int detailed);
    void begin(const char *name);
    // Milliseconds since the matching begin.
    float end();
    void setValue(const char *name, const char *unit, float value, float max);

private:
    int enabled = 0;
    Vector<long long> starts;
};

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

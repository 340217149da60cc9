#include "engine/seams/GuiSeams.h"

#include "corelib/Timer.h"
#include "engine/WidgetCallback.h"
#include "engine/seams/SeamCalls.h"

Splash::Splash(Gui *) {
    SeamCalls::record("Splash::Splash");
}

Splash::~Splash() {
    SeamCalls::record("Splash::~Splash");
}

Profiler::Profiler(Gui *, const char *, int) {
    SeamCalls::record("Profiler::Profiler");
}

Profiler::~Profiler() {
    SeamCalls::record("Profiler::~Profiler");
}

void Profiler::setEnabled(int value) {
    enabled = value;
    if (!enabled)
        starts.clear();
}

void Profiler::setDetailed(int) {}

void Profiler::begin(const char *) {
    if (enabled)
        starts.append(Timer::getTime());
}

float Profiler::end() {
    if (!enabled || starts.size() == 0)
        return 0.0f;
    long long start = *starts.last();
    starts.remove(starts.size() - 1, 1);
    return float(Timer::getTime() - start) * 0.001f;
}

void Profiler::setValue(const char *name, const char *, float, float) {
    SeamCalls::record(("Profiler::" + String(name)).get());
}

WidgetDialogMessage::WidgetDialogMessage(Gui *) {
    SeamCalls::record("WidgetDialogMessage::WidgetDialogMessage");
}

WidgetDialogMessage::~WidgetDialogMessage() {
    delete ok;
    delete cancel;
    SeamCalls::record("WidgetDialogMessage::~WidgetDialogMessage");
}

void WidgetDialogMessage::setOkClicked(WidgetCallbackBase *callback) {
    delete ok;
    ok = callback;
}

void WidgetDialogMessage::setCancelClicked(WidgetCallbackBase *callback) {
    delete cancel;
    cancel = callback;
}

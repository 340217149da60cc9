/*
 * Puts a switch in front of one widget, made with the profiler and deleted with it: while off,
 * sections and values are dropped before they reach the widget, but the graph setting passes
 * through either way.
 */
#include "engine/Profiler.h"

#include "gui/Gui.h"

Profiler::Profiler(Gui *gui, const char *font, int size, Clock clock)
    : widget(new WidgetProfiler(gui, font, size, clock)) {}

Profiler::~Profiler() {
    delete widget;
}

void Profiler::setEnabled(int value) {
    // Reduced to 0 or 1 so that 2 after 1 counts as no change and the widget is not added to the
    // GUI twice.
    value = value != 0;
    if (value == enabled)
        return;
    enabled = value;
    if (enabled)
        widget->getGui()->addChild(widget, GUI_ALIGN_OVERLAP);
    else
        widget->getGui()->removeChild(widget);
}

void Profiler::setGraphs(int graphs) {
    widget->setGraphs(graphs);
}

int Profiler::begin(const char *name, const vec4 *color) {
    return enabled ? widget->begin(name, color) : -1;
}

float Profiler::end() {
    return enabled ? widget->end() : 0.0f;
}

void Profiler::setValue(const char *name, const char *unit, int value, int max,
                        const vec4 *color) {
    if (enabled)
        widget->setValue(name, unit, value, max, color);
}

void Profiler::setValue(const char *name, const char *unit, float value, float max,
                        const vec4 *color) {
    if (enabled)
        widget->setValue(name, unit, value, max, color);
}

float Profiler::getValue(const char *name) const {
    return enabled ? widget->getValue(name) : 0.0f;
}

/* Profiler: the engine's on-screen frame profiler.
 *
 * Code brackets a section of a frame with begin and end, or shows a statistic with setValue;
 * the profiler keeps a smoothed value per name and, while enabled, draws the names and values
 * at the bottom left of the GUI, with a graph of the last 512 frames for every name that was
 * given a colour (WidgetProfiler). The engine enables it and switches its graphs every frame
 * from show_profiler (0 hides it, 1 shows the values only).
 *
 * Rules of use:
 * - begin, setValue and getValue do nothing (getValue and end answer 0) while disabled; an end
 *   closes the innermost open section, whoever opened it.
 * - Owns its widget, which is a child of the GUI while enabled; the GUI outlives the profiler.
 * - The clock given to the constructor (microseconds) times the sections; tests give their own.
 * - Main thread only.
 */

#pragma once

#include "engine/WidgetProfiler.h"

class Gui;

class Profiler {
public:
    using Clock = WidgetProfiler::Clock;

    // The widget's font file and size; without a clock Timer::getTime.
    Profiler(Gui *gui, const char *font, int size, Clock clock = nullptr);
    virtual ~Profiler();
    Profiler(const Profiler &) = delete;
    Profiler &operator=(const Profiler &) = delete;

    void setEnabled(int enabled);
    int isEnabled() const { return enabled; }
    void setGraphs(int graphs);

    // The stack index of the section, or -1.
    int begin(const char *name, const vec4 *color = nullptr);
    float end();
    // A statistic with an optional unit text; with a colour its graph plots value / max.
    void setValue(const char *name, const char *unit, int value, int max,
                  const vec4 *color = nullptr);
    void setValue(const char *name, const char *unit, float value, float max,
                  const vec4 *color = nullptr);
    float getValue(const char *name) const;

    WidgetProfiler *getWidget() const { return widget; }

private:
    WidgetProfiler *widget;
    int enabled = 0;
};

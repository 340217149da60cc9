/* WidgetProfiler: the counters of the on-screen frame profiler and their drawing.
 *
 * A counter is found by its name (exactly) and made on first use. Sections: begin notes the
 * time and pushes the counter on a stack of open sections, end pops it and adds a tenth of the
 * elapsed milliseconds to its value. The first use of a counter in a frame after it was drawn
 * multiplies its value by 0.9, so a section measured once a frame settles on its time per
 * frame, and several sections of one name in a frame add up. setValue shows a statistic
 * instead: "%d" or "%.3f" of the value and a unit; with a colour it also plots the value over
 * its maximum (a value at the maximum reaches the top of the screen).
 *
 * A counter keeps a graph of its last 512 drawings once a colour was given to it (the first
 * colour holds; a counter used before without one starts its graph then). Each drawing writes
 * the value of the counters used since the last drawing into their graphs, draws the graphs
 * over the whole GUI when graphs are on, and lists the used counters' names and texts in a
 * translucent box at the bottom left. A counter not used for 17 drawings goes, unless its
 * section is still open.
 *
 * Rules of use:
 * - At most 64 sections are open at a time: a further begin is reported and ignored (its end
 *   then closes the 64th), an end without an open section is reported and returns 0.
 * - The clock given to the constructor (microseconds) times the sections; tests give their own.
 * - Main thread only; drawn by the GUI once a frame while it is a child of it.
 */

#pragma once

#include "corelib/String.h"
#include "gui/Widget.h"
#include "math/Vec4.h"

#include <memory>
#include <vector>

class WidgetProfiler : public Widget {
public:
    using Clock = long long (*)();

    static constexpr int MAX_SECTIONS = 64;
    static constexpr int NUM_SAMPLES = 512;
    // Drawings without use after which a counter goes.
    static constexpr int MAX_IDLE = 17;

    // Without a clock: Timer::getTime.
    WidgetProfiler(Gui *gui, const char *font, int size, Clock clock = nullptr);
    ~WidgetProfiler() override;

    void setGraphs(int value) { graphs = value; }
    int getGraphs() const { return graphs; }

    // The stack index of the section, -1 when none could be opened. A null colour gives none.
    int begin(const char *name, const vec4 *color);
    // The section's smoothed milliseconds.
    float end();
    void setValue(const char *name, const char *unit, int value, int max, const vec4 *color);
    void setValue(const char *name, const char *unit, float value, float max, const vec4 *color);
    // 0 for a name that no counter has.
    float getValue(const char *name) const;
    int getNumCounters() const { return int(counters.size()); }

    using Widget::render;
    void render() override;

private:
    struct Counter {
        vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
        String name;
        // Of the name: most counters are told apart without comparing texts.
        unsigned int hash = 0;
        float value = 0.0f;
        // Shown as milliseconds of the value (a section's), else as the text set.
        int timed = 0;
        String text;
        long long start = 0;
        std::unique_ptr<float[]> samples;
        int position = 0;
        int idle = 0;
    };

    Counter *find(const char *name);
    Counter *lookup(const char *name, unsigned int hash) const;
    // The text shown for a counter.
    static const String &text_of(Counter &counter);
    // The colour and a graph for a counter that has none yet.
    static void start_graph(Counter &counter, const vec4 *color);
    static void add_sample(Counter &counter, float sample);
    void set_value(const char *name, const char *text, const char *unit, float graph_value,
                   const vec4 *color);
    int is_open(const Counter *counter) const;

    void render_graph(const Counter &counter);
    void render_box();
    void age_counters();

    Clock clock;
    int graphs = 1;
    std::vector<std::unique_ptr<Counter>> counters;
    Counter *sections[MAX_SECTIONS] = {};
    int depth = 0;
};

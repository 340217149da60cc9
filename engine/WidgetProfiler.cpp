#include "engine/WidgetProfiler.h"

#include "corelib/Log.h"
#include "corelib/Timer.h"
#include "gui/Gui.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A value at the graph's maximum is drawn this high, and a sample is the value over it.
constexpr float GRAPH_SCALE = 50.0f;

// Graph points are kept this far off the screen at most, so that any value has a pixel row.
constexpr float MAX_GRAPH_OFFSET = 1.0e6f;

// The value over the maximum, scaled; a maximum that is not positive plots 0.
float profilerGraphValue(double value, double max) {
    return max > 0.0 ? float(value / max * GRAPH_SCALE) : 0.0f;
}

// FNV-1a of the text.
unsigned int profilerHash(const char *name) {
    unsigned int hash = 2166136261u;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(name); *c; c++)
        hash = (hash ^ *c) * 16777619u;
    return hash;
}

// The row of a sample: 0 at the bottom, 1 at the top of a screen of that height.
int profilerGraphRow(int height, float sample) {
    float y = float(height) - float(height) * (std::isfinite(sample) ? sample : 0.0f);
    return int(std::clamp(y, -MAX_GRAPH_OFFSET, MAX_GRAPH_OFFSET));
}

} // namespace

WidgetProfiler::WidgetProfiler(Gui *gui, const char *font, int size, Clock clock)
    : Widget(WIDGET_UNKNOWN, gui), clock(clock ? clock : Timer::getTime) {
    setFont(font);
    setFontSize(size);
    setFontOutline(1);
}

WidgetProfiler::~WidgetProfiler() = default;

/* Counters.
 */

WidgetProfiler::Counter *WidgetProfiler::lookup(const char *name, unsigned int hash) const {
    for (const std::unique_ptr<Counter> &counter : counters) {
        if (counter->hash == hash && strcmp(counter->name.get(), name) == 0)
            return counter.get();
    }
    return nullptr;
}

// Scripts may pass a null text for a name.
WidgetProfiler::Counter *WidgetProfiler::find(const char *name) {
    if (name == nullptr)
        name = "";
    unsigned int hash = profilerHash(name);
    Counter *counter = lookup(name, hash);
    if (counter == nullptr) {
        counters.push_back(std::make_unique<Counter>());
        counter = counters.back().get();
        counter->name = name;
        counter->hash = hash;
    } else if (counter->idle != 0) {
        // The first use after a drawing starts the counter's next frame.
        counter->idle = 0;
        counter->value *= 0.9f;
    }
    return counter;
}

/* A section's text is made when it is drawn: its value changes only through its sections
 * (and a statistic, which sets its own text) until then.
 */
const String &WidgetProfiler::text_of(Counter &counter) {
    if (counter.timed) {
        counter.text = String::format("%.3fms", counter.value);
        counter.timed = 0;
    }
    return counter.text;
}

void WidgetProfiler::start_graph(Counter &counter, const vec4 *color) {
    if (color == nullptr || counter.samples)
        return;
    counter.color = *color;
    counter.samples = std::make_unique<float[]>(NUM_SAMPLES);
    add_sample(counter, 0.0f);
}

void WidgetProfiler::add_sample(Counter &counter, float sample) {
    counter.samples[counter.position] = sample;
    counter.position = (counter.position + 1) % NUM_SAMPLES;
}

int WidgetProfiler::is_open(const Counter *counter) const {
    return std::find(sections, sections + depth, counter) != sections + depth;
}

int WidgetProfiler::begin(const char *name, const vec4 *color) {
    if (depth == MAX_SECTIONS) {
        Log::error("WidgetProfiler::begin(): stack overflow\n");
        return -1;
    }
    Counter *counter = find(name);
    start_graph(*counter, color);
    counter->start = clock();
    sections[depth] = counter;
    return depth++;
}

float WidgetProfiler::end() {
    if (depth == 0) {
        Log::error("WidgetProfiler::end(): stack underflow\n");
        return 0.0f;
    }
    Counter *counter = sections[--depth];
    counter->value += float(clock() - counter->start) * 0.001f * 0.1f;
    counter->timed = 1;
    return counter->value;
}

void WidgetProfiler::set_value(const char *name, const char *text, const char *unit,
                               float graph_value, const vec4 *color) {
    Counter *counter = find(name);
    counter->text = text;
    counter->timed = 0;
    if (unit)
        counter->text += unit;
    if (color == nullptr)
        return;
    counter->value = graph_value;
    start_graph(*counter, color);
}

// The graph value in floating point: an int maximum of 0 divides nothing.
void WidgetProfiler::setValue(const char *name, const char *unit, int value, int max,
                              const vec4 *color) {
    set_value(name, String::format("%d", value).get(), unit, profilerGraphValue(value, max), color);
}

void WidgetProfiler::setValue(const char *name, const char *unit, float value, float max,
                              const vec4 *color) {
    set_value(name, String::format("%.3f", value).get(), unit, profilerGraphValue(value, max),
              color);
}

float WidgetProfiler::getValue(const char *name) const {
    if (name == nullptr)
        name = "";
    const Counter *counter = lookup(name, profilerHash(name));
    return counter ? counter->value : 0.0f;
}

/* Drawing.
 */

void WidgetProfiler::render() {
    raise(this);
    setBlendFunc(GUI_BLEND_NONE, GUI_BLEND_NONE);
    for (const std::unique_ptr<Counter> &counter : counters) {
        if (counter->idle != 0 || !counter->samples)
            continue;
        add_sample(*counter, counter->value * (1.0f / GRAPH_SCALE));
        if (graphs)
            render_graph(*counter);
    }
    render_box();
    age_counters();
}

// From the oldest sample on the left to the newest on the right.
void WidgetProfiler::render_graph(const Counter &counter) {
    int width = getGui()->getWidth(), height = getGui()->getHeight();
    float step = float(width) / float(NUM_SAMPLES - 1);
    beginLines();
    for (int j = 0; j < NUM_SAMPLES; j++) {
        float sample = counter.samples[(counter.position + j) % NUM_SAMPLES];
        addLinePoint(int(float(j) * step), profilerGraphRow(height, sample), counter.color);
    }
    endLines();
}

void WidgetProfiler::render_box() {
    int name_width = 0, text_width = 0, total = 0;
    for (const std::unique_ptr<Counter> &counter : counters) {
        if (counter->idle != 0)
            continue;
        int width = 0, height = 0;
        get_text_size(counter->name.get(), width, height);
        name_width = std::max(name_width, width);
        get_text_size(text_of(*counter).get(), width, height);
        text_width = std::max(text_width, width);
        total += getFontSize();
    }
    int height = getGui()->getHeight();
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    beginTriangles(nullptr);
    renderQuad(0, height - total - 8, name_width + text_width + 8, height,
               vec4(0.0f, 0.0f, 0.0f, 0.75f));
    endTriangles();
    int y = height - total - 4;
    for (const std::unique_ptr<Counter> &counter : counters) {
        if (counter->idle != 0)
            continue;
        render_text(4, y, counter->color, counter->name.get());
        render_text(name_width + 4, y, counter->color, text_of(*counter).get());
        y += getFontSize();
    }
}

// A counter whose section is open stays, however long: the section's end still needs it.
void WidgetProfiler::age_counters() {
    for (int i = int(counters.size()) - 1; i >= 0; i--) {
        Counter *counter = counters[size_t(i)].get();
        if (counter->idle < MAX_IDLE)
            counter->idle++;
        else if (!is_open(counter))
            counters.erase(counters.begin() + i);
    }
}

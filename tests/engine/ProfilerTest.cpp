// The frame profiler with an injected clock on a GUI that records its texts and a
// fixed-function layer that records its batches: smoothing of sections, the stack of open
// sections, statistics and their graphs, the box of values and the removal of idle counters.

#include "engine/Profiler.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

long long profiler_test_now = 0;

long long profilerTestClock() {
    return profiler_test_now;
}

const vec4 PROFILER_RED(1.0f, 0.0f, 0.0f, 1.0f);
const vec4 PROFILER_GREEN(0.0f, 1.0f, 0.0f, 1.0f);

class ProfilerTest : public testing::Test {
protected:
    void SetUp() override {
        profiler_test_now = 0;
        gui.setSize(WIDTH, HEIGHT);
        profiler.setEnabled(1);
    }

    // One frame that times a section of that many microseconds, and its drawing.
    float timedFrame(const char *name, long long usec) {
        profiler.begin(name);
        profiler_test_now += usec;
        float value = profiler.end();
        draw();
        return value;
    }
    void draw() {
        ffp.batches.clear();
        gui.drawn.clear();
        gui.beginFrame(WIDTH, HEIGHT);
        gui.render();
        gui.endFrame();
    }
    std::vector<const RecordingFfp::Batch *> lineBatches() const {
        std::vector<const RecordingFfp::Batch *> lines;
        for (const RecordingFfp::Batch &batch : ffp.batches) {
            if (batch.lines)
                lines.push_back(&batch);
        }
        return lines;
    }
    // The texts drawn for the counter of that name: its name and its value.
    std::string shownText(const std::string &name) const {
        for (size_t i = 0; i + 1 < gui.drawn.size(); i++) {
            if (gui.drawn[i].text == name)
                return gui.drawn[i + 1].text;
        }
        return "(not shown)";
    }

    // A step of 2 pixels between samples.
    static constexpr int WIDTH = 1022;
    static constexpr int HEIGHT = 600;

    RecordingFfp ffp;
    FixedFontGui gui;
    Profiler profiler{&gui, "profiler.ttf", 13, profilerTestClock};
    LogRecorder log;
};

// Each frame keeps 0.9 of the value and adds a tenth of the frame's time: the value after n
// frames of t milliseconds is t (1 - 0.9^n).
TEST_F(ProfilerTest, ASectionOfTenMillisecondsAFrameSettlesOnIt) {
    for (int n = 1; n <= 150; n++) {
        float value = timedFrame("Section: ", 10000);
        ASSERT_NEAR(value, 10.0 * (1.0 - std::pow(0.9, n)), 1e-4) << n;
    }
    EXPECT_EQ(shownText("Section: "), "10.000ms");
    EXPECT_NEAR(profiler.getValue("Section: "), 10.0f, 1e-4f);
    // Two sections of one name in a frame add up.
    profiler.begin("Twice: ");
    profiler_test_now += 3000;
    profiler.end();
    profiler.begin("Twice: ");
    profiler_test_now += 2000;
    EXPECT_NEAR(profiler.end(), 0.5f, 1e-6f);
}

TEST_F(ProfilerTest, DecaysOnlyWhenUsedAgainAndGoesSeventeenDrawingsAfterItsLastUse) {
    timedFrame("A: ", 10000);
    for (int drawing = 1; drawing <= 16; drawing++) {
        draw();
        EXPECT_EQ(profiler.getValue("A: "), 1.0f) << drawing;
        EXPECT_EQ(shownText("A: "), "(not shown)");
    }
    draw();
    EXPECT_EQ(profiler.getWidget()->getNumCounters(), 0);

    timedFrame("B: ", 10000);
    draw();
    draw();
    EXPECT_FLOAT_EQ(timedFrame("B: ", 0), 0.9f);
    EXPECT_FLOAT_EQ(timedFrame("B: ", 0), 0.81f);
    // Used twice before a drawing: the value decays once.
    profiler.begin("B: ");
    profiler.end();
    profiler.begin("B: ");
    EXPECT_FLOAT_EQ(profiler.end(), 0.729f);
}

TEST_F(ProfilerTest, TheSixtyFifthSectionIsRefusedAndItsEndClosesTheSixtyFourth) {
    for (int i = 0; i < WidgetProfiler::MAX_SECTIONS; i++)
        EXPECT_EQ(profiler.begin(("s" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(profiler.begin("s64"), -1);
    EXPECT_EQ(log.errors, "WidgetProfiler::begin(): stack overflow\n");
    EXPECT_EQ(profiler.getWidget()->getNumCounters(), 64);
    profiler_test_now += 1000;
    EXPECT_FLOAT_EQ(profiler.end(), 0.1f);
    EXPECT_FLOAT_EQ(profiler.getValue("s63"), 0.1f);
    for (int i = 0; i < WidgetProfiler::MAX_SECTIONS - 1; i++)
        EXPECT_GT(profiler.end(), 0.0f);
    log.errors.clear();
    EXPECT_EQ(profiler.end(), 0.0f);
    EXPECT_EQ(log.errors, "WidgetProfiler::end(): stack underflow\n");
}

// A section begun and not ended (a script's begin without end) keeps its counter however long
// it stays open, so that its end finds it.
TEST_F(ProfilerTest, ACounterWhoseSectionIsOpenStays) {
    profiler.begin("Open: ");
    for (int drawing = 0; drawing < 100; drawing++)
        draw();
    EXPECT_EQ(profiler.getWidget()->getNumCounters(), 1);
    profiler_test_now += 5000;
    EXPECT_FLOAT_EQ(profiler.end(), 0.5f);
    draw();
    EXPECT_EQ(profiler.getWidget()->getNumCounters(), 0);
}

// The graph value is value / max * 50 in floating point, 0 for a maximum that is not positive
// and without a colour.
TEST_F(ProfilerTest, StatisticsShowTheirValueAndUnit) {
    using Set = std::function<void(const char *name)>;
    struct Case {
        Set set;
        const char *shown;
        float graph_value;
    };
    const Case cases[] = {
        {[&](const char *n) { profiler.setValue(n, "ms", 30, 60, &PROFILER_RED); }, "30ms", 25.0f},
        {[&](const char *n) { profiler.setValue(n, nullptr, -7, 0, &PROFILER_RED); }, "-7", 0.0f},
        {[&](const char *n) { profiler.setValue(n, "", 9, -3, &PROFILER_RED); }, "9", 0.0f},
        {[&](const char *n) { profiler.setValue(n, "MB", 12.5f, 50.0f, &PROFILER_RED); },
         "12.500MB", 12.5f},
        {[&](const char *n) { profiler.setValue(n, "x", 3.0f, 0.0f, &PROFILER_RED); }, "3.000x",
         0.0f},
        {[&](const char *n) { profiler.setValue(n, "ms", 30, 60); }, "30ms", 0.0f},
        {[&](const char *n) { profiler.setValue(n, "", 2000000000, 1, &PROFILER_RED); },
         "2000000000", 1e11f},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].shown);
        std::string name = "S" + std::to_string(i) + ": ";
        cases[i].set(name.c_str());
        draw();
        EXPECT_EQ(shownText(name), cases[i].shown);
        EXPECT_FLOAT_EQ(profiler.getValue(name.c_str()), cases[i].graph_value);
    }
}

// Expected points: x = j W / 511, y = H - H sample, oldest sample first, as one line strip.
TEST_F(ProfilerTest, ThirtyOfSixtyIsDrawnAtHalfTheScreenHeight) {
    profiler.setValue("Half: ", "ms", 30, 60, &PROFILER_RED);
    draw();
    std::vector<const RecordingFfp::Batch *> lines = lineBatches();
    ASSERT_EQ(lines.size(), 1u);
    const RecordingFfp::Batch &graph = *lines[0];
    ASSERT_EQ(graph.vertices.size(), 512u);
    for (size_t v = 0; v < graph.vertices.size(); v++) {
        int j = int(v);
        // The first use wrote 0, this drawing 0.5; the rest of the history is 0.
        float sample = j == 511 ? 0.5f : 0.0f;
        EXPECT_EQ(graph.vertices[v].position[0], float(j * 2)) << v;
        EXPECT_EQ(graph.vertices[v].position[1], HEIGHT - HEIGHT * sample) << v;
        EXPECT_EQ(graph.vertices[v].color[0], 255);
        EXPECT_EQ(graph.vertices[v].color[1], 0);
    }
    EXPECT_EQ(graph.vertices.back().position[1], 300.0f);
    ASSERT_EQ(graph.indices.size(), 2u * 511u);
    for (size_t i = 0; i < graph.indices.size(); i++)
        EXPECT_EQ(graph.indices[i], int(i / 2 + i % 2)) << i;
    EXPECT_EQ(graph.mode, 0);
}

// Values far above the maximum or not numbers still give rows of pixels.
TEST_F(ProfilerTest, ExtremeStatisticsStayOnRowsOfPixels) {
    const float values[] = {1e30f, -1e30f, NAN, INFINITY};
    for (float value : values) {
        SCOPED_TRACE(value);
        profiler.setValue("X: ", "", value, 1.0f, &PROFILER_RED);
        draw();
        std::vector<const RecordingFfp::Batch *> lines = lineBatches();
        ASSERT_EQ(lines.size(), 1u);
        float y = lines[0]->vertices.back().position[1];
        EXPECT_TRUE(std::fabs(y) <= 1e6f) << y;
    }
}

TEST_F(ProfilerTest, TheFirstColourStartsTheGraphAndLaterOnesAreIgnored) {
    struct Step {
        const vec4 *color;
        size_t graphs;
        int red;
    };
    const Step steps[] = {{nullptr, 0, 0}, {&PROFILER_RED, 1, 255}, {&PROFILER_GREEN, 1, 255}};
    for (const Step &step : steps) {
        profiler.setValue("Late: ", "", 5, 10, step.color);
        draw();
        std::vector<const RecordingFfp::Batch *> lines = lineBatches();
        ASSERT_EQ(lines.size(), step.graphs);
        if (step.graphs) {
            EXPECT_EQ(lines[0]->vertices.back().color[0], step.red);
        }
    }
    // Sections take their colour the same way; only counters used since the last drawing draw
    // their graphs.
    profiler.begin("Section: ");
    profiler.end();
    profiler.begin("Section: ", &PROFILER_GREEN);
    profiler.end();
    draw();
    std::vector<const RecordingFfp::Batch *> lines = lineBatches();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->vertices.back().color[1], 255);
}

// The box at the bottom left holds the used counters' names and values, one font size apart.
TEST_F(ProfilerTest, TheBoxListsTheUsedCountersAndGraphsFollowTheSwitch) {
    for (int graphs : {1, 0}) {
        SCOPED_TRACE(graphs);
        profiler.setGraphs(graphs);
        profiler.setValue("Heap: ", "MB", 1.5f, 0.0f);
        profiler.setValue("Present: ", "ms", 5.0f, 50.0f, &PROFILER_GREEN);
        draw();
        EXPECT_EQ(lineBatches().size(), size_t(graphs));
        // Names 6 and 9 bytes, texts 7 bytes: 6.5 pixels a byte at size 13.
        const int name_width = 9 * 13 / 2, text_width = 7 * 13 / 2, total = 2 * 13;
        const RecordingFfp::Batch &box = ffp.batches.back();
        ASSERT_FALSE(box.lines);
        ASSERT_EQ(box.vertices.size(), 4u);
        EXPECT_EQ(box.vertices[0].position[1], float(HEIGHT - total - 8));
        EXPECT_EQ(box.vertices[2].position[0], float(name_width + text_width + 8));
        EXPECT_EQ(box.vertices[2].position[1], float(HEIGHT));
        EXPECT_EQ(box.vertices[0].color[3], 191);
        // No blending for the graphs, alpha blending for the box and the texts.
        auto off = std::find(gui.blending.rbegin(), gui.blending.rend(), std::make_pair(0, 0));
        ASSERT_NE(off, gui.blending.rend());
        ASSERT_NE(off, gui.blending.rbegin());
        for (auto after = gui.blending.rbegin(); after != off; ++after)
            EXPECT_EQ(*after, std::make_pair(int(GUI_BLEND_SRC_ALPHA),
                                             int(GUI_BLEND_ONE_MINUS_SRC_ALPHA)));
        ASSERT_EQ(gui.drawn.size(), 4u);
        // Plain text sits a quarter of its size less one pixel above its place.
        const int y = HEIGHT - total - 4 - (13 / 4 - 1);
        const vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
        const FixedFontText expected[] = {
            {4, y, 13, "Heap: ", white, 0, 0},
            {name_width + 4, y, 13, "1.500MB", white, 0, 0},
            {4, y + 13, 13, "Present: ", PROFILER_GREEN, 0, 0},
            {name_width + 4, y + 13, 13, "5.000ms", PROFILER_GREEN, 0, 0}};
        for (size_t i = 0; i < 4; i++) {
            EXPECT_EQ(gui.drawn[i].text, expected[i].text);
            EXPECT_EQ(gui.drawn[i].x, expected[i].x) << i;
            EXPECT_EQ(gui.drawn[i].y, expected[i].y) << i;
            EXPECT_EQ(gui.drawn[i].size, 13);
            EXPECT_EQ(gui.drawn[i].color.y, expected[i].color.y) << i;
            EXPECT_EQ(gui.drawn[i].color.x, expected[i].color.x) << i;
        }
    }
}

TEST_F(ProfilerTest, WhileDisabledNothingIsMeasuredOrShown) {
    EXPECT_EQ(gui.isChild(profiler.getWidget()), 1);
    profiler.setEnabled(0);
    EXPECT_EQ(gui.isChild(profiler.getWidget()), 0);
    EXPECT_EQ(profiler.begin("Off: "), -1);
    profiler_test_now += 1000;
    EXPECT_EQ(profiler.end(), 0.0f);
    profiler.setValue("Off: ", "", 1, 1, &PROFILER_RED);
    EXPECT_EQ(profiler.getValue("Off: "), 0.0f);
    profiler.setEnabled(2);
    EXPECT_EQ(profiler.isEnabled(), 1);
    EXPECT_EQ(gui.getNumChilds(), 1);
    EXPECT_EQ(profiler.getWidget()->getNumCounters(), 0);
    EXPECT_EQ(log.errors, "");
}

} // namespace

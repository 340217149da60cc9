// The analyzer on an injected clock whose ticks are microseconds: the report's format and the
// exact arithmetic of nesting, accumulation and reset. The time-stamp counter itself is only
// checked to time a call at all: how long a sleep takes is not a test's business.

#include "engine/EngineAnalyzer.h"

#include "corelib/Timer.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "tests/support/ConsoleLines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string HEADER = "    total     self                 total      self\n"
                           "   seconds   seconds     calls    ms/call    ms/call  name\n";

struct Row {
    double total, self;
    int calls;
    double total_per_call, self_per_call;
    std::string name;
};

struct Report {
    std::string text;
    std::vector<Row> rows;
    std::map<std::string, Row> byName;
};

Report parse(const std::string &text) {
    Report report{text, {}, {}};
    std::istringstream lines(text.substr(std::min(text.size(), HEADER.size())));
    for (std::string line; std::getline(lines, line);) {
        Row row;
        int name_at = 0;
        sscanf(line.c_str(), "%lf %lf %d %lf %lf  %n", &row.total, &row.self, &row.calls,
               &row.total_per_call, &row.self_per_call, &name_at);
        row.name = line.substr(size_t(name_at));
        report.rows.push_back(row);
        report.byName[row.name] = row;
    }
    return report;
}

// The report through the command the analyzer registered, into a file.
Report analyze(EngineAnalyzer &analyzer) {
    std::string path = testing::TempDir() + "analyze_" + std::to_string(getpid()) + ".txt";
    char name[] = "engine_analyze";
    std::vector<char *> argv = {name, path.data()};
    analyzer.engine_analyze(2, argv.data());
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    unlink(path.c_str());
    return parse(text.str());
}

// A clock that the tests move by hand: one tick is a microsecond, and every report's
// calibration is counted.
struct HandClock {
    static inline std::atomic<unsigned long long> now = 0;
    static inline std::atomic<int> calibrations = 0;
    static unsigned long long ticks() { return now; }
    static double secondsPerTick() {
        calibrations++;
        return 0.000001;
    }
};

constexpr EngineAnalyzer::Clock HAND_CLOCK = {HandClock::ticks, HandClock::secondsPerTick};

int leafKey, parentKey, outerKey, innerKey, recursiveKey;

void leaf(EngineAnalyzer &analyzer, int usec) {
    analyzer.beginFunction("leaf", &leafKey);
    HandClock::now += usec;
    analyzer.endFunction(&leafKey);
}

// 0.5 ms of its own around a 2 ms leaf.
void parent(EngineAnalyzer &analyzer) {
    analyzer.beginFunction("parent", &parentKey);
    HandClock::now += 500;
    leaf(analyzer, 2000);
    analyzer.endFunction(&parentKey);
}

// The analyzer registers its command with the console and prints there in the text colour.
TEST(EngineAnalyzer, NothingRecordedPrintsTheHeaderOnConsole) {
    Console console(nullptr);
    auto *view = new ConsoleLines();
    console.init(view);
    {
        EngineAnalyzer analyzer;
        EXPECT_TRUE(console.isCommand("engine_analyze"));
        console.run("engine_analyze");
        console.update();
        EXPECT_EQ(view->text(ConsoleView::COLOR_TEXT), HEADER);
    }
    EXPECT_FALSE(console.isCommand("engine_analyze"));
}

TEST(EngineAnalyzer, WithoutConsoleTheReportGoesToStandardOutput) {
    EngineAnalyzer analyzer;
    char name[] = "engine_analyze";
    char *argv[] = {name};
    testing::internal::CaptureStdout();
    analyzer.engine_analyze(1, argv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), HEADER);
}

TEST(EngineAnalyzer, ChildTimeIsSubtractedFromTheCallersSelf) {
    EngineAnalyzer analyzer(HAND_CLOCK);
    for (int i = 0; i < 4; i++)
        parent(analyzer);
    Report report = analyze(analyzer);
    ASSERT_EQ(report.rows.size(), 2u) << report.text;
    const Row &child = report.rows[0], &caller = report.rows[1];
    EXPECT_EQ(child.name, "leaf");
    EXPECT_EQ(caller.name, "parent");
    EXPECT_EQ(child.calls, 4);
    EXPECT_EQ(caller.calls, 4);
    EXPECT_DOUBLE_EQ(child.total, 0.008);
    EXPECT_DOUBLE_EQ(child.self, 0.008);
    EXPECT_DOUBLE_EQ(caller.total, 0.010);
    EXPECT_DOUBLE_EQ(caller.self, 0.002);
}

// Sorted by self time; the per-call columns in milliseconds.
TEST(EngineAnalyzer, LinesFollowTheTableFormat) {
    EngineAnalyzer analyzer(HAND_CLOCK);
    for (int i = 0; i < 4; i++)
        parent(analyzer);
    EXPECT_EQ(analyze(analyzer).text,
              HEADER + "     0.008     0.008         4     2.0000     2.0000  leaf\n"
                       "     0.010     0.002         4     2.5000     0.5000  parent\n");
}

// The time-stamp counter times a call that sleeps: some time, whatever the machine's load.
TEST(EngineAnalyzer, TheTimeStampCounterTimesACall) {
    EngineAnalyzer analyzer;
    analyzer.beginFunction("sleeper", &leafKey);
    Timer::usleep(2000);
    analyzer.endFunction(&leafKey);
    Report report = analyze(analyzer);
    ASSERT_EQ(report.rows.size(), 1u) << report.text;
    EXPECT_EQ(report.rows[0].calls, 1);
    EXPECT_GT(report.rows[0].total, 0.0);
    EXPECT_EQ(report.rows[0].self, report.rows[0].total);
}

TEST(EngineAnalyzer, ReportResetsTheCounters) {
    EngineAnalyzer analyzer(HAND_CLOCK);
    for (int i = 0; i < 4; i++)
        parent(analyzer);
    Report first = analyze(analyzer);
    leaf(analyzer, 0);
    Report second = analyze(analyzer);
    EXPECT_EQ(first.byName["leaf"].calls, 4);
    ASSERT_EQ(second.rows.size(), 1u) << second.text;
    EXPECT_EQ(second.rows[0].name, "leaf");
    EXPECT_EQ(second.rows[0].calls, 1);
}

// An open call keeps its record out of the report and its counters intact; recursion deeper
// than the inline stamp room counts every level.
TEST(EngineAnalyzer, OpenCallsWaitForTheirEnd) {
    EngineAnalyzer analyzer(HAND_CLOCK);
    analyzer.beginFunction("outer", &outerKey);
    analyzer.beginFunction("inner", &innerKey);
    HandClock::now += 3000;
    analyzer.endFunction(&innerKey);
    // Six levels, each 1 ms longer than the one inside it: 1 + 2 + ... + 6 ms.
    for (int i = 0; i < 6; i++) {
        analyzer.beginFunction("recursive", &recursiveKey);
        HandClock::now += 500;
    }
    for (int i = 0; i < 6; i++) {
        HandClock::now += 500;
        analyzer.endFunction(&recursiveKey);
    }
    int calibrations = HandClock::calibrations;
    Report during = analyze(analyzer);
    HandClock::now += 1000;
    analyzer.endFunction(&outerKey);
    Report after = analyze(analyzer);

    EXPECT_EQ(HandClock::calibrations, calibrations + 2);
    EXPECT_EQ(during.byName.count("outer"), 0u);
    EXPECT_EQ(during.byName["inner"].calls, 1);
    EXPECT_DOUBLE_EQ(during.byName["inner"].total, 0.003);
    EXPECT_EQ(during.byName["recursive"].calls, 6);
    EXPECT_DOUBLE_EQ(during.byName["recursive"].total, 0.021);
    // Each level's self time is its own millisecond.
    EXPECT_DOUBLE_EQ(during.byName["recursive"].self, 0.006);
    ASSERT_EQ(after.rows.size(), 1u) << after.text;
    const Row &outer = after.rows[0];
    EXPECT_EQ(outer.name, "outer");
    EXPECT_EQ(outer.calls, 1);
    // 3 ms in inner, 6 ms in the outermost recursive level, 1 ms of its own.
    EXPECT_DOUBLE_EQ(outer.total, 0.010);
    EXPECT_DOUBLE_EQ(outer.self, 0.001);
}

TEST(EngineAnalyzer, ThreadsRecordEveryCall) {
    EngineAnalyzer analyzer(HAND_CLOCK);
    static int keys[4];
    const char *names[4] = {"t0", "t1", "t2", "t3"};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; i++) {
                analyzer.beginFunction(names[t], &keys[t]);
                analyzer.endFunction(&keys[t]);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    Report report = analyze(analyzer);
    for (const char *name : names)
        EXPECT_EQ(report.byName[name].calls, 1000) << name;
}

TEST(EngineAnalyzer, UnwritableFileIsReported) {
    Engine engine;
    EngineAnalyzer analyzer;
    char name[] = "engine_analyze";
    char path[] = "/nonexistent-directory/report.txt";
    char *argv[] = {name, path};
    testing::internal::CaptureStderr();
    analyzer.engine_analyze(2, argv);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string(engine.getError().get())
                  .find("EngineAnalyzer::engine_analyze(): can't create "
                        "\"/nonexistent-directory/report.txt\" file"),
              std::string::npos);
}

struct FatalCase {
    const char *name;
    int begins, ends;
    const char *message;
};

TEST(EngineAnalyzer, UnbalancedEndIsFatal) {
    const FatalCase cases[] = {
        {"never begun", 0, 1, "EngineAnalyzer::endFunction\\(\\): can't find 0x[0-9a-f]+ function"},
        {"ended twice", 1, 2, "EngineAnalyzer::endFunction\\(\\): stack underflow"},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const FatalCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                EngineAnalyzer analyzer;
                for (int i = 0; i < c.begins; i++)
                    analyzer.beginFunction("f", &leafKey);
                for (int i = 0; i < c.ends; i++)
                    analyzer.endFunction(&leafKey);
            },
            testing::ExitedWithCode(1), c.message);
    }
}

} // namespace

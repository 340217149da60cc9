// The analyzer on the real time-stamp counter: the report's format and the arithmetic of
// nesting, accumulation and reset. Times are only compared with each other, within the
// rounding of the printed columns, except where a sleep makes a lower bound certain.

#include "engine/EngineAnalyzer.h"

#include "corelib/Timer.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "tests/support/ConsoleLines.h"

#include <gtest/gtest.h>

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

// Each printed column is rounded to its last digit: seconds to 0.0005, milliseconds to 0.00005.
constexpr double SECONDS_ROUNDING = 0.0005;

int leafKey, parentKey, outerKey, innerKey, recursiveKey;

void leaf(EngineAnalyzer &analyzer, int usec) {
    analyzer.beginFunction("leaf", &leafKey);
    Timer::usleep(usec);
    analyzer.endFunction(&leafKey);
}

void parent(EngineAnalyzer &analyzer) {
    analyzer.beginFunction("parent", &parentKey);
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
    EngineAnalyzer analyzer;
    for (int i = 0; i < 4; i++)
        parent(analyzer);
    Report report = analyze(analyzer);
    ASSERT_EQ(report.rows.size(), 2u) << report.text;
    const Row &child = report.rows[0], &caller = report.rows[1];
    EXPECT_EQ(child.name, "leaf");
    EXPECT_EQ(caller.name, "parent");
    EXPECT_EQ(child.calls, 4);
    EXPECT_EQ(caller.calls, 4);
    // Four sleeps of at least 2 ms each.
    EXPECT_GE(child.self, 0.006);
    EXPECT_NEAR(child.self, child.total, 2 * SECONDS_ROUNDING);
    EXPECT_NEAR(caller.self, caller.total - child.total, 3 * SECONDS_ROUNDING);
    EXPECT_GE(caller.total + SECONDS_ROUNDING, child.total);
}

TEST(EngineAnalyzer, LinesFollowTheTableFormat) {
    EngineAnalyzer analyzer;
    for (int i = 0; i < 3; i++)
        parent(analyzer);
    Report report = analyze(analyzer);
    ASSERT_EQ(report.text.substr(0, HEADER.size()), HEADER);
    std::string expected = HEADER;
    for (const Row &row : report.rows) {
        char line[256];
        snprintf(line, sizeof(line), " %9.3f %9.3f %9d %10.4f %10.4f  %s\n", row.total, row.self,
                 row.calls, row.total_per_call, row.self_per_call, row.name.c_str());
        expected += line;
        // Per-call columns come from the unrounded seconds.
        EXPECT_NEAR(row.total_per_call, row.total * 1000 / row.calls,
                    SECONDS_ROUNDING * 1000 / row.calls + 0.00005);
        EXPECT_NEAR(row.self_per_call, row.self * 1000 / row.calls,
                    SECONDS_ROUNDING * 1000 / row.calls + 0.00005);
    }
    EXPECT_EQ(report.text, expected);
}

TEST(EngineAnalyzer, ReportResetsTheCounters) {
    EngineAnalyzer analyzer;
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
    EngineAnalyzer analyzer;
    analyzer.beginFunction("outer", &outerKey);
    analyzer.beginFunction("inner", &innerKey);
    Timer::usleep(3000);
    analyzer.endFunction(&innerKey);
    for (int i = 0; i < 6; i++)
        analyzer.beginFunction("recursive", &recursiveKey);
    for (int i = 0; i < 6; i++)
        analyzer.endFunction(&recursiveKey);
    Report during = analyze(analyzer);
    analyzer.endFunction(&outerKey);
    Report after = analyze(analyzer);

    EXPECT_EQ(during.byName.count("outer"), 0u);
    EXPECT_EQ(during.byName["inner"].calls, 1);
    EXPECT_EQ(during.byName["recursive"].calls, 6);
    ASSERT_EQ(after.rows.size(), 1u) << after.text;
    const Row &outer = after.rows[0];
    EXPECT_EQ(outer.name, "outer");
    EXPECT_EQ(outer.calls, 1);
    // The first report's calibration sleep ran inside outer's call.
    EXPECT_GE(outer.total, 0.09);
    // The two reports convert ticks to seconds with calibrations of their own, which differ by
    // a few percent on a loaded machine; the children's time is at least the 3 ms sleep, so a
    // self time that ignored them would still be far outside this margin.
    double children = during.byName["inner"].total + during.byName["recursive"].total;
    EXPECT_NEAR(outer.self, outer.total - children, 4 * SECONDS_ROUNDING + 0.1 * children);
}

TEST(EngineAnalyzer, ThreadsRecordEveryCall) {
    EngineAnalyzer analyzer;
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

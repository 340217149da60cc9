// The engine's report sinks: the on-screen message list and the error text, as the log fills
// them and the frame ages them.

#include "corelib/Log.h"
#include "engine/Engine.h"
#include "tests/support/Deadline.h"
#include "tests/support/LogFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// The first check also needs every earlier test in this program to have destroyed its engine,
// since the pointer has to be null before the constructor sets it.
TEST(Engine, PublishesItselfWhileItExists) {
    EXPECT_EQ(engine_globals.engine, nullptr);
    {
        Engine engine;
        EXPECT_EQ(engine_globals.engine, &engine);
        EXPECT_STREQ(engine.getMessage(), "");
        EXPECT_EQ(engine.getNumMessages(), 0);
    }
    EXPECT_EQ(engine_globals.engine, nullptr);
}

// Log messages reach the engine's list, which drops its oldest entries at the bound. With 40 sent
// and 33 kept, index 0 holds message 7 and index 32 holds message 39, which getMessage() returns
// as the latest.
TEST(Engine, FortyMessagesLeaveTheNewestThirtyThree) {
    Engine engine;
    CaptureStdout();
    for (int i = 0; i < 40; i++)
        Log::message("message %d\n", i);
    GetCapturedStdout();
    ASSERT_EQ(engine.getNumMessages(), 33);
    for (int i = 0; i < 33; i++)
        EXPECT_EQ(std::string(engine.getMessageText(i).get()), "message " + std::to_string(i + 7));
    EXPECT_STREQ(engine.getMessage(), "message 39");
}

// Only one newline goes, so the second one in the text survives. An empty message still takes an
// entry, hence the count of 2.
TEST(Engine, MessageDropsOneTrailingNewline) {
    Engine engine;
    engine.message("two\n\n");
    EXPECT_STREQ(engine.getMessage(), "two\n");
    engine.message("%s", "");
    EXPECT_STREQ(engine.getMessage(), "");
    EXPECT_EQ(engine.getNumMessages(), 2);
}

// Warnings, errors and direct calls append to one text, with nothing put between them. getError()
// hands the text over and clears it, so a second call gives the empty string.
TEST(Engine, ErrorTextAccumulatesUntilTaken) {
    Engine engine;
    CaptureStderr();
    Log::warning("first\n");
    Log::error("second %d\n", 2);
    GetCapturedStderr();
    engine.error("%s", "third");
    EXPECT_STREQ(engine.getError().get(), "first\nsecond 2\nthird");
    EXPECT_STREQ(engine.getError().get(), "");
}

// Scripts and plugins choose the number: outside the command line it is an error and the
// empty string, never a read past the arguments.
TEST(Engine, ArgumentOutsideTheCommandLineIsAnErrorAndEmpty) {
    Engine engine;
    for (int num : {0, 1, -1, INT_MIN, INT_MAX}) {
        CaptureStderr();
        EXPECT_STREQ(engine.getArg(num), "") << num;
        GetCapturedStderr();
        // Taking the text here also empties it, so each round compares its own report alone.
        EXPECT_EQ(std::string(engine.getError().get()),
                  "Engine::getArg(): bad argument number " + std::to_string(num) + "\n");
    }
}

// The frame number at the report, how often the frame then advances, and whether the text is still
// there afterwards.
struct ExpiryCase {
    int reportFrame;
    int framesAfter;
    bool kept;
};

void PrintTo(const ExpiryCase &c, std::ostream *os) {
    *os << "frame " << c.reportFrame << " + " << c.framesAfter;
}

class EngineErrorExpiry : public testing::TestWithParam<ExpiryCase> {};

// The frame advances the frame number (wrapping after 0x3fffffff) and then ages the error text.
TEST_P(EngineErrorExpiry, ExpiresMoreThanFourFramesAfterTheLastReport) {
    Engine engine;
    engine_globals.frame = GetParam().reportFrame;
    CaptureStderr();
    Log::warning("warning\n");
    GetCapturedStderr();
    for (int i = 0; i < GetParam().framesAfter; i++) {
        // The age has to hold across the wrap: four steps from 0x3ffffffe pass 0x3fffffff, 0 and 1
        // and end at 2, where a plain difference of frame numbers would be hugely negative.
        engine_globals.frame = (engine_globals.frame + 1) & 0x3fffffff;
        engine.updateError();
    }
    EXPECT_STREQ(engine.getError().get(), GetParam().kept ? "warning\n" : "");
}

INSTANTIATE_TEST_SUITE_P(Frames, EngineErrorExpiry,
                         testing::Values(ExpiryCase{100, 0, true}, ExpiryCase{100, 4, true},
                                         ExpiryCase{100, 5, false}, ExpiryCase{100, 6, false},
                                         ExpiryCase{0x3ffffffe, 4, true},
                                         ExpiryCase{0x3ffffffe, 6, false}));

TEST(Engine, ALaterReportRestartsTheErrorAge) {
    Engine engine;
    engine.error("old ");
    engine_globals.frame = 4;
    engine.error("new");
    // Frame 8 is four frames after the second report, just inside the limit. The whole text shares
    // the age of its last report, so the older part stays too.
    engine_globals.frame = 8;
    engine.updateError();
    EXPECT_STREQ(engine.getError().get(), "old new");
}

// The elapsed time counts from the younger message, when the older one is already half a second
// old. The alpha is not checked when no message remains.
struct FadeCase {
    float elapsed;
    int remaining;
    float alpha; // of the oldest remaining message
};

void PrintTo(const FadeCase &c, std::ostream *os) {
    *os << c.elapsed << " s";
}

class EngineFade : public testing::TestWithParam<FadeCase> {};

// Two messages, the second half a second younger; the frames advance in steps of 1/8 s.
TEST_P(EngineFade, MessagesFadeOverTheirLastEighthAndVanish) {
    Engine engine;
    engine.message("older");
    // Steps of 1/8 are exact in binary, so the ages add up without rounding and the expiry at one
    // second falls on an exact step.
    for (int i = 0; i < 4; i++)
        engine.updateMessages(0.125f);
    engine.message("younger");
    for (float t = 0.0f; t < GetParam().elapsed; t += 0.125f)
        engine.updateMessages(0.125f);
    ASSERT_EQ(engine.getNumMessages(), GetParam().remaining);
    if (GetParam().remaining > 0) {
        EXPECT_FLOAT_EQ(engine.getMessageAlpha(0), GetParam().alpha);
    }
    if (GetParam().remaining == 1) {
        EXPECT_STREQ(engine.getMessageText(0).get(), "younger");
    }
}

// At 0.375 the older message is 0.875 s old and has 1/8 s left, so its alpha is still 1. At 0.5 it
// reaches one second and goes, and index 0 becomes the younger one.
INSTANTIATE_TEST_SUITE_P(Times, EngineFade,
                         testing::Values(FadeCase{0.0f, 2, 1.0f}, FadeCase{0.375f, 2, 1.0f},
                                         FadeCase{0.5f, 1, 1.0f}, FadeCase{0.875f, 1, 1.0f},
                                         FadeCase{1.0f, 0, 0.0f}));

TEST(Engine, FadeAlphaIsEightTimesTheTimeLeft) {
    Engine engine;
    engine.message("fading");
    // 0.0625 s of the one second is left, and 8 * 0.0625 = 0.5.
    engine.updateMessages(0.9375f);
    EXPECT_FLOAT_EQ(engine.getMessageAlpha(0), 0.5f);
}

// Neither dialog call may consume the pending error text, which getError() still has to return.
TEST(Engine, DialogsWithoutAnywhereToShowKeepTheErrorText) {
    Engine engine;
    engine.error("kept");
    engine.dialogMessage("Title");
    engine.dialogError("Title");
    EXPECT_STREQ(engine.getError().get(), "kept");
}

// Reports from several threads while the frame reads and prunes the engine's sinks: every
// entry lands whole in the file, and the message list keeps its bound.
TEST(Engine, ReportsFromManyThreadsWhileTheFramePrunes) {
    constexpr int THREADS = 4;
    constexpr int REPORTS = 200;
    std::string path = logPath();
    Engine engine;
    ASSERT_EQ(Log::open(path.c_str()), 1);
    CaptureStdout();
    // Each reporter lowers this as its last step, so the loop below keeps reading the sinks while
    // reports can still arrive.
    std::atomic<int> running = THREADS;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([t, &running] {
            for (int i = 0; i < REPORTS; i++)
                Log::message("thread %d & report %d\n", t, i);
            running--;
        });
    }
    finishes([&] {
        while (running > 0) {
            // A zero step runs the pruning without ageing anything, so the list is still full at
            // the final count.
            engine.updateMessages(0.0f);
            engine.updateError();
            int messages = engine.getNumMessages();
            EXPECT_LE(messages, 33);
            // Reporters may add messages between the count and this read, so the text is fetched
            // but not compared.
            if (messages > 0)
                engine.getMessageText(messages - 1);
            engine.getError();
        }
        for (std::thread &thread : threads)
            thread.join();
    });
    // The log is closed only after the reporters are joined, and before the file is read back.
    Log::close();
    GetCapturedStdout();

    std::stringstream text(maskStamps(readFile(path)));
    std::vector<int> next(THREADS, 0);
    int entries = 0;
    for (std::string line; std::getline(text, line);) {
        int thread, report, end = 0;
        // The ampersand is expected in its escaped form. %n does not add to the returned count, so
        // 2 means both numbers were read; end stays 0 unless the closing tag matched too, and
        // comparing it with the line's length rejects anything trailing.
        if (sscanf(line.c_str(), "<div class=\"m\">@ thread %d &amp; report %d</div>%n", &thread,
                   &report, &end) != 2 ||
            end != int(line.size()))
            continue;
        // The thread number indexes next, so a bad one has to stop the test here.
        ASSERT_TRUE(thread >= 0 && thread < THREADS) << line;
        // Threads may interleave freely, but the reports of one thread must appear in the order 0,
        // 1, 2 and so on, without gaps or repeats.
        EXPECT_EQ(report, next[thread]++);
        entries++;
    }
    EXPECT_EQ(entries, THREADS * REPORTS);
    EXPECT_EQ(engine.getNumMessages(), 33);
    EXPECT_EQ(xmllint(path), "");
}

} // namespace

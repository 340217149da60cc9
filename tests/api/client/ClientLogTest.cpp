// Velorin::Log from the application's side: reports reach the engine's HTML log whole and as
// formatted, whatever '%' the formatted text holds, and fatal ends the process with code 1.
// The log is read back by Python's html.parser.

#include "ClientEngine.h"
#include "ClientOracle.h"

#include "Velorin/Engine.h"
#include "Velorin/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ClientLog, ReportsReachTheHtmlLogWholeAndLiteral) {
    std::string long_text;
    for (int i = 0; long_text.size() < 300; i++)
        long_text += "word" + std::to_string(i) + " ";
    ClientEngineFolder folder;
    ASSERT_NE(folder.start(), nullptr);
    Velorin::Log::message("%s\n", long_text.c_str());
    Velorin::Log::warning("%s and %d%%\n", "%d", 50);
    Velorin::Log::error("%s %ld %5.2f|%s|\n", "client", 1L << 40, 3.14159, "ab");
    Velorin::Engine::shutdown();

    std::vector<std::string> entries = engineLogEntries(folder.path + "log.html");
    EXPECT_TRUE(hasLogEntry(entries, "m " + long_text)) << long_text.size() << " bytes";
    EXPECT_TRUE(hasLogEntry(entries, "w %d and 50%"));
    EXPECT_TRUE(hasLogEntry(entries, "e client 1099511627776  3.14|ab|"));
}

TEST(ClientLogDeathTest, FatalEndsTheProcessWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Velorin::Log::fatal("client fatal %d%%\n", 7), testing::ExitedWithCode(1),
                "client fatal 7%");
}

} // namespace

// Velorin::Log from the application's side: reports reach the engine's HTML log whole and as
// formatted, whatever '%' the formatted text holds, and fatal ends the process with code 1.
// The log is read back by Python's html.parser.

#include "ClientEngine.h"
#include "ClientOracle.h"

#include "Velorin/Engine.h"
#include "Velorin/Log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The entries of an HTML log as "<class> <text>", as html.parser reads them, each without its
// time stamp.
std::vector<std::string> clientLogEntries(const std::string &path) {
    std::vector<std::string> answer = askOracle("html", {path});
    std::vector<std::string> entries;
    std::istringstream words(answer[0]);
    for (std::string word; words >> word;) {
        std::string text;
        for (size_t i = 2; i + 1 < word.size(); i += 2)
            text += char(std::stoi(word.substr(i, 2), nullptr, 16));
        if (text.size() >= 9 && text[2] == ':' && text[5] == ':' && text[8] == ' ')
            text.erase(0, 9);
        entries.push_back(word.substr(0, 1) + " " + text);
    }
    return entries;
}

bool hasEntry(const std::vector<std::string> &entries, const std::string &entry) {
    for (const std::string &e : entries) {
        if (e == entry)
            return true;
    }
    return false;
}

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

    std::vector<std::string> entries = clientLogEntries(folder.path + "log.html");
    EXPECT_TRUE(hasEntry(entries, "m " + long_text)) << long_text.size() << " bytes";
    EXPECT_TRUE(hasEntry(entries, "w %d and 50%"));
    EXPECT_TRUE(hasEntry(entries, "e client 1099511627776  3.14|ab|"));
}

TEST(ClientLogDeathTest, FatalEndsTheProcessWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Velorin::Log::fatal("client fatal %d%%\n", 7), testing::ExitedWithCode(1),
                "client fatal 7%");
}

} // namespace

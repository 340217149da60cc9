// The engine-side singletons from the application's side: the fixed-function layer's batch,
// the game clock, the configuration (its saved file read back by Python's xml.etree), the
// console with commands of the application's own, and console variables declared by the
// application, one of them a static object that takes its saved value from a configuration
// Python wrote.

#include "ClientEngine.h"
#include "ClientOracle.h"

#include "Velorin/Config.h"
#include "Velorin/Console.h"
#include "Velorin/Engine.h"
#include "Velorin/Ffp.h"
#include "Velorin/Game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Made before any engine starts, saved in the configuration (flag 1).
Velorin::ConsoleVariableInt client_saved("client_saved", "a saved client setting", 1, 0, 0, 100);

std::vector<std::string> commands_run;

void recordCommand(int argc, char **argv) {
    std::string line = "args";
    for (int i = 0; i < argc; i++)
        line += std::string(" ") + argv[i];
    commands_run.push_back(line);
}

void recordCommandData(int argc, char **argv, void *data) {
    commands_run.push_back(std::string(static_cast<const char *>(data)) + " " +
                           std::to_string(argc) + " " + argv[argc - 1]);
}

// The singletons of one engine run: one object per family, of its hidden class, the same from
// every get; after shutdown get builds a new one for the next engine.
TEST(ClientSingletons, GetReturnsOneObjectPerEngineRun) {
    ClientEngineFolder folder;
    ASSERT_NE(folder.start(), nullptr);
    EXPECT_EQ(Velorin::Game::get(), Velorin::Game::get());
    EXPECT_EQ(Velorin::Config::get(), Velorin::Config::get());
    EXPECT_EQ(Velorin::Console::get(), Velorin::Console::get());
    EXPECT_STREQ(typeid(*Velorin::Game::get()).name(), "N7Velorin13GameInterfaceE");
    EXPECT_STREQ(typeid(*Velorin::Config::get()).name(), "N7Velorin15ConfigInterfaceE");
    EXPECT_STREQ(typeid(*Velorin::Console::get()).name(), "N7Velorin16ConsoleInterfaceE");
    EXPECT_EQ(Velorin::Ffp::get(), Velorin::Ffp::get());
    EXPECT_STREQ(typeid(*Velorin::Ffp::get()).name(), "N7Velorin12FfpInterfaceE");

    // Without a graphics back end a batch is collected and dropped.
    Velorin::Ffp *ffp = Velorin::Ffp::get();
    ffp->beginTriangles();
    ffp->addQuadIndices(2);
    for (int i = 0; i < 8; i++)
        ffp->addVertex(float(i), 0.0f, 0.0f);
    EXPECT_EQ(ffp->getNumIndices(), 12);
    EXPECT_EQ(ffp->getNumVertices(), 8);
    ffp->endTriangles();

    struct Clock {
        const char *name;
        std::function<void()> set;
        std::function<float()> get;
        float expected;
    };
    Velorin::Game *game = Velorin::Game::get();
    // The engine's clock rules: a fixed ifps stands for the frame time, both scaled, and a
    // stopped game's frame time is 0.
    const Clock clocks[] = {
        {"enabled", [=] { game->setEnabled(1); }, [=] { return float(game->isEnabled()); }, 1},
        {"frame", [=] { game->setFrame(42); }, [=] { return float(game->getFrame()); }, 42},
        {"ifps", [=] { game->setIFps(0.025f); }, [=] { return game->getIFps(); }, 0.025f},
        {"ftime under a fixed ifps", [=] { game->setFTime(0.5f); },
         [=] { return game->getFTime(); }, 0.025f},
        {"scale", [=] { game->setScale(2.0f); }, [=] { return game->getScale(); }, 2.0f},
        {"scaled ifps", [] {}, [=] { return game->getIFps(); }, 0.05f},
        {"time", [=] { game->setTime(12.5f); }, [=] { return game->getTime(); }, 12.5f},
        {"stopped", [=] { game->setEnabled(0); }, [=] { return game->getFTime(); }, 0.0f},
    };
    for (const Clock &clock : clocks) {
        clock.set();
        EXPECT_FLOAT_EQ(clock.get(), clock.expected) << clock.name;
    }
    Velorin::Engine::shutdown();

    // The next engine's game is a new, working object over the new engine's clock.
    ClientEngineFolder again;
    ASSERT_NE(again.start(), nullptr);
    Velorin::Game::get()->setFrame(7);
    EXPECT_EQ(Velorin::Game::get()->getFrame(), 7);
    EXPECT_EQ(Velorin::Game::get()->getScale(), 1.0f);
    Velorin::Engine::shutdown();
}

TEST(ClientSingletons, ConfigItemsAreSavedAndMissingOnesReported) {
    ClientEngineFolder folder;
    askOracle("config", {folder.path + "velorin.cfg client_saved int 7"});
    ASSERT_NE(folder.start(), nullptr);
    // The static variable took its saved value when the console was made.
    EXPECT_EQ(client_saved.get(), 7);
    client_saved = 9;

    Velorin::Config *config = Velorin::Config::get();
    config->setBool("client_bool", 1);
    config->setInt("client_int", -12);
    config->setFloat("client_float", 0.25f);
    config->setString("client_string", "caf\xc3\xa9 <&>");
    config->setInt("client_gone", 1);
    config->remove("client_gone");
    EXPECT_EQ(config->isExist("client_int"), 1);
    EXPECT_EQ(config->isExist("client_gone"), 0);
    EXPECT_EQ(config->getBool("client_bool"), 1);
    EXPECT_EQ(config->getInt("client_int"), -12);
    EXPECT_EQ(config->getFloat("client_float"), 0.25f);
    EXPECT_STREQ(config->getString("client_string"), "caf\xc3\xa9 <&>");
    EXPECT_EQ(config->getInt("client_missing"), 0);
    EXPECT_EQ(config->getFloat("client_string"), 0.0f);
    EXPECT_STREQ(config->getString("client_missing"), "");
    Velorin::Engine::shutdown();

    std::vector<std::string> log = engineLogEntries(folder.path + "log.html");
    EXPECT_TRUE(hasLogEntry(log, "e Config::getInt(): can't find \"client_missing\" int item "
                                 "in config"));
    EXPECT_TRUE(hasLogEntry(log, "e Config::getFloat(): can't find \"client_string\" float "
                                 "item in config"));
    EXPECT_TRUE(hasLogEntry(log, "e Config::getString(): can't find \"client_missing\" string "
                                 "item in config"));
    std::string items = askOracle("items", {folder.path + "velorin.cfg"})[0] + " ";
    const std::string saved[] = {"client_bool:bool:31", "client_int:int:2d3132",
                                 "client_string:string:" + hexOf("caf\xc3\xa9 <&>"),
                                 "client_saved:int:39"};
    for (const std::string &item : saved)
        EXPECT_NE(items.find(item + " "), std::string::npos) << item << " in " << items;
    EXPECT_EQ(items.find("client_gone"), std::string::npos);
    EXPECT_NE(items.find("client_float:float:"), std::string::npos);
}

TEST(ClientSingletons, ConsoleRunsTheApplicationsCommandsAndVariables) {
    ClientEngineFolder folder;
    ASSERT_NE(folder.start(), nullptr);
    Velorin::Console *console = Velorin::Console::get();
    static char data[] = "data";
    commands_run.clear();
    EXPECT_EQ(console->addCommand("client_args", "words", &recordCommand), 1);
    EXPECT_EQ(console->addCommand("client_data", "words and data", &recordCommandData, data), 1);
    // A taken name keeps its first command.
    EXPECT_EQ(console->addCommand("client_args", "again", &recordCommandData, data), 0);
    EXPECT_EQ(console->isCommand("client_args"), 1);
    console->run("client_args one two");
    console->run("client_data x y z");
    EXPECT_TRUE(commands_run.empty());
    console->update();
    EXPECT_EQ(commands_run,
              (std::vector<std::string>{"args client_args one two", "data 4 z"}));
    EXPECT_EQ(console->removeCommand("client_data"), 1);
    EXPECT_EQ(console->removeCommand("client_data"), 0);
    EXPECT_EQ(console->isCommand("client_data"), 0);

    Velorin::ConsoleVariableInt count("client_count", "", 0, 5, 0, 10);
    Velorin::ConsoleVariableFloat ratio("client_ratio", "", 0, 0.5f, -1.0f, 1.0f);
    Velorin::ConsoleVariableString label("client_label", "", 0, "first");
    struct Setting {
        const char *name;
        std::function<void()> set;
        std::function<std::string()> get;
        std::string expected;
    };
    const Setting settings[] = {
        {"int within", [&] { count = 7; }, [&] { return std::to_string(count.get()); }, "7"},
        {"int above", [&] { count.set(20); }, [&] { return std::to_string(int(count)); }, "10"},
        {"int below", [&] { count = -3; }, [&] { return std::to_string(count.get()); }, "0"},
        {"float above", [&] { ratio = 4.0f; }, [&] { return std::to_string(ratio.get()); },
         std::to_string(1.0f)},
        {"float NaN", [&] { ratio.set(std::nanf("")); },
         [&] { return std::to_string(float(ratio)); }, std::to_string(-1.0f)},
        {"string", [&] { label = "second text"; }, [&] { return std::string(label.get()); },
         "second text"},
    };
    for (const Setting &setting : settings) {
        setting.set();
        EXPECT_EQ(setting.get(), setting.expected) << setting.name;
    }
    // The engine's own variables by name, through the console.
    EXPECT_EQ(console->isVariable("client_saved"), 1);
    console->setInt("client_saved", 1000);
    EXPECT_EQ(console->getInt("client_saved"), 100);
    EXPECT_EQ(client_saved.get(), 100);
    EXPECT_EQ(console->isVariable("client_count"), 0);

    console->setActivity(1);
    EXPECT_EQ(console->getActivity(), 1);
    console->setActivity(0);
    EXPECT_EQ(console->getActivity(), 0);
    Velorin::Engine::shutdown();

    std::vector<std::string> log = engineLogEntries(folder.path + "log.html");
    EXPECT_TRUE(hasLogEntry(log, "e Console::addCommand(): \"client_args\" name is already "
                                 "defined"));
    EXPECT_TRUE(hasLogEntry(log, "e Console::removeCommand(): can't find \"client_data\" "
                                 "command"));
}

// Strings that share one engine variable through assignment: the variable goes once, with the
// last of them, whichever goes first; an assignment gives up the target's own variable.
TEST(ClientSingletons, SharedStringVariablesGoOnce) {
    for (bool first_goes_first : {true, false}) {
        auto *first = new Velorin::ConsoleVariableString("client_first", "", 0, "one");
        auto *second = new Velorin::ConsoleVariableString("client_second", "", 0, "two");
        *second = *first;
        EXPECT_STREQ(second->get(), "one");
        second->set("shared");
        EXPECT_STREQ(first->get(), "shared");
        *second = *second;
        EXPECT_STREQ(second->get(), "shared");
        delete (first_goes_first ? first : second);
        Velorin::ConsoleVariableString *left = first_goes_first ? second : first;
        EXPECT_STREQ(left->get(), "shared");
        delete left;
    }
}

} // namespace

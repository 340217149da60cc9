// The GUI script module in the running engine (null back ends, in this process): the engine.gui
// rows and the Gui value of engine.getGui act on the one Gui the engine made, every int pair of
// the library against its twin of the class and back, generated from the rows the system
// interpreter lists; and the engine's script expressions may hold the Gui and add console
// commands until shutdown, which deletes them before the Gui and the console, with nothing
// reported and nothing left for the sanitizers.

#include "engine/Console.h"
#include "engine/EngineExpression.h"
#include "engine/EngineInterpreter.h"
#include "gui/Gui.h"
#include "platform/EngineGlobals.h"
#include "script/Interpreter.h"
#include "tests/bindings/ModuleBlock.h"
#include "tests/host/NullEngineStart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The names X of the library's pairs "void engine.gui.setX(int)" with "int engine.gui.getX()"
// or "int engine.gui.isX()", and the getter of each.
std::vector<std::pair<std::string, std::string>> libraryIntPairs(Interpreter *interpreter) {
    std::set<std::string> lines;
    for (const std::string &line : infoLines(interpreter))
        lines.insert(line);
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::string prefix = "void engine.gui.set";
    for (const std::string &line : lines) {
        if (line.rfind(prefix, 0) != 0 || line.find("(int);") == std::string::npos)
            continue;
        std::string name = line.substr(prefix.size(), line.find('(') - prefix.size());
        for (const char *get : {"get", "is"}) {
            if (lines.count("int engine.gui." + std::string(get) + name + "();"))
                pairs.push_back({name, get + name});
        }
    }
    return pairs;
}

// The engine started for the test and shut down at its end, whatever the test found; it works
// in its folder meanwhile.
class GuiEngine : public testing::Test {
protected:
    void SetUp() override {
        previous = std::filesystem::current_path();
        engine = startNullEngine(folder);
    }
    void TearDown() override {
        if (engine != nullptr)
            Velorin::Engine::shutdown();
        std::filesystem::current_path(previous);
    }

    HostFolder folder;
    std::filesystem::path previous;
    Velorin::Engine *engine = nullptr;
};

TEST_F(GuiEngine, LibraryRowsAndGuiValuesActOnTheEnginesGui) {
    ASSERT_NE(engine, nullptr);
    EngineInterpreter *system = engine_globals.interpreter;
    auto pairs = libraryIntPairs(system->getInterpreter());
    EXPECT_EQ(pairs.size(), 6u); // enabled, hidden, mouse enabled, cursor, button, grab

    // Each pair: the library sets what the engine's Gui value reads, the value sets what the
    // library reads; the state ends as it began.
    std::string program, total = "int twins() { return 0";
    for (const auto &[name, get] : pairs) {
        program += "int twin" + name +
                   "() {\n"
                   "\tGui gui = engine.getGui();\n"
                   "\tint a = 1 - engine.gui." +
                   get +
                   "();\n"
                   "\tengine.gui.set" +
                   name +
                   "(a);\n"
                   "\tif(gui." +
                   get +
                   "() != a) return 0;\n"
                   "\tint b = 1 - a;\n"
                   "\tgui.set" +
                   name +
                   "(b);\n"
                   "\tif(engine.gui." +
                   get +
                   "() != b) return 0;\n"
                   "\treturn 1;\n}\n";
        total += " + twin" + name + "()";
    }
    program += total + "; }\n";
    ASSERT_EQ(system->getInterpreter()->compile(program.c_str(), "twins.cpp"), 1);
    EXPECT_EQ(system->runFunction("twins", 1), int(pairs.size()));

    Gui *gui = engine_globals.gui;
    int id = engine_globals.expression->addExpression(
        "{ Gui gui = engine.getGui(); return gui.getWidth() * 100 + engine.gui.getNumChilds(); }");
    ASSERT_NE(id, -1);
    EXPECT_EQ(engine_globals.expression->runExpressionInt(id, 1),
              gui->getWidth() * 100 + gui->getNumChilds());

    // An expression's console command: shutdown removes it while the console is still there.
    int command = engine_globals.expression->addExpression(
        "{ engine.console.addCommand(\"gui_expression\", \"\", \"none\"); return 1; }");
    ASSERT_NE(command, -1);
    EXPECT_EQ(engine_globals.expression->runExpressionInt(command, 1), 1);
    EXPECT_EQ(engine_globals.console->isCommand("gui_expression"), 1);

    Velorin::Engine::shutdown();
    engine = nullptr;
    // From the system script's start to the end of shutdown nothing was reported.
    std::string log = scriptLog(folder);
    EXPECT_EQ(log.find("\ne "), std::string::npos) << log;
    EXPECT_TRUE(contains(folder.logEntries(), "m Shutdown"));
}

} // namespace

// Scripts and the engine's console, profiler and keys, over a console with a test view and a
// profiler on the null back end's Gui: the engine.console rows against the console and what its
// view shows, the profiler's value forms; console commands whose handlers are script functions,
// run by the count of words typed; a world script's commands and key-press function beside the
// system script's, and gone with the world.

#include "bindings/gui/GuiInterpreter.h"
#include "corelib/Config.h"
#include "engine/Console.h"
#include "engine/Profiler.h"
#include "engine/World.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRender.h"
#include "tests/bindings/gui/GuiFixture.h"
#include "tests/support/ConsoleLines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

ConsoleVariable<int> gui_console_int("gui_console_int", "an int", 0, 3, -100, 100);
ConsoleVariable<float> gui_console_float("gui_console_float", "a float", 0, 0.5f, -100.0f, 100.0f);
ConsoleVariableString gui_console_string("gui_console_string", "a text", 0, "text");

// Every run of the engine's own "gui_echo" command, as its words.
std::vector<std::vector<std::string>> gui_console_echoed;

void guiConsoleEcho(int argc, char **argv) {
    gui_console_echoed.emplace_back(argv, argv + argc);
}

class GuiConsole : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        // The rows hold the console and profiler as they are when the module registers.
        script.reset();
        config = std::make_unique<Config>((folder + "console.cfg").c_str());
        console = std::make_unique<Console>(config.get());
        Log::setConsole(&log); // the recorder keeps the reports the console would show
        view = new ConsoleLines();
        console->init(view);
        console->addCommand("gui_echo", "", new ConsoleCommandFunction_Args(guiConsoleEcho),
                            nullptr);
        engine_globals.render = &render;
        profiler = std::make_unique<Profiler>(gui.get(), GUI_FONT, 13);
        profiler->setEnabled(1);
        engine_globals.profiler = profiler.get();
        script = std::make_unique<EngineInterpreter>();
        gui_console_echoed.clear();
        gui_console_int.set(3);
    }
    void TearDown() override {
        engine.world->clear();
        script.reset();
        engine_globals.profiler = nullptr;
        profiler.reset();
        engine_globals.render = nullptr;
        // Saves its configuration into the test's folder, which goes next.
        console.reset();
        config.reset();
        Log::setConsole(&log);
        GuiFixture::TearDown();
    }

    // main's result, then each report of its run.
    std::string result(const std::string &body) {
        log.clear();
        Variable ret;
        std::string program = "int main() { " + body + " }";
        if (script->getInterpreter()->compile(program.c_str(), "case.cpp") == 1)
            script->getInterpreter()->runFunction(ret, "main");
        return typeInfo(ret) + "\n" + log.errors;
    }
    // What running a console line logged (messages and errors in their order), without the
    // console's echo of the line.
    std::string line(const char *text) {
        console->run(text);
        log.clear();
        console->update();
        std::string logged;
        for (const std::string &report : log.texts("mwe"))
            logged += report;
        return logged;
    }
    std::string keys(std::initializer_list<unsigned int> codes) {
        log.clear();
        for (unsigned int code : codes)
            gui->keyPress(code);
        return log.messages + log.errors;
    }
    void setKeyFunction(const char *name) {
        Variable ret;
        script->getInterpreter()->runFunction(ret, "keyFunction", 1, "string", name);
    }
    void writeWorld(const std::string &script_text) {
        std::ofstream(folder + "bindings/gui_console.world")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<world version=\"1.17\"/>\n";
        std::ofstream(folder + "bindings/gui_console.cpp") << script_text;
    }

    std::unique_ptr<Config> config;
    std::unique_ptr<Console> console;
    ConsoleLines *view = nullptr;
    NULLRender render;
    std::unique_ptr<Profiler> profiler;
};

TEST_F(GuiConsole, LibraryRowsReachTheConsoleItsViewAndTheProfiler) {
    struct Case {
        const char *body;
        const char *expected;
    };
    const Case cases[] = {
        {"engine.console.print(\"%d%%\\n\", 5); return 1;", "int: 1\n"},
        {"engine.console.print(\"%s\\n\", \"50%s%d\"); return 2;", "int: 2\n"},
        {"engine.console.setInt(\"gui_console_int\", 7);"
         "return engine.console.getInt(\"gui_console_int\");",
         "int: 7\n"},
        {"engine.console.setFloat(\"gui_console_float\", 2.5f);"
         "return engine.console.getFloat(\"gui_console_float\");",
         "float: 2.5\n"},
        {"engine.console.setString(\"gui_console_string\", \"new\");"
         "return engine.console.getString(\"gui_console_string\");",
         "string: \"new\"\n"},
        {"return engine.console.isVariable(\"gui_console_int\") * 100 +"
         "engine.console.isVariable(\"gui_echo\") * 10 + engine.console.isCommand(\"gui_echo\");",
         "int: 101\n"},
        // Names of the wrong kind: the console's messages, and nothing.
        {"engine.console.setInt(\"gui_console_float\", 9);"
         "return engine.console.getInt(\"gui_console_string\");",
         "int: 0\nConsole::setInt(): \"gui_console_float\" is not an int type variable\n"
         "Console::getInt(): \"gui_console_string\" is not int type variable\n"},
        {"return engine.console.getFloat(\"gui_console_int\");",
         "float: 0\nConsole::getFloat(): \"gui_console_int\" is not float type variable\n"},
        {"return engine.console.getString(\"gui_none\");",
         "string: \"\"\nConsole::get_variable(): can't find \"gui_none\" variable\n"
         "Console::getString(): \"gui_none\" is not string type variable\n"},
        {"engine.profiler.setValue(\"S: \", \"ms\", \"text\"); return 1;",
         "int: 0\nprofiler_set_value(): unknown type of argument (string)\n"},
        // An int value takes its maximum as an int: 30 of 60, not of 60.9.
        {"engine.profiler.setValue(\"I: \", \"ms\", 30, 60.9f, vec4(1.0f));"
         "return engine.profiler.getValue(\"I: \");",
         "float: 25\n"},
        {"engine.profiler.setValue(\"F: \", \"ms\", 30.0f, 60, vec4(1.0f));"
         "return engine.profiler.getValue(\"F: \");",
         "float: 25\n"},
        // The colour is a float array: a vector's components plot the value (3 of 6: 25), 0
        // plots nothing, and a text is no float array, refused by the conversion.
        {"engine.profiler.setValue(\"C: \", \"ms\", 3, 6, vec3(1.0f));"
         "engine.profiler.setValue(\"N: \", \"ms\", 3, 6, 0);"
         "return engine.profiler.getValue(\"C: \") + engine.profiler.getValue(\"N: \");",
         "float: 25\n"},
        {"engine.profiler.setValue(\"T: \", \"ms\", 3, 6, \"red\"); return 1;",
         "int: 0\nVariable::getFloatArray(): can't convert string to const float*\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(result(c.body), c.expected) << c.body;
    EXPECT_EQ(view->text(ConsoleView::COLOR_TEXT), "5%\n50%s%d\n");
    EXPECT_FLOAT_EQ(*gui_console_float.get(), 2.5f);
    EXPECT_EQ(*gui_console_int.get(), 7);

    // The view's colours, prompt, lock and activity.
    EXPECT_EQ(result("engine.console.setBackgroundColor(vec4(0.0f));"
                     "engine.console.setMessageColor(vec4(1.0f));"
                     "engine.console.setWarningColor(vec4(2.0f));"
                     "engine.console.setErrorColor(vec4(3.0f));"
                     "engine.console.setTextColor(vec4(4.0f));"
                     "engine.console.setPrompt(\"gui>\"); engine.console.setLock(2);"
                     "engine.console.setActivity(1);"
                     "return engine.console.getLock() * 10 + engine.console.getActivity();"),
              "int: 21\n");
    for (int slot = 0; slot < 5; slot++)
        EXPECT_EQ(view->colors[slot].w, float(slot)) << slot;
    EXPECT_EQ(view->prompt, "gui>");
    EXPECT_EQ(view->lock, 2);
    EXPECT_EQ(view->activity, 1);
}

// engine.console.run builds its line as print does and queues its parts: the console's next
// update runs them, or flush at once.
TEST_F(GuiConsole, RunQueuesLinesThatFlushRunsAtOnce) {
    EXPECT_EQ(result("engine.console.run(\"gui_echo %d && gui_echo \\\"b c\\\"\", 1); return 1;"),
              "int: 1\n");
    EXPECT_TRUE(gui_console_echoed.empty());
    console->update();
    using Words = std::vector<std::string>;
    EXPECT_EQ(gui_console_echoed, (std::vector<Words>{{"gui_echo", "1"}, {"gui_echo", "b c"}}));
    gui_console_echoed.clear();
    EXPECT_EQ(result("engine.console.run(\"gui_echo %s\", \"now\"); engine.console.flush();"
                     "return 1;"),
              "int: 1\n");
    EXPECT_EQ(gui_console_echoed, (std::vector<Words>{{"gui_echo", "now"}}));
    // Too few values for a format known only at run time: nothing is queued.
    EXPECT_EQ(result("string f = \"gui_echo %d\"; engine.console.run(f); return 1;"),
              "int: 0\nInterpreterFormatFunction(): bad arguments for \"gui_echo %d\" string\n");
    console->update();
    EXPECT_EQ(gui_console_echoed.size(), 1u);
}

TEST_F(GuiConsole, CommandsRunTheHandlerOfTheirWordCount) {
    load(R"(
void greet(string a, string b) { log.message("greet %s|%s\n", a, b); }
void alone() { log.message("alone\n"); }
void alone(string a) { log.message("alone %s\n", a); }
void seven(string a, string b, string c, string d, string e, string f, string g) { log.message("seven\n"); }
void six(string a, string b, string c, string d, string e, string f) { log.message("six %s%s%s%s%s%s\n", a, b, c, d, e, f); }
void bye() { engine.console.removeCommand("bye"); log.message("bye %d\n", engine.console.isCommand("bye")); }
int init() {
	engine.console.addCommand("greet", "greets", "greet");
	engine.console.addCommand("alone", "", "alone");
	engine.console.addCommand("seven", "", "seven");
	engine.console.addCommand("six", "", "six");
	engine.console.addCommand("bye", "", "bye");
	engine.console.addCommand("gui_console_int", "", "greet");
	engine.console.addCommand("gui_echo", "", "greet");
	engine.console.removeCommand("gui_echo");
	engine.console.removeCommand("gui_none");
	return 1;
}
)");
    log.clear();
    EXPECT_EQ(script->runFunction("init", 1), 1);
    EXPECT_EQ(log.errors, "Console::addCommand(): \"gui_console_int\" name is already defined\n"
                          "GuiInterpreter::add_command(): can't add \"gui_console_int\" console "
                          "command\n"
                          "Console::addCommand(): \"gui_echo\" name is already defined\n"
                          "GuiInterpreter::add_command(): can't add \"gui_echo\" console command\n"
                          "GuiInterpreter::remove_command(): can't remove \"gui_echo\" console "
                          "command\n"
                          "GuiInterpreter::remove_command(): can't remove \"gui_none\" console "
                          "command\n");
    EXPECT_EQ(console->isCommand("gui_echo"), 1);
    EXPECT_EQ(console->isVariable("gui_console_int"), 1);
    EXPECT_EQ(console->isCommand("gui_console_int"), 0);

    const char *const no_greet = "GuiConsoleCommand::operator(): can't run \"greet\" function\n";
    struct Case {
        const char *line;
        std::string logged;
    };
    const Case cases[] = {
        {"greet a b", "greet a|b\n"},
        {"greet \"x y\" \"\"", "greet x y|\n"},
        {"greet", no_greet},
        {"greet a", no_greet},
        {"greet a b c", no_greet},
        {"alone", "alone\n"},
        {"alone q", "alone q\n"},
        {"six 1 2 3 4 5 6", "six 123456\n"},
        {"seven 1 2 3 4 5 6 7", "GuiConsoleCommand::operator(): can't run \"seven\" function\n"},
        {"bye", "bye 0\n"},
        {"bye", "Unknown command \"bye\"\n"},
        {"gui_echo x", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(line(c.line), c.logged) << c.line;
    // Clearing the program takes its commands from the console, and only them.
    for (const char *name : {"greet", "alone", "seven", "six"})
        EXPECT_EQ(console->isCommand(name), 1) << name;
    script->clear();
    for (const char *name : {"greet", "alone", "seven", "six"})
        EXPECT_EQ(console->isCommand(name), 0) << name;
    EXPECT_EQ(console->isCommand("gui_echo"), 1);
}

// A world script beside the system script: its commands and key function come with the world
// and go with it; the system's function is asked first and may keep a key from the world's; a
// command the world's script runs through flush still works in its own interpreter.
TEST_F(GuiConsole, AWorldsCommandsAndKeysComeAndGoWithIt) {
    load(R"(
WidgetVBox box;
int systemKey(int key) { log.message("system %d\n", key); return key == 'q'; }
float floatKey(int key) { log.message("float %d\n", key); return 1.0f; }
void attach() { box.setCallback(GUI_CLICKED, "clicked"); }
void clicked() { log.message("system clicked\n"); }
void fire() { box.runCallback(GUI_CLICKED); }
int init() {
	box = new WidgetVBox(engine.getGui());
	engine.console.addCommand("gui_attach", "", "attach");
	engine.gui.setKeyPressCallback("systemKey");
	return 1;
}
void keyFunction(string name) { engine.gui.setKeyPressCallback(name); }
int update() { return 1; }
)");
    EXPECT_EQ(script->runFunction("init", 1), 1);
    writeWorld("int worldKey(int key) { log.message(\"world %d\\n\", key); return 0; }\n"
               "void say(string a) { log.message(\"world says %s\\n\", a); }\n"
               "int init() { engine.console.addCommand(\"gui_say\", \"\", \"say\");\n"
               "  engine.gui.setKeyPressCallback(\"worldKey\"); return 1; }\n"
               "int update() { engine.console.run(\"gui_attach && gui_say hi\");\n"
               "  engine.console.flush(); return 1; }\n");
    World *world = engine_globals.world;
    ASSERT_EQ(world->loadWorld("bindings/gui_console", nullptr), 1) << log.errors;

    EXPECT_EQ(keys({'q', 'a'}), "system 113\nsystem 97\nworld 97\n");
    // A float result lets the key through.
    setKeyFunction("floatKey");
    EXPECT_EQ(keys({'q'}), "float 113\nworld 113\n");

    // The system's command, run by the world's flush, sets its callback in the system's module.
    log.clear();
    world->update();
    EXPECT_EQ(log.messages.substr(log.messages.find("world says")), "world says hi\n");
    EXPECT_EQ(log.errors, "");
    script->runFunction("fire", 1);
    EXPECT_EQ(frame(*script), "system clicked\n");

    world->clear();
    EXPECT_EQ(console->isCommand("gui_say"), 0);
    EXPECT_EQ(console->isCommand("gui_attach"), 1);
    EXPECT_EQ(keys({'b'}), "float 98\n");
    // An empty name declines every key; the module stays listed.
    setKeyFunction("");
    EXPECT_EQ(keys({'b'}), "");
}

} // namespace

// The console: command lines, chains and quoting, the builtins, bindings, typed access, the
// saved configuration items and the registration of other objects' commands.

#include "engine/Console.h"

#include "corelib/Config.h"
#include "corelib/FileSystem.h"
#include "platform/AppWindow.h"
#include "engine/Engine.h"
#include "math/Vec4.h"
#include "tests/support/ConsoleLines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The arguments after the help text are the save flag, the default and, for numbers, the range.
// The variables are globals that outlive each console, so a value set by one test would reach the
// next if start() did not reset it.
ConsoleVariable<int> test_int("test_int", "an int\nof the test", 1, 5, -2, 10);
ConsoleVariable<float> test_float("test_float", "a float", 1, 0.5f, 0.0f, 4.0f);
ConsoleVariableString test_string("test_string", "a text", 1, "txt");
ConsoleVariableBool test_bool("test_bool", "a bool", 1, 0);
// The zero flag keeps this one out of the saved configuration. start() does not reset it either,
// which lets a test see the value that a new console read from the configuration.
ConsoleVariable<int> test_info("test_info", "not saved", 0, 7, 0, 100);

using Words = std::vector<std::string>;

// Every run of the "echo" command, as its words.
std::vector<Words> echoed;

// Appends the data pointer as a last word when it is not null, so whatever is registered with this
// function must pass a C string or null.
void echo(int argc, char **argv, void *data) {
    Words words(argv, argv + argc);
    if (data)
        words.push_back(static_cast<const char *>(data));
    echoed.push_back(words);
}

class ConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        echoed.clear();
        // The process id keeps test processes that run at the same time off each other's file, and
        // the unlink below removes a leftover, so each test begins with an empty configuration.
        path = testing::TempDir() + "console_" + std::to_string(getpid()) + ".cfg";
        unlink(path.c_str());
        config = std::make_unique<Config>(path.c_str());
        start();
    }

    // The console goes first because it holds a plain pointer to the configuration. The file is
    // removed last, since destroying the two writes it, as ConfigurationSurvivesTheFile shows.
    void TearDown() override {
        console.reset();
        config.reset();
        unlink(path.c_str());
    }

    // Also called by tests that have prepared the configuration for a second console. The four
    // resets come after init(), so whatever these variables read from the configuration is
    // overwritten here; test_info keeps its value.
    void start() {
        console = std::make_unique<Console>(config.get());
        // The plain pointer is kept to read what was logged. Each console that is initialised gets
        // a view of its own, so the pointer has to be replaced together with the console.
        view = new ConsoleLines();
        console->init(view);
        console->addCommand("echo", "echo help", new ConsoleCommandFunction_ArgsData(echo),
                            nullptr);
        test_int.set(5);
        test_float.set(0.5f);
        test_string.set("txt");
        test_bool.set(0);
    }

    // Runs the line and returns what it logged as warnings and errors, and prints as messages.
    std::string run(const char *line) {
        // Clearing first limits the result to this line. Console::run() only queues, and update()
        // executes. The result is grouped by colour, with warnings before errors, whatever order
        // they were logged in.
        view->lines.clear();
        console->run(line);
        console->update();
        return view->text(ConsoleView::COLOR_WARNING) + view->text(ConsoleView::COLOR_ERROR);
    }

    std::string messages() const {
        std::string text = view->text(ConsoleView::COLOR_MESSAGE);
        // With "test> echo x\n" alone the newline is at 12 and the rest from 13 is empty. Without
        // any message find() gives npos, and npos + 1 wraps to 0, which is also valid.
        return text.substr(text.find('\n') + 1); // without the echo of the line
    }

    std::string path;
    std::unique_ptr<Config> config;
    std::unique_ptr<Console> console;
    ConsoleLines *view = nullptr;
};

TEST_F(ConsoleTest, RunEchoesTheLineWithThePrompt) {
    run("echo x");
    // The prompt is "test>" and a blank follows it. The cast makes the pair's type match the one
    // the view stores.
    EXPECT_EQ(view->lines.front(),
              std::make_pair(std::string("test> echo x\n"), int(ConsoleView::COLOR_MESSAGE)));
}

// "&&" outside quotes separates lines; each part keeps its blanks and quotes until it runs.
TEST_F(ConsoleTest, ViewSettingsReachTheView) {
    // Each setter gets a different number, equal to the slot it should fill, so two swapped
    // colours would show up in the loop.
    console->setBackgroundColor(vec4(0.0f));
    console->setMessageColor(vec4(1.0f));
    console->setWarningColor(vec4(2.0f));
    console->setErrorColor(vec4(3.0f));
    console->setTextColor(vec4(4.0f));
    for (int slot = 0; slot < 5; slot++)
        EXPECT_EQ(view->colors[slot].y, float(slot)) << slot;
    console->setLock(1);
    console->setActivity(1);
    EXPECT_EQ(console->getLock(), 1);
    EXPECT_EQ(console->getActivity(), 1);
    // Given without a trailing blank; the echoed line has one between the prompt and the text.
    console->setPrompt("root#");
    run("echo x");
    EXPECT_EQ(view->lines.front().first, "root# echo x\n");
}

TEST_F(ConsoleTest, ChainsSplitOutsideQuotesOnly) {
    // The quoted part stays one line and is then parsed as one word with its quotes removed, so
    // the second unknown name is "b && c". A single "&", as in a&b below, is an ordinary
    // character.
    EXPECT_EQ(run("a && \"b && c\""), "Unknown command \"a\"\nUnknown command \"b && c\"\n");
    EXPECT_EQ(run("echo 1&&echo \"2 && 3\" && echo a&b"), "");
    EXPECT_EQ(echoed, (std::vector<Words>{{"echo", "1"}, {"echo", "2 && 3"}, {"echo", "a&b"}}));
}

TEST_F(ConsoleTest, EmptyPartsQueueNothing) {
    // A part that is empty or only blanks must not reach the lookup, where it would be reported as
    // an unknown command without a name.
    for (const char *line : {"", "&&", "   ", "&& &&", "\t"})
        EXPECT_EQ(run(line), "") << line;
    EXPECT_EQ(messages(), "");
}

// The words include the command's own name; errors is the full text that run() returns, empty for
// a well-formed line.
struct ParseCase {
    const char *line;
    Words words;
    const char *errors;
};

// WithParamInterface rather than TestWithParam, because ConsoleTest already derives from
// testing::Test and a second such base would be ambiguous.
class ConsoleParse : public ConsoleTest, public testing::WithParamInterface<ParseCase> {};

TEST_P(ConsoleParse, SplitsIntoWords) {
    EXPECT_EQ(run(GetParam().line), GetParam().errors);
    // A line with an unclosed quote is reported but still runs, so every case must echo once; the
    // assertion also guards the index below.
    ASSERT_EQ(echoed.size(), 1u);
    EXPECT_EQ(echoed[0], GetParam().words);
}

// An opening quote continues the current word while a closing one ends it: ab"cd ef"gh gives "abcd
// ef" and then "gh". An empty pair of quotes yields an empty word, and single quotes have no
// special meaning.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleParse,
    testing::Values(ParseCase{"echo ab\"cd ef\"gh", {"echo", "abcd ef", "gh"}, ""},
                    ParseCase{"  \techo   a\t b  ", {"echo", "a", "b"}, ""},
                    ParseCase{"echo \"\" x", {"echo", "", "x"}, ""},
                    ParseCase{"echo \"open end", {"echo", "open end"}, "Unquoted arguments\n"},
                    ParseCase{"echo \"", {"echo", ""}, "Unquoted arguments\n"},
                    ParseCase{"echo 'single'", {"echo", "'single'"}, ""}));

TEST_F(ConsoleTest, CommandsGetTheirDataPointer) {
    // Static because the command keeps the pointer until the console is destroyed in TearDown(),
    // after this function's locals are gone.
    static char data[] = "data";
    console->addCommand("echo_data", "", new ConsoleCommandFunction_ArgsData(echo), data);
    run("echo_data x");
    EXPECT_EQ(echoed, (std::vector<Words>{{"echo_data", "x", "data"}}));
}

// Lines queued while the queue runs execute in the same pass; a nested update does nothing.
TEST_F(ConsoleTest, LinesQueuedByACommandRunInTheSamePass) {
    // A static local can be used in the lambda without a capture.
    static Console *current;
    current = console.get();
    console->addCommand("nest", "", new ConsoleCommandFunction_([] {
                            current->run("echo inner");
                            current->update();
                            echoed.push_back({"nest done"});
                        }),
                        nullptr);
    // Both parts are queued before "nest" runs, so "echo inner" lands behind "echo after". If the
    // nested update() ran the queue, both echoes would come before "nest done".
    run("nest && echo after");
    EXPECT_EQ(echoed, (std::vector<Words>{{"nest done"}, {"echo", "after"}, {"echo", "inner"}}));
}

TEST_F(ConsoleTest, HelpListsTheBuiltins) {
    run("help");
    EXPECT_EQ(messages(), "Builtin commands:\n"
                          "\tls = print variables, commands and key bindings\n"
                          "\tclear = clear console history\n"
                          "\tbind = bind key to command\n"
                          "\tunbind = unbind key\n"
                          "\ttoggle = toggle integer variable\n"
                          "\tswitch = switch integer variable\n");
}

TEST_F(ConsoleTest, LsListsVariablesCommandsAndBindings) {
    // The key is typed as F2 but listed in lower case. The words after ls have no effect.
    run("bind F2 echo two");
    run("ls extra words");
    std::string text = messages();
    for (const char *line :
         {"Variables:\n", "\ttest_int = 5\n", "\ttest_float = 0.5\n", "\ttest_string = \"txt\"\n",
          "Commands:\n", "\techo = echo help\n", "Bindings:\n", "\tf2 = echo two\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Variables are listed by name, not in order of declaration: test_bool is declared after
    // test_float but comes first.
    EXPECT_LT(text.find("\ttest_bool"), text.find("\ttest_float"));
    EXPECT_LT(text.find("Variables:"), text.find("Commands:"));
    EXPECT_LT(text.find("Commands:"), text.find("Bindings:"));
}

TEST_F(ConsoleTest, ClearEmptiesTheView) {
    run("clear");
    EXPECT_EQ(view->clears, 1);
}

TEST_F(ConsoleTest, BuiltinsShadowRegisteredNames) {
    // Registration succeeds and returns 1, yet the name can't be reached from a command line,
    // because the builtins are looked up first.
    EXPECT_EQ(console->addCommand(
                  "help", "", new ConsoleCommandFunction_([] { echoed.push_back({"shadowed"}); }),
                  nullptr),
              1);
    run("help");
    EXPECT_TRUE(echoed.empty());
}

TEST_F(ConsoleTest, VariableAloneShowsHelpAndValue) {
    run("test_int");
    EXPECT_EQ(messages(), "an int\nof the test\ntest_int = 5\n");
    run("test_string");
    EXPECT_EQ(messages(), "a text\ntest_string = \"txt\"\n");
}

TEST_F(ConsoleTest, VariableTakesTheFirstWordAfterItsName) {
    // The 9 is dropped without a warning. Further down, 99 is clamped to the maximum of 10 instead
    // of being refused.
    EXPECT_EQ(run("test_int 7 9"), "");
    EXPECT_EQ(*test_int.get(), 7);
    run("test_int 99");
    EXPECT_EQ(*test_int.get(), 10);
    run("test_float 1.25");
    EXPECT_FLOAT_EQ(*test_float.get(), 1.25f);
    run("test_string \"two words\" more");
    EXPECT_STREQ(test_string.get()->get(), "two words");
    // Setting a variable prints nothing; only its name alone shows the value.
    EXPECT_EQ(messages(), "");
}

struct WarningCase {
    const char *line;
    const char *warnings;
};

class ConsoleWarnings : public ConsoleTest, public testing::WithParamInterface<WarningCase> {};

TEST_P(ConsoleWarnings, Report) {
    // Compares the whole text, so a warning without a final newline has to be listed that way. For
    // an unknown variable the toggle warning comes first and the lookup's error after it, because
    // run() groups by colour.
    EXPECT_EQ(run(GetParam().line), GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleWarnings,
    testing::Values(
        WarningCase{"nothing_here 1", "Unknown command \"nothing_here\"\n"},
        WarningCase{"bind f1", "usage: bind key command\n"},
        WarningCase{"bind nokey echo", "bind: unknown key \"nokey\"\n"},
        WarningCase{"unbind", "usage: unbind key\n"},
        WarningCase{"unbind a b", "usage: unbind key\n"},
        WarningCase{"unbind nokey", "unbind: unknown key \"nokey\"\n"},
        WarningCase{"toggle", "usage: toggle variable\n"},
        WarningCase{"toggle test_float", "toggle: \"test_float\" is not an integer variable"},
        WarningCase{"toggle test_string", "toggle: \"test_string\" is not an integer variable"},
        WarningCase{"toggle nothing_here",
                    "toggle: \"nothing_here\" is not an integer variable"
                    "Console::get_variable(): can't find \"nothing_here\" variable\n"},
        WarningCase{"switch a b", "usage: switch variable\n"},
        WarningCase{"switch test_float", "switch: \"test_float\" is not an integer variable"}));

TEST_F(ConsoleTest, ToggleFlipsBetweenZeroAndOne) {
    // Any value other than zero turns to 0, so 5 becomes 0 and then 1, whatever the variable's
    // range.
    run("toggle test_int");
    EXPECT_EQ(messages(), "test_int = 0\n");
    run("toggle test_int");
    EXPECT_EQ(messages(), "test_int = 1\n");
    run("toggle test_bool");
    EXPECT_EQ(*test_bool.get(), 1);
}

TEST_F(ConsoleTest, SwitchStepsAndWrapsAtTheMaximum) {
    // Steps by one from 9 to the maximum of 10, then wraps to the minimum of -2, not to 0. The
    // bool has only two values, so two switches bring it back to 0.
    test_int.set(9);
    run("switch test_int");
    EXPECT_EQ(messages(), "test_int = 10\n");
    run("switch test_int");
    EXPECT_EQ(messages(), "test_int = -2\n");
    run("switch test_bool && switch test_bool");
    EXPECT_EQ(*test_bool.get(), 0);
}

// Key names in any case; the first matching code of the walk; single blanks between words.
TEST_F(ConsoleTest, BindingNames) {
    struct {
        const char *name;
        int key;
    } cases[] = {
        {"F1", App::KEY_F1},   {"f12", App::KEY_F12},       {"A", 'a'}, {"a", 'a'}, {"Space", ' '},
        {"ESC", App::KEY_ESC}, {"pgdown", App::KEY_PGDOWN}, {"5", '5'}, {"+", '+'}};
    for (const auto &c : cases) {
        // For F1 the line is "bind F1   echo   F1  x"; bind joins its words again with single
        // blanks, so the binding runs as "echo F1 x". The text keeps its case although the key's
        // name ignores it.
        run(("bind " + std::string(c.name) + "   echo   " + c.name + "  x").c_str());
        echoed.clear();
        // Running a binding only queues its line, so update() has to follow. "A" and "a" name the
        // same key: the second bind replaces the first, and one run is expected.
        console->run_binding(c.key);
        console->update();
        EXPECT_EQ(echoed, (std::vector<Words>{{"echo", c.name, "x"}})) << c.name;
    }
}

TEST_F(ConsoleTest, RunBindingClearsTheKeyState) {
    // The key state belongs to the window, so one must exist before it can be set.
    AppWindow app(1);
    run("bind f3 echo pressed");
    app.setKeyState(App::KEY_F3, 1);
    console->run_binding(App::KEY_F3);
    // A key without a binding queues nothing, so the only echo is that of F3.
    console->run_binding(App::KEY_F4);
    console->update();
    EXPECT_EQ(app.getKeyState(App::KEY_F3), 0);
    EXPECT_EQ(echoed, (std::vector<Words>{{"echo", "pressed"}}));
}

TEST_F(ConsoleTest, UnbindOneOrAll) {
    run("bind f1 echo 1 && bind f2 echo 2 && bind f3 echo 3");
    // The name is matched without regard to case, and f9 is a valid key that has no binding here.
    run("unbind F1 && unbind f9");
    run("ls");
    EXPECT_EQ(messages().find("\tf1 = "), std::string::npos);
    EXPECT_NE(messages().find("\tf2 = echo 2\n"), std::string::npos);
    run("unbind ALL");
    run("ls");
    // Without any binding the heading is left out as well, so its absence shows that the list is
    // empty.
    EXPECT_EQ(messages().find("Bindings:"), std::string::npos);
}

TEST_F(ConsoleTest, TypedAccessByName) {
    console->setInt("test_int", 3);
    console->setFloat("test_float", 2.0f);
    console->setString("test_string", "set");
    // The bool is reached through the int accessors, and 5 is stored as 1.
    console->setInt("test_bool", 5);
    EXPECT_EQ(console->getInt("test_int"), 3);
    EXPECT_FLOAT_EQ(console->getFloat("test_float"), 2.0f);
    EXPECT_STREQ(console->getString("test_string"), "set");
    EXPECT_EQ(console->getInt("test_bool"), 1);
    EXPECT_TRUE(console->isVariable("test_int"));
    EXPECT_FALSE(console->isVariable("echo"));
    EXPECT_TRUE(console->isCommand("echo"));
}

// Calls the console directly instead of running a line, so only the error colour is compared.
struct AccessCase {
    void (*access)(Console &console);
    const char *errors;
};

class ConsoleAccessErrors : public ConsoleTest, public testing::WithParamInterface<AccessCase> {};

TEST_P(ConsoleAccessErrors, AreLogged) {
    // Drops whatever was logged while the fixture started.
    view->lines.clear();
    GetParam().access(*console);
    EXPECT_EQ(view->text(ConsoleView::COLOR_ERROR), GetParam().errors);
}

// No setter or getter converts: even an int variable is refused by setFloat(). A failed getter
// returns 0, 0.0f or an empty text after logging, and an unknown name logs the failed lookup
// first. Variables and commands share one set of names, so "echo" can't become a variable.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleAccessErrors,
    testing::Values(
        AccessCase{[](Console &c) { c.setInt("test_float", 1); },
                   "Console::setInt(): \"test_float\" is not an int type variable\n"},
        AccessCase{[](Console &c) { EXPECT_EQ(c.getInt("test_string"), 0); },
                   "Console::getInt(): \"test_string\" is not int type variable\n"},
        AccessCase{[](Console &c) { c.setFloat("test_int", 1); },
                   "Console::setFloat(): \"test_int\" is not a float type variable\n"},
        AccessCase{[](Console &c) { EXPECT_EQ(c.getFloat("test_int"), 0.0f); },
                   "Console::getFloat(): \"test_int\" is not float type variable\n"},
        AccessCase{[](Console &c) { c.setString("test_int", "x"); },
                   "Console::setString(): \"test_int\" is not a string type variable\n"},
        AccessCase{[](Console &c) { EXPECT_STREQ(c.getString("nothing_here"), ""); },
                   "Console::get_variable(): can't find \"nothing_here\" variable\n"
                   "Console::getString(): \"nothing_here\" is not string type variable\n"},
        AccessCase{[](Console &c) { c.remove_variable("nothing_here"); },
                   "Console::remove_variable(): can't find \"nothing_here\" variable\n"},
        AccessCase{[](Console &c) { EXPECT_EQ(c.removeCommand("nothing_here"), 0); },
                   "Console::removeCommand(): can't find \"nothing_here\" command\n"},
        AccessCase{[](Console &c) { c.add_variable("echo", "", 1, &test_int); },
                   "Console::add_variable(): \"echo\" name is already defined\n"}));

TEST_F(ConsoleTest, AddingAUsedNameLeavesTheCommandToTheCaller) {
    auto command = std::make_unique<ConsoleCommandFunction_>([] {});
    // Passed with get() and not release(): a refused command stays with the caller. After a
    // successful call the console would hold it as well.
    EXPECT_EQ(console->addCommand("test_int", "", command.get(), nullptr), 0);
    EXPECT_EQ(view->text(ConsoleView::COLOR_ERROR),
              "Console::addCommand(): \"test_int\" name is already defined\n");
    EXPECT_EQ(console->removeCommand("echo"), 1);
    EXPECT_FALSE(console->isCommand("echo"));
}

TEST_F(ConsoleTest, LinesPrintedBeforeInitReachTheViewInTheMessageColour) {
    // Reset on its own first; assigning directly would construct the new console while the old one
    // still exists.
    console.reset();
    console = std::make_unique<Console>(config.get());
    console->print("one\n");
    console->error("two\n");
    Log::warning("three\n");
    view = new ConsoleLines();
    console->init(view);
    ASSERT_EQ(view->lines.size(), 3u);
    // Colour 1 is the message colour. Lines held back until init() lose their kind, so even the
    // error and the warning arrive as messages.
    EXPECT_EQ(view->lines[0], std::make_pair(std::string("one\n"), 1));
    EXPECT_EQ(view->lines[1], std::make_pair(std::string("two\n"), 1));
    EXPECT_EQ(view->lines[2], std::make_pair(std::string("three\n"), 1));
    console->print("%d\n", 4);
    console->print(String("five\n"));
    // Once a view is present print() goes straight to it, in the text colour instead.
    EXPECT_EQ(view->text(ConsoleView::COLOR_TEXT), "4\nfive\n");
}

TEST_F(ConsoleTest, CompleteFindsVariablesCommandsAndHistoryWords) {
    console->addCommand("test_cmd", "a command", new ConsoleCommandFunction_([] {}), nullptr);
    view->addHistory("test_int 3 && test_word");
    view->addHistory("other\ttest_word test_int");
    view->lines.clear();
    Vector<String> names;
    // Only the first 5 characters, "test_", are compared, so the "xyz" behind them does not
    // matter.
    console->complete("test_xyz", 5, names);
    std::vector<std::string> found;
    for (const String &name : names)
        found.push_back(name.get());
    // Variables come first by name, then commands, then words from the history. test_word occurs
    // twice there but is listed once, and test_int is not repeated because it is already among the
    // variables. A tab separates history words just as a blank does.
    EXPECT_EQ(found, (std::vector<std::string>{"test_bool", "test_float", "test_info", "test_int",
                                               "test_string", "test_cmd", "test_word"}));
    std::string text = view->text(ConsoleView::COLOR_MESSAGE);
    EXPECT_NE(text.find("\ttest_int = 5\n"), std::string::npos);
    EXPECT_NE(text.find("\ttest_cmd = a command\n"), std::string::npos);
    EXPECT_NE(text.find("\ttest_word\n"), std::string::npos);
}

// Flagged variables, bindings and the newest 32 distinct-in-a-row history lines are saved.
TEST_F(ConsoleTest, SavedConfigurationItems) {
    test_int.set(8);
    test_float.set(1.5f);
    test_string.set("saved");
    test_bool.set(1);
    test_info.set(9);
    run("bind F1 echo one && bind a echo \"a b\"");
    for (int i = 0; i < 40; i++) {
        view->addHistory(("line " + std::to_string(i)).c_str());
        if (i == 39)
            view->addHistory("line 39");
    }
    // A binding that the console does not have; saving must remove it, or a key unbound in this
    // session would be bound again in the next.
    config->setString("console_key_binding_f5", "stale");
    console->save_config();

    EXPECT_EQ(config->getInt("test_int"), 8);
    EXPECT_FLOAT_EQ(config->getFloat("test_float"), 1.5f);
    EXPECT_STREQ(config->getString("test_string"), "saved");
    EXPECT_EQ(config->getInt("test_bool"), 1);
    EXPECT_FALSE(config->isExist("test_info"));
    EXPECT_STREQ(config->getString("console_key_binding_f1"), "echo one");
    // The quotes were removed when the bind line was parsed and are not put back, so this binding
    // will run with two words after echo.
    EXPECT_STREQ(config->getString("console_key_binding_a"), "echo a b");
    EXPECT_FALSE(config->isExist("console_key_binding_f5"));
    EXPECT_EQ(config->getInt("console_num_history"), 32);
    EXPECT_STREQ(config->getString("console_history_0"), "line 39");
    EXPECT_STREQ(config->getString("console_history_1"), "line 38");
    EXPECT_STREQ(config->getString("console_history_31"), "line 8");
    EXPECT_FALSE(config->isExist("console_history_32"));
}

// A new console reads the values back, whatever their flags, with the bindings and history.
TEST_F(ConsoleTest, ConfigurationIsReadBackByTheNextConsole) {
    // Destroyed before the configuration is edited, because a console saves its items on its way
    // out and would overwrite the entries below.
    console.reset();
    config->setInt("test_info", 42);
    config->setInt("test_int", 1000);
    config->setString("console_key_binding_f2", "echo from config");
    config->setInt("console_num_history", 2);
    config->setString("console_history_0", "newest");
    config->setString("console_history_1", "oldest");
    start();
    // Reading takes any variable found in the configuration, even one that would not be saved.
    EXPECT_EQ(*test_info.get(), 42);
    console->run_binding(App::KEY_F2);
    console->update();
    EXPECT_EQ(echoed, (std::vector<Words>{{"echo", "from", "config"}}));
    // Entry 0 is the newest, so the lines are handed to the view from the highest index down to
    // keep its history oldest first.
    EXPECT_EQ(view->history, (std::vector<std::string>{"oldest", "newest"}));
}

// The count is outside input: it is bounded by the 32 lines a save keeps, and the first
// missing line ends the restore, so a huge or negative count neither stalls start-up nor adds
// empty lines.
TEST_F(ConsoleTest, HistoryCountIsBoundedByTheLinesSaved) {
    struct Case {
        int count;
        int lines;
        size_t restored;
    } cases[] = {{5, 3, 3}, {2000000000, 3, 3}, {-7, 3, 0}, {0, 3, 0}, {40, 40, 32}, {2, 3, 2}};
    for (const Case &c : cases) {
        console.reset();
        config.reset();
        // The two resets above write the previous round's history to the file; left in place, its
        // lines would fill the gaps this round needs.
        unlink(path.c_str());
        config = std::make_unique<Config>(path.c_str());
        config->setInt("console_num_history", c.count);
        for (int i = 0; i < c.lines; i++)
            config->setString(("console_history_" + std::to_string(i)).c_str(),
                              ("line " + std::to_string(i)).c_str());
        start();
        ASSERT_EQ(view->history.size(), c.restored) << "count " << c.count;
        if (c.restored > 0) {
            EXPECT_EQ(view->history.back(), "line 0") << "count " << c.count;
            EXPECT_EQ(view->history.front(), "line " + std::to_string(c.restored - 1));
        }
    }
}

TEST_F(ConsoleTest, ConfigurationSurvivesTheFile) {
    run("bind f6 echo kept");
    test_int.set(4);
    // There is no save_config() call: destroying the console puts its items into the
    // configuration, and destroying that writes the file. The other order would leave the console
    // with a dangling pointer.
    console.reset();
    config.reset();
    config = std::make_unique<Config>(path.c_str());
    EXPECT_EQ(config->getInt("test_int"), 4);
    EXPECT_STREQ(config->getString("console_key_binding_f6"), "echo kept");
    start();
}

/* Commands of other objects.
 */

struct Owner {
    int runs = 0;
    void count() { runs++; }
};

TEST_F(ConsoleTest, RegisteredCommandsLeaveWithTheirOwner) {
    Owner owner;
    {
        // Declared after the owner and in an inner scope, so the commands are withdrawn while both
        // the owner and the console still exist.
        ConsoleCommands commands;
        EXPECT_EQ(
            commands.add("owned", "owned help", new ConsoleCommand_<Owner>(&owner, &Owner::count)),
            1);
        // A refused name must not be remembered, or leaving the scope would withdraw the fixture's
        // own echo, which is checked at the end.
        EXPECT_EQ(commands.add("echo", "taken", new ConsoleCommand_<Owner>(&owner, &Owner::count)),
                  0);
        run("owned && owned extra");
        EXPECT_EQ(owner.runs, 2);
    }
    EXPECT_FALSE(console->isCommand("owned"));
    EXPECT_TRUE(console->isCommand("echo"));
}

TEST(ConsoleCommands, WithoutConsoleNothingIsRegistered) {
    Owner owner;
    ConsoleCommands commands;
    EXPECT_EQ(commands.add("owned", "", new ConsoleCommand_<Owner>(&owner, &Owner::count)), 0);
    // A console created later does not pick up the refused command. It also works without a
    // configuration or a view.
    Console console(nullptr);
    EXPECT_FALSE(console.isCommand("owned"));
}

// Commands given to a console that is gone are not withdrawn from its successor.
TEST(ConsoleCommands, OutliveTheirConsole) {
    Owner owner;
    ConsoleCommands commands;
    {
        // Leaves the scope while the registrar still lists "owned", so the registrar outlives the
        // console it registered with.
        Console first(nullptr);
        commands.add("owned", "", new ConsoleCommand_<Owner>(&owner, &Owner::count));
    }
    Console second(nullptr);
    second.addCommand("owned", "", new ConsoleCommand_<Owner>(&owner, &Owner::count), nullptr);
    // Must not go by name alone: the second console has a command with the same name, which the
    // registrar did not add.
    commands.clear();
    EXPECT_TRUE(second.isCommand("owned"));
}

TEST_F(ConsoleTest, FileSystemRegistersItsCommands) {
    std::string data = testing::TempDir() + "console_fs_" + std::to_string(getpid()) + "/";
    mkdir(data.c_str(), 0755);
    {
        // Created while the console exists, so that its commands can be registered; the inner
        // scope ends it before the check that they are gone.
        FileSystem filesystem("");
        filesystem.init(testing::TempDir().c_str(), data.c_str());
        for (const char *name :
             {"filesystem_info", "filesystem_list", "filesystem_queue", "filesystem_reload"})
            EXPECT_TRUE(console->isCommand(name)) << name;
        run("filesystem_info");
        EXPECT_EQ(messages(), "0 files\n");
        run("filesystem_reload && filesystem_list && filesystem_queue");
        // The three commands together print a single line when no file is known.
        EXPECT_EQ(messages(), "0 files\n");
    }
    EXPECT_FALSE(console->isCommand("filesystem_info"));
    // rmdir() removes only an empty directory, which holds as long as the test puts no files
    // there.
    rmdir(data.c_str());
}

/* Engine dialogs: with an App they show their text through its dialog, which here writes to
 * standard error.
 */

TEST(EngineDialogs, ShowTheTextThroughTheApp) {
    Engine engine;
    AppWindow app(1);
    // Both texts are stored until a dialog shows them. The capture starts only afterwards, so it
    // holds nothing but the output of the dialogs.
    engine.message("the message");
    engine.error("the error\n");
    testing::internal::CaptureStderr();
    engine.dialogMessage("Message");
    engine.dialogError("Error");
    // Each dialog prints a newline, its title, the text and a newline after it. The error's text
    // brings its own newline, hence two at the very end.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nMessage\nthe message\n\nError\nthe error\n\n");
    // Showing the error also empties it, so a later dialog would not repeat it.
    EXPECT_STREQ(engine.getError().get(), "");
}

} // namespace

// The engine object: a movie's scripts reaching script interpreters and console variables
// through a host of real interpreters, and the engine reaching the movie's variables, arrays and
// functions; each case the lines it logs and traces.

#include "flash/Flash.h"
#include "flash/FlashContext.h"
#include "flash/FlashHost.h"
#include "flash/FlashObjectEngine.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "tests/flash/ClipScripts.h"
#include "tests/flash/RecordingMovie.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The engine's script side: every interpreter compiles the same program.
const char *const ENGINE_SCRIPT = R"(
int x = 1;
string s = "text";
int zero() { return 10; }
int one(int a) { return a + 1; }
string six(int a, int b, int c, int d, int e, int f) { return string(a) + b + c + d + e + f; }
int wide() { return long("4294967301"); }
int vector() { return vec3(1, 2, 3); }
string both() { return string(x) + s; }
)";

// Interpreters and a console of plain variables, as the engine would answer.
class ScriptFlashHost : public FlashHost {
public:
    // The interpreter getters and the two load flags hand back the plain fields below, so a test
    // changes what the engine sees by assigning a field.
    Interpreter *getSystemInterpreter() const override { return system; }
    Interpreter *getWorldInterpreter() const override { return world; }
    Interpreter *getEditorInterpreter() const override { return editor; }
    int isWorldLoaded() const override { return world_loaded; }
    int isEditorLoaded() const override { return editor_loaded; }
    void consoleRun(const char *line) override { lines.push_back(line); }
    // count() looks without inserting, so asking about 'v' before it is set answers 0 and leaves
    // the map as it was. The getters below use operator[], which adds a missing name.
    int isConsoleVariable(const char *name) const override { return variables.count(name) != 0; }
    // The name must have been set first: for a missing one operator[] inserts an empty text, and
    // std::stoi throws std::invalid_argument on that.
    int getConsoleInt(const char *name) override { return std::stoi(variables[name]); }
    void setConsoleInt(const char *name, int value) override {
        variables[name] = std::to_string(value);
    }
    float getConsoleFloat(const char *name) override { return std::stof(variables[name]); }
    void setConsoleFloat(const char *name, float value) override {
        // std::to_string writes six decimals, so 0.5 is stored as "0.500000", and std::stof reads
        // it back as 0.5.
        variables[name] = std::to_string(value);
    }
    // A name that was never set reads as an empty text here instead of throwing, but the read
    // inserts it, and isConsoleVariable answers 1 for it from then on.
    String getConsoleString(const char *name) override { return String(variables[name].c_str()); }
    void setConsoleString(const char *name, const char *value) override {
        variables[name] = value;
    }

    // Borrowed pointers: the fixture owns the interpreters, and they must outlive the use of this
    // host.
    Interpreter *system = nullptr;
    Interpreter *world = nullptr;
    Interpreter *editor = nullptr;
    int world_loaded = 0;
    int editor_loaded = 0;
    // Command lines pile up for the life of the host, so a test that runs several movies finds the
    // commands of all of them here, in order.
    std::vector<std::string> lines;
    // One store of texts serves the int, float and string calls alike, so a value may be set as
    // one kind and read as another as long as its text parses.
    std::map<std::string, std::string> variables;
};

// Three separate interpreters hold the same program, and the host installed in SetUp leads the
// engine to them. Their globals are independent: the case with world and editor loaded writes 7 to
// x in both and still reads 1 from the system's x.
class FlashEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT leaves SetUp before the host is installed. Googletest then skips the
        // test body but still calls TearDown, so TearDown may run with no host set.
        for (Interpreter *interpreter : {&system, &world, &editor})
            ASSERT_EQ(interpreter->compile(ENGINE_SCRIPT, "engine.cpp"), 1) << log.errors;
        host.system = &system;
        host.world = &world;
        host.editor = &editor;
        FlashHost::set(&host);
    }
    // The installed host is a member of this fixture, so the global pointer has to be cleared
    // before the fixture is destroyed, or it would dangle into the next test.
    void TearDown() override { FlashHost::set(nullptr); }

    // Members are built in this order and destroyed in reverse: the recorder exists before the
    // interpreters and outlasts them, and the host, which points at them, goes first.
    LogRecorder log;
    Interpreter system;
    Interpreter world;
    Interpreter editor;
    ScriptFlashHost host;
};

const char *const ENGINE_CASE_MOVIE = R"(
def engine_movie(file, r):
    tags = [w.file_attributes(), w.do_action(r), w.show_frame(), w.end()]
    open(file, 'wb').write(w.movie(tags, version=8, rate=12.0, frame=(0, 2000, 0, 2000)))
)";

// One movie of the table: its script is pasted into the Python program, and its lines are compared
// with what the movie logs while it loads and plays.
struct EngineCase {
    const char *name;
    // Python that builds the root script `r`.
    const char *script;
    // Errors and traces mixed, in the order they are written. An engine_call adds a line for its
    // result after any error it logs, which is why a setter shows up as "undefined".
    std::vector<std::string> lines;
    // Whether the host has a world and an editor loaded.
    int loaded = 0;
};

// A call that fails is expected to log its error and still give a value, so the script goes on.
// Setting x to an array, for instance, logs the conversion error and leaves x reading 0, not its
// earlier 1.
const std::vector<EngineCase> &engineCases() {
    // Some worked values: "wide" returns 4294967301, which is 2^32 + 5, so 5 arrives.
    // consoleSetInt with 3.7 stores 3. The count in a systemCall error includes the function's
    // name, so calling "six" with six values makes 7 arguments and runs, while seven values make 8
    // and are refused. Setting x to 2.5 reads back 2.5, although the script declares it as an int.
    static const std::vector<EngineCase> cases = {
        {"system variables set and read back",
         "engine_call(r, 'systemSet', 'x', 5); engine_call(r, 'systemGet', 'x')\n"
         "engine_call(r, 'systemSet', 's', 'word'); engine_call(r, 'systemGet', 's')\n"
         "engine_call(r, 'systemSet', 'x', 2.5); engine_call(r, 'systemGet', 'x')\n"
         "engine_call(r, 'systemSet', 'x', True); engine_call(r, 'systemGet', 'x')",
         {"undefined", "5", "undefined", "word", "undefined", "2.5", "undefined",
          "1"}},
        {"systemSet of one or three arguments",
         "engine_call(r, 'systemSet', 'x'); engine_call(r, 'systemSet', 'x', 1, 2)\n"
         "engine_call(r, 'systemGet', 'x')",
         {"flash_engine_system_set(): bad number of arguments", "undefined",
          "flash_engine_system_set(): bad number of arguments", "undefined", "1"}},
        {"systemCall with 0, 1, 2, 7 and 8 arguments",
         "engine_call(r, 'systemCall')\n"
         "engine_call(r, 'systemCall', 'zero'); engine_call(r, 'systemCall', 'one', 4)\n"
         "engine_call(r, 'systemCall', 'six', 1, 2, 3, 4, 5, 6)\n"
         "engine_call(r, 'systemCall', 'six', 1, 2, 3, 4, 5, 6, 7)",
         {"flash_engine_system_call(): bad number of arguments 0", "undefined", "10", "5",
          "123456", "flash_engine_system_call(): bad number of arguments 8", "undefined"}},
        {"a long arrives by its low 32 bits, a vector not at all",
         "engine_call(r, 'systemCall', 'wide'); engine_call(r, 'systemCall', 'vector')",
         {"5", "get_variable(): can't convert vec3 to FlashVariable", "undefined"}},
        {"an array is no engine value",
         "r.push('a', 2, 1, 2).op('InitArray', 'SetVariable')\n"
         "r.push('a').op('GetVariable').push('x', 2).push('engine').op('GetVariable')\n"
         "r.push('systemSet').op('CallMethod', 'Pop')\n"
         "engine_call(r, 'systemGet', 'x')",
         {"get_variable(): can't convert object to Variable", "0"}},
        {"an unknown name reads as 0",
         "engine_call(r, 'systemGet', 'none')",
         {"Interpreter::getVariable(): unknown variable \"none\"", "0"}},
        {"world and editor not loaded",
         "for p in ['world', 'editor']:\n"
         "    engine_call(r, p + 'Set', 'x', 5); engine_call(r, p + 'Get', 'x')\n"
         "    engine_call(r, p + 'Call', 'zero')",
         {"flash_engine_world_set(): world is not loaded", "undefined",
          "flash_engine_world_get(): world is not loaded", "undefined",
          "flash_engine_world_call(): world is not loaded", "undefined",
          "flash_engine_editor_set(): editor is not loaded", "undefined",
          "flash_engine_editor_get(): editor is not loaded", "undefined",
          "flash_engine_editor_call(): editor is not loaded", "undefined"}},
        {"world and editor loaded",
         "for p in ['world', 'editor']:\n"
         "    engine_call(r, p + 'Set', 'x', 7); engine_call(r, p + 'Get', 'x')\n"
         "    engine_call(r, p + 'Call', 'one', 1); engine_call(r, p + 'Call')\n"
         "    engine_call(r, p + 'Set', 'x')\n"
         "engine_call(r, 'systemGet', 'x')",
         {"undefined", "7", "2", "flash_engine_world_call(): bad number of arguments 0",
          "undefined", "flash_engine_world_set(): bad number of arguments", "undefined",
          "undefined", "7", "2", "flash_engine_editor_call(): bad number of arguments 0",
          "undefined", "flash_engine_editor_set(): bad number of arguments", "undefined", "1"},
         1},
        {"console variables and commands",
         "engine_call(r, 'consoleIsVariable', 'v')\n"
         "engine_call(r, 'consoleSetInt', 'v', 3.7); engine_call(r, 'consoleIsVariable', 'v')\n"
         "engine_call(r, 'consoleGetInt', 'v')\n"
         "engine_call(r, 'consoleSetFloat', 'f', 0.5); engine_call(r, 'consoleGetFloat', 'f')\n"
         "engine_call(r, 'consoleSetString', 'n', 12); engine_call(r, 'consoleGetString', 'n')\n"
         "engine_call(r, 'consoleSetInt', 'v'); engine_call(r, 'consoleSetFloat')\n"
         "engine_call(r, 'consoleSetString', 'n', 1, 2)\n"
         "engine_call(r, 'consoleRun', 'world_load x')",
         {"0", "undefined", "1", "3", "undefined", "0.5", "undefined", "12",
          "flash_engine_console_set_int(): bad number of arguments 1", "undefined",
          "flash_engine_console_set_float(): bad number of arguments 0", "undefined",
          "flash_engine_console_set_string(): bad number of arguments 3", "undefined",
          "undefined"}},
        {"log lines and the adapters' counts",
         "engine_call(r, 'logError', 'failed\\n')\n"
         "engine_call(r, 'logMessage'); engine_call(r, 'consoleGetInt', 'a', 'b')",
         {"failed", "undefined", "FlashFunction01(): bad number of arguments", "undefined",
          "FlashFunction41(): bad number of arguments", "undefined"}},
    };
    return cases;
}

TEST_F(FlashEngine, MovieScriptsReachTheEngine) {
    SwfFolder folder("flash_engine_cases");
    // The movies are all written by a single Python run, one file per case, so a Python error in
    // one script can keep the files of later cases from being written.
    std::string code = CLIP_SCRIPT_PREFIX + ENGINE_CASE_MOVIE;
    const std::vector<EngineCase> &cases = engineCases();
    for (size_t i = 0; i < cases.size(); i++) {
        // A fresh r for each case keeps actions of the previous script out of this movie. The file
        // number is the case's index, which the second loop uses to find it again.
        code += "r = A()\n" + std::string(cases[i].script) + "\n";
        code += "engine_movie('case" + std::to_string(i) + ".swf', r)\n";
    }
    folder.python(code);
    for (size_t i = 0; i < cases.size(); i++) {
        const EngineCase &c = cases[i];
        // Earlier cases write to the system's x and s, and the array case leaves x at 0, so the
        // program is compiled again to bring back x = 1. The world and editor interpreters are not
        // reset, so what a case sets there stays for the cases after it.
        ASSERT_EQ(system.compile(ENGINE_SCRIPT, "engine.cpp"), 1);
        host.world_loaded = host.editor_loaded = c.loaded;
        // Cleared before the load, so errors logged while loading count against the case as well.
        log.clear();
        RecordingMovie movie;
        ASSERT_TRUE(movie.load(folder.path("case" + std::to_string(i) + ".swf").c_str())) << c.name;
        // The script runs in the course of these two calls. At 12 frames a second a frame lasts
        // about 0.083 s, so the step of 0.1 s covers one frame but not two.
        movie.render(0, 0, 0);
        movie.update(0.1f);
        EXPECT_EQ(clipLines(log.errors), c.lines) << c.name;
    }
    // Checked once after the loop because the host keeps commands across cases: a single
    // consoleRun stands in the whole table, so exactly one line must be there.
    EXPECT_EQ(host.lines, std::vector<std::string>{"world_load x"});
    // Compares the stored text itself, "0.500000", where the movie's own read back shows 0.5.
    EXPECT_EQ(host.variables["f"], std::to_string(0.5f));
}

// logFatal ends the process at once, its text shown as it is (a percent sign is no format),
// and the frame's actions after it never run.
TEST_F(FlashEngine, LogFatalEndsTheProcess) {
    // In this style the child process starts the test program anew and runs this test from its
    // beginning, so the folder and the movie are written again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SwfFolder folder("flash_engine_fatal");
    // CallMethod takes its operands from the top of the stack down: method name, object, argument
    // count, arguments. The doubled backslash leaves the escape to Python, so the message ends in
    // a real newline.
    folder.python(CLIP_SCRIPT_PREFIX + ENGINE_CASE_MOVIE +
                  "r = A()\ntrace(r, 'before')\n"
                  "r.push('menu %d at 100% failed\\n', 1, 'engine').op('GetVariable')\n"
                  "r.push('logFatal').op('CallMethod', 'Pop')\ntrace(r, 'after')\n"
                  "engine_movie('fatal.swf', r)\n");
    // The statement runs in the child, and the pattern is matched against its stderr. The $
    // directly after "failed" and its newline is what proves that 'after' was not traced, and the
    // exit code rules out an end by a signal.
    EXPECT_EXIT(
        {
            RecordingMovie movie;
            movie.load(folder.path("fatal.swf").c_str());
            movie.render(0, 0, 0);
            movie.update(0.1f);
        },
        testing::ExitedWithCode(1), "^before\n\nVelorin fatal error\nmenu %d at 100% failed\n$");
}

// The movie's root variables, arrays and functions, reached from the engine's side.
const char *const ENGINE_SIDE_MOVIE = R"(
r = A()
r.push('t', True).op('SetVariable').push('n', 3).op('SetVariable')
r.push('a', 'b', 1, 2).op('InitArray', 'SetVariable').push('o', 0).op('InitObject', 'SetVariable')
r.push('f0').define_function('', [], A().push('zero').op('Return')).op('SetVariable')
r.push('f4').define_function('', ['p', 'q', 'u', 'v'], get(get(get(get(A(), 'p'), 'q').op('Add2'),
       'u').op('Add2'), 'v').op('Add2', 'Return')).op('SetVariable')
engine_movie('side.swf', r)
)";

// The extern functions below are lambdas turned into plain function pointers by the unary plus,
// which allows no captures, so they reach the engine through this global. It is set just for the
// array part of the test.
FlashObjectEngine *side_engine = nullptr;

Variable intValue(int value) {
    Variable v;
    v.setInt(value);
    return v;
}

Variable stringValue(const char *text) {
    Variable v;
    v.setString(text);
    return v;
}

// The text holds the kind as well as the value, such as int: 5 or string: "set", so a row fails
// when a value arrives with the right digits but the wrong type.
std::string describe(const Variable &value) {
    StringStack<256> info;
    value.getTypeInfo(info);
    return info.get();
}

// Plays the movie once so that its root variables and functions exist, then calls the engine
// object directly from C++, and last from a script that passes its own arrays through two extern
// functions.
TEST_F(FlashEngine, TheEngineReachesTheMovie) {
    SwfFolder folder("flash_engine_side");
    folder.python(CLIP_SCRIPT_PREFIX + ENGINE_CASE_MOVIE + ENGINE_SIDE_MOVIE);
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder.path("side.swf").c_str()));
    FlashContext *root = movie.getRootObject()->getContext();
    FlashVariable held;
    // The type is checked before the static_cast, which checks nothing itself. The variable stays
    // in scope to the end of the test and holds the object that the raw engine pointer refers to.
    ASSERT_TRUE(root->getVariable("Engine", held));
    ASSERT_EQ(held.getObject()->getType(), FlashObject::TYPE_ENGINE);
    FlashObjectEngine *engine = static_cast<FlashObjectEngine *>(held.getObject().get());
    movie.render(0, 0, 0);
    movie.update(0.1f);
    // The log has to be empty here, because the first row takes whatever stands in it for its own
    // error.
    ASSERT_EQ(log.errors, "");

    struct Row {
        const char *name;
        std::string answer;
        std::string expected;
        const char *error;
    };
    // A call with count n passes the first n of these, so their order matters to the expected
    // texts below.
    Variable args[4] = {stringValue("a"), intValue(2), stringValue("c"), intValue(4)};
    engine->setVariable("m", stringValue("set"));
    Variable wide;
    // 0x100000005 is 2^32 + 5, so its low 32 bits are 5.
    wide.setLong(0x100000005ll);
    engine->setVariable("w", wide);
    std::vector<Row> rows;
    // The answer is an argument, so the engine call has already run and logged when the body
    // compares the log. Clearing it afterwards gives the next row its own errors; answers are
    // compared together after the last row.
    auto row = [&](const char *name, const std::string &answer, const std::string &expected,
                   const char *error) {
        rows.push_back({name, answer, expected, error});
        EXPECT_EQ(log.errors, error) << name;
        log.clear();
    };
    row("isVariable of a set name", std::to_string(engine->isVariable("m")), "1", "");
    row("getVariable of what it set", describe(engine->getVariable("m")), "string: \"set\"", "");
    row("a long set as its low bits", describe(engine->getVariable("w")), "int: 5", "");
    row("getVariable of true", describe(engine->getVariable("t")), "int: 1", "");
    // A failed read gives int 0, the same as a real zero; the logged error is what tells them
    // apart.
    row("getVariable of a missing name", describe(engine->getVariable("none")), "int: 0",
        "FlashObjectEngine::getVariable(): can't get \"none\" variable\n");
    row("getVariable of an object", describe(engine->getVariable("o")), "int: 0",
        "get_variable(): can't convert object to Variable\n");
    Variable vector;
    vector.setType(Variable::VEC3);
    // The error the next row expects comes from this call, not from its getVariable. The string
    // that m held before is gone as well: m reads as int 0 afterwards.
    engine->setVariable("m", vector);
    row("setVariable of a vector", describe(engine->getVariable("m")), "int: 0",
        "get_variable(): can't convert vec3 to FlashVariable\n");
    // The two answers are joined as digits: "10" means yes for the array and no for the number.
    row("isArray of an array and a number",
        std::to_string(engine->isArray("a")) + std::to_string(engine->isArray("n")), "10", "");
    row("isFunction of a function and a number",
        std::to_string(engine->isFunction("f0")) + std::to_string(engine->isFunction("n")), "10",
        "");
    row("runFunction of no arguments", describe(engine->runFunction("f0")), "string: \"zero\"", "");
    // f4 joins its four parameters with Add2, so missing ones show up as "undefined" and log
    // nothing: two arguments give "a" + 2 + undefined + undefined. The list starts with an empty
    // filler so that count can be used as the index.
    for (int count = 1; count <= 4; count++)
        row("runFunction of 1 to 4 arguments", describe(engine->runFunction("f4", count, args)),
            std::vector<std::string>{"", "string: \"aundefinedundefinedundefined\"",
                                     "string: \"a2undefinedundefined\"",
                                     "string: \"a2cundefined\"", "string: \"a2c4\""}[count],
            "");
    row("runFunction of a number", describe(engine->runFunction("n")), "int: 0",
        "FlashObjectEngine::runFunction(): can't run \"n\" function\n");
    for (const Row &r : rows)
        EXPECT_EQ(r.answer, r.expected) << r.name;

    // Arrays pass through a script's own function with the script's array.
    side_engine = engine;
    // The script passes its array as the second argument, and the function receives it as an int
    // id that the engine's array calls take.
    system.addExternFunction("flash_set_array", makeExternFunction(
        +[](const char *name, int id) { side_engine->setArray(name, id); }, ",[]"));
    system.addExternFunction("flash_get_array", makeExternFunction(
        +[](const char *name, int id) { side_engine->getArray(name, id); }, ",[]"));
    // The movie's array is [1, 'b'], so v grows from 0 to 2 elements and text becomes "2:1b"
    // before 3.5 is appended. The three calls that fail do not stop the script, which still
    // returns its text.
    ASSERT_EQ(system.compile(R"(
string copy() {
    int v[0];
    flash_get_array("a", v);
    string text = string(v.size()) + ":" + v[0] + v[1];
    v.append(3.5);
    flash_set_array("a", v);
    flash_set_array("n", v);
    flash_set_array("o", v);
    flash_get_array("missing", v);
    return text;
}
)", "arrays.cpp"), 1) << log.errors;
    Variable text;
    system.runFunction(text, "copy");
    EXPECT_EQ(describe(text), "string: \"2:1b\"");
    // The errors stand in the order of the calls. The number n and the plain object o are refused
    // with different messages, one about the variable and one about the array.
    EXPECT_EQ(log.errors, "FlashObjectEngine::setArray(): can't get \"n\" variable\n"
                          "FlashObjectEngine::setArray(): can't get \"o\" array\n"
                          "FlashObjectEngine::getArray(): can't get \"missing\" variable\n");
    // Read through the movie's own context, which shows that setArray changed the movie's
    // variable: the appended 3.5 is there, and the refused calls left the array alone.
    FlashVariable a;
    root->getVariable("a", a);
    EXPECT_STREQ(a.getStringSafe().get(), "1,b,3.5");
    side_engine = nullptr;
}

} // namespace

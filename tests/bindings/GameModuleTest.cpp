// The game script module as an engine interpreter makes it: its block of extern_info against a
// golden file with its row counts, the cases of engine.game, of the Property class and of the
// path-finding classes, the set/get pairs against the engine objects, the game's random numbers
// against scipy's chi-square test, bad arguments, handles of deleted objects, and script-made
// objects through a saved interpreter state.

#include "corelib/Buffer.h"
#include "math/Transform.h"
#include "pathfind/NavigationMesh.h"
#include "pathfind/NavigationSector.h"
#include "pathfind/ObstacleBox.h"
#include "pathfind/ObstacleCapsule.h"
#include "pathfind/ObstacleSphere.h"
#include "pathfind/PathRoute.h"
#include "script/ExternClass.h"
#include "script/VariableToType.h"
#include "tests/bindings/BindingsFixture.h"
#include "tests/bindings/ModuleBlock.h"
#include "tests/pathfind/MeshFloors.h"
#include "tests/support/Process.h"
#include "world/Property.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The body holds the statements of main. The expected text is the result as typeInfo writes it,
// type first, so "int: 1" and "float: 1" are different results. An expected error may stop before
// the message ends, because expectCases looks for it inside the log text.
struct ScriptCase {
    std::string body;
    std::string expected; // main's result, or "error: ..." with what the log then holds
};

// One interpreter and one engine live through a whole test, while call compiles a new program for
// each case. What a case changes in an engine object, such as a property's parameter or state, is
// therefore still there for the cases after it, and moving or inserting a case can change later
// results.
class GameModule : public BindingsFixture {
protected:
    // The base class goes first because it sets up the engine that the property file is loaded
    // into. That file supplies objects_base, objects_wall and objects_plain, which the tests find
    // by name. A fatal assertion inside SetUp makes gtest skip the test body, so no test runs on a
    // half-loaded library.
    void SetUp() override {
        BindingsFixture::SetUp();
        ASSERT_TRUE(engine.properties.load("bindings/objects.prop"));
    }
    void TearDown() override {
        // The interpreter has to go before the base class tears down, since it may still hold
        // script-made nodes and handles to engine objects. Left to the unique_ptr it would die in
        // the fixture's destructor, which runs after TearDown.
        engine_script.reset();
        BindingsFixture::TearDown();
    }
    std::string call(const std::string &body, const std::string &globals = "") {
        return run(*engine_script, body, globals);
    }
    // Runs the cases in order on the shared interpreter and compares each result in one of two
    // ways. The script body is printed on a mismatch, because many cases share this one assertion.
    void expectCases(const std::vector<ScriptCase> &cases, const std::string &globals = "") {
        for (const ScriptCase &c : cases) {
            std::string result = call(c.body, globals);
            const std::string &expected = c.expected;
            // An expected error that does not name case.cpp is searched for inside the result, so
            // a file and line written before the message do not matter. The 7 skips "error: ",
            // which the result must start with as well. An expectation that does contain case.cpp,
            // such as "error: case.cpp:4: ...", is compared whole, and so pins the reported line
            // too.
            if (expected.rfind("error: ", 0) == 0 && expected.find("case.cpp") == std::string::npos)
                EXPECT_TRUE(result.rfind("error: ", 0) == 0 &&
                            result.find(expected.substr(7)) != std::string::npos)
                    << c.body << "\n"
                    << result;
            else
                EXPECT_EQ(result, expected) << c.body;
        }
    }

    // The initializer runs while the fixture is constructed, so the interpreter exists before
    // SetUp loads the property file.
    std::unique_ptr<EngineInterpreter> engine_script = std::make_unique<EngineInterpreter>();
};

// Globals of the cases: an array to fill, and whether a value names a live object.
const char *const CASE_GLOBALS = "int list[] = (7, 8, 9);\n"
                                 "int live(int o) { return is_base_class(\"Node\", o); }\n"
                                 "int listSize() { return list.size(); }\n";

// The module's rows are picked out of the complete extern_info listing by their text, counted by
// group, and then compared as one block with the golden file. The counts tell which group gained
// or lost a row, which a difference in the golden file alone does not say directly.
TEST_F(GameModule, ItsBlockIsGoldenWithItsRowsAndConstructors) {
    std::vector<std::string> lines = infoLines(engine_script->getInterpreter());
    std::vector<std::string> block;
    int game = 0, properties = 0, constants = 0;
    for (const std::string &line : lines) {
        // The space before the name matters: the function name has to follow a return type, so a
        // line that starts with the name is not counted.
        bool is_game = line.find(" engine.game.") != std::string::npos;
        bool is_properties = line.find(" engine.properties.") != std::string::npos;
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        // Constants are listed as "int PROPERTY_...", and a row that merely mentions one further
        // along is left out.
        bool is_constant = line.rfind("int PROPERTY_", 0) == 0;
        game += is_game;
        properties += is_properties;
        constants += is_constant;
        if (is_game || is_properties || is_constant)
            block.push_back(line);
    }
    EXPECT_EQ(game, 20);
    EXPECT_EQ(properties, 23);
    EXPECT_EQ(constants, 11);
    // One expected class: its name, its base or null for a class without one, and the two counts
    // that classRows should give, first without and then with its third argument set.
    struct Class {
        const char *name, *base;
        int rows, constructors;
    };
    // The order of this table is part of the test, because the header positions are later checked
    // to be ascending. Bases stand before the classes derived from them, for example Navigation
    // before NavigationSector. A new class has to be inserted at its place in the listing, not
    // simply added at the end.
    const Class classes[] = {
        {"Property", nullptr, 59, 0},
        {"Navigation", "Node", 11, 0},
        {"NavigationSector", "Navigation", 3, 1},
        {"NavigationMesh", "Navigation", 5, 2},
        {"Obstacle", "Node", 3, 0},
        {"ObstacleBox", "Obstacle", 3, 1},
        {"ObstacleSphere", "Obstacle", 3, 1},
        {"ObstacleCapsule", "Obstacle", 5, 1},
        {"PathRoute", nullptr, 40, 1},
    };
    std::vector<int> at;
    for (const Class &c : classes) {
        std::vector<std::string> rows = classBlock(lines, c.name);
        // This has to be a fatal check, because rows[0] is read right after it and a class missing
        // from the listing would give an empty vector.
        ASSERT_FALSE(rows.empty()) << c.name;
        // Builds the exact opening line, for example "class NavigationMesh : Navigation {" with a
        // base and "class PathRoute {" without one. The same string then locates the class in the
        // listing.
        std::string header = std::string("class ") + c.name +
                             (c.base != nullptr ? std::string(" : ") + c.base : "") + " {";
        EXPECT_EQ(rows[0], header);
        EXPECT_EQ(classRows(rows, c.name), c.rows) << c.name;
        EXPECT_EQ(classRows(rows, c.name, true), c.constructors) << c.name;
        // Class blocks are appended in table order after the functions and constants gathered
        // above, so reordering the table changes the text compared with the golden file as well.
        block.insert(block.end(), rows.begin(), rows.end());
        // Stores the index of the header in the listing. A header that is not found would give the
        // listing's size, but the comparison of rows[0] has then already failed.
        at.push_back(int(std::find(lines.begin(), lines.end(), header) - lines.begin()));
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << "the classes in their order";
    expectGolden(block, "game_module.golden");

    // Each constant names the type the property file gives its state or parameter.
    const std::pair<const char *, const char *> typed[] = {
        {"State(\"lit\")", "PROPERTY_STATE_TOGGLE"},
        {"State(\"mode\")", "PROPERTY_STATE_SWITCH"},
        {"Parameter(\"count\")", "PROPERTY_PARAMETER_INT"},
        {"Parameter(\"friction\")", "PROPERTY_PARAMETER_FLOAT"},
        {"Parameter(\"mass\")", "PROPERTY_PARAMETER_DOUBLE"},
        {"Parameter(\"visible\")", "PROPERTY_PARAMETER_TOGGLE"},
        {"Parameter(\"shape\")", "PROPERTY_PARAMETER_SWITCH"},
        {"Parameter(\"texture\")", "PROPERTY_PARAMETER_STRING"},
        {"Parameter(\"tint\")", "PROPERTY_PARAMETER_COLOR"},
        {"Parameter(\"offset\")", "PROPERTY_PARAMETER_VEC3"},
        {"Parameter(\"plane\")", "PROPERTY_PARAMETER_VEC4"},
    };
    // Each pair becomes a small script. For State("lit") it is: int i = p.findState("lit"); return
    // p.getStateType(i) == PROPERTY_STATE_TOGGLE. The eleven pairs match the eleven constants
    // counted above, so a new constant needs a pair here as well.
    for (const auto &[find, constant] : typed) {
        // The first letter is enough to choose the getter, since the table's entries begin with
        // either State or Parameter.
        std::string kind = find[0] == 'S' ? "State" : "Parameter";
        EXPECT_EQ(call("Property p = engine.properties.findProperty(\"objects_base\"); "
                       "int i = p.find" +
                       std::string(find) + "; return p.get" + kind + "Type(i) == " + constant +
                       ";"),
                  "int: 1")
            << constant;
    }
}

// The script's results of the game functions next to the same calls on the engine's Game.
TEST_F(GameModule, GameFunctionsAnswerAsTheGame) {
    // A unit box at the origin is the target of the intersection cases, and its ID lets a script
    // fetch it with getNode(4242). It spans -0.5 to 0.5 on x, so a sweep of radius 0.1 coming from
    // x = -5 stops at -0.6, which is the point the case expects.
    ObstacleBox box(vec3(1.0f));
    ASSERT_EQ(box.setID(4242), 1);
    // The box must be in the spatial structure before a script asks for intersections, otherwise
    // the sweep could miss it.
    engine.world->updateSpatial();
    Game &game = engine.game;
    // Expected random values are drawn here from the engine, and the scripts set the same seeds
    // again before drawing. A case must therefore keep both its seed and its number of draws in
    // step with this block.
    game.setSeed(7);
    // The script asks for getRandom(0, 10.9f) and must get this same value: the int first argument
    // selects the int version and the float bound is cut to 10.
    int integer = game.getRandomInt(0, 10);
    game.setSeed(3);
    // Declarators in one declaration are evaluated from left to right, so the x, y, z order of the
    // draws is certain. Drawing inside the arguments of a vec3 constructor call would leave the
    // order to the compiler, and the script's vector version is expected to draw x first.
    float x = game.getRandomFloat(0.0f, 1.0f), y = game.getRandomFloat(0.0f, 2.0f),
          z = game.getRandomFloat(0.0f, 3.0f);
    game.setSeed(5);
    // The ranges follow the components of the script's two dvec4 arguments: 0 to 1, 1 to 2, 2 to 3
    // and 3 to 4, drawn in that order after seed 5.
    double dx = game.getRandomDouble(0.0, 1.0), dy = game.getRandomDouble(1.0, 2.0),
           dz = game.getRandomDouble(2.0, 3.0), dw = game.getRandomDouble(3.0, 4.0);
    float noise = game.getNoise(0.3f, 4.0f, 8);
    float noise3 = game.getNoise(vec3(0.3f, 1.7f, 2.2f), vec3(4.0f), 4);
    auto text = [](const Variable &v) { return typeInfo(v); };
    // Expected values pass through Variable and typeInfo just as the script's results do, so both
    // sides are rounded to text in the same way and no decimal literal of a random number is
    // needed.
    Variable v3, d4, n, n3;
    v3.setVec3(vec3(x, y, z));
    d4.setDVec4(dvec4(dx, dy, dz, dw));
    n.setFloat(noise);
    n3.setFloat(noise3);
    // The array list starts as (7, 8, 9), so a size of 0 after a miss shows that the call emptied
    // it, and live * 10 + size packs both answers into one int. In the skip case the array also
    // holds a 0, which must be accepted as a null entry. The hit case joins a type name, a size
    // and a point: "Obstacle", 1 and "-0.6 0 0". The ivec3 case shows the upper bound is
    // exclusive, as the range 0 to 1 can give only 0. A scale of 100 comes back as 32, the
    // engine's limit.
    expectCases(
        {
            {"engine.game.setSeed(7); return engine.game.getRandom(0, 10.9f);",
             "int: " + std::to_string(integer)},
            {"engine.game.setSeed(3); return engine.game.getRandom(vec3(0.0f), "
             "vec3(1.0f, 2.0f, 3.0f));",
             text(v3)},
            {"engine.game.setSeed(5); return engine.game.getRandom(dvec4(0.0, 1.0, 2.0, 3.0), "
             "dvec4(1.0, 2.0, 3.0, 4.0));",
             text(d4)},
            {"engine.game.setSeed(11); ivec3 a = engine.game.getRandom(ivec3(0), ivec3(1, 2, 3));"
             "return a.x == 0 && a.y >= 0 && a.y < 2 && a.z >= 0 && a.z < 3;",
             "int: 1"},
            {"return engine.game.getRandom(1.5, 2.0);",
             "error: game_get_random(): unknown type of argument (double)\n"},
            {"return engine.game.getRandom(1L, 2L);",
             "error: game_get_random(): unknown type of argument (long)\n"},
            {"return engine.game.getRandom(\"a\", 2);",
             "error: game_get_random(): unknown type of argument (string)\n"},
            {"return engine.game.getRandom(vec3(1.0f), \"x\");",
             "error: Variable::getVec3Safe(): can't convert string to vec3\n"},
            {"return engine.game.getNoise(0.3f, 4.0f, 8);", text(n)},
            {"return engine.game.getNoise(vec3(0.3f, 1.7f, 2.2f), vec3(4.0f), 4);", text(n3)},
            {"return engine.game.getNoise(vec4(1.0f), vec4(1.0f), 2);",
             "error: game_get_noise(): unknown type of argument (vec4)\n"},
            {"return engine.game.getNoise(1, 4.0f, 2);",
             "error: game_get_noise(): unknown type of argument (int)\n"},
            // A mask of 0 meets nothing; the array is emptied, hit or no hit.
            {"int o = engine.game.getIntersection(vec3(-5.0f, 0.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f),"
             " 0.1f, 0, list); return live(o) * 10 + listSize();",
             "int: 0"},
            {"int o = engine.game.getIntersection(vec3(-5.0f, 0.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f),"
             " 0.1f, 1, list); return typeof(o) + listSize() + list[0];",
             "string: \"Obstacle1-0.6 0 0\""},
            {"int skip[] = (0, engine.world.getNode(4242));"
             "int o = engine.game.getIntersection(vec3(-5.0f, 0.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f),"
             " 0.1f, 1, skip, list); skip.clear(); return live(o) * 10 + listSize();",
             "int: 0"},
            {"int skip[] = (1.5f);"
             "int o = engine.game.getIntersection(vec3(-5.0f, 0.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f),"
             " 0.1f, 1, skip, list); return 0;",
             "error: Variable::getExternClassObject(): can't convert float to class Node *\n"},
            {"int o = engine.game.getIntersection(vec3(-5.0f, 0.0f, 0.0f), vec3(5.0f),"
             " as_float(2143289344), 1, list); return 0;",
             "error: game_get_intersection(): argument 3 is not finite\n"},
            {"engine.game.setTime(2.5f); return engine.game.getTime();", "float: 2.5"},
            {"engine.game.setScale(100.0f); return engine.game.getScale();", "float: 32"},
            {"engine.game.setTime(rcp(0.0f)); return 0;",
             "error: Game::setTime(): argument 1 is not finite\n"},
        },
        std::string(CASE_GLOBALS));
}

// 10^5 draws of getRandom(0, 10) from a script are uniform by scipy's chi-square test; after
// setSeed the same calls give the same values again.
TEST_F(GameModule, RandomDrawsAreUniformAndRepeatAfterTheSeed) {
    // draws uses the random value directly as an index into ten counters, so a result of 10 would
    // be out of the array's range. sequence mixes int and float draws after one seed, so the
    // comparison covers both kinds and their order.
    const char *globals =
        "string draws(int count) {\n"
        "\tint counts[] = (0, 0, 0, 0, 0, 0, 0, 0, 0, 0);\n"
        "\tfor(int i = 0; i < count; i++) counts[engine.game.getRandom(0, 10)]++;\n"
        "\tstring text = \"\";\n"
        "\tforeach(int c; counts) text += \" \" + c;\n"
        "\treturn text;\n}\n"
        "string sequence(int seed) {\n"
        "\tengine.game.setSeed(seed);\n"
        "\tstring text = \"\";\n"
        "\tfor(int i = 0; i < 5; i++) text += \" \" + engine.game.getRandom(0, 1000) +\n"
        "\t\t\" \" + engine.game.getRandom(0.0f, 1.0f);\n"
        "\treturn text;\n}\n";
    // A fixed seed makes the 100000 draws the same on each run, so the statistical check below
    // gives a repeatable answer rather than an occasional failure.
    engine.game.setSeed(2026);
    std::string counts = call("return draws(100000);", globals);
    // The next line cuts the text by position, so the result has to be a string first. An error
    // text would be cut into nonsense and handed to Python.
    ASSERT_EQ(counts.rfind("string: \"", 0), 0u) << counts;
    // The opening characters, string: and the quote, take 9 places and the closing quote takes 1,
    // so size - 10 characters remain. The text still starts with a space, which Python's split()
    // ignores.
    std::string numbers = counts.substr(9, counts.size() - 10);
    // The counts travel as one argument. Before computing the p-value, the Python code asserts
    // that there are ten numbers and that they add up to 100000, so a lost draw is reported as a
    // failed process and not as a poor distribution.
    ProcessResult scipy = runProgram({"/usr/bin/python3", "-c",
                                      "import sys\nfrom scipy.stats import chisquare\n"
                                      "counts = [int(v) for v in sys.argv[1].split()]\n"
                                      "assert len(counts) == 10 and sum(counts) == 100000, counts\n"
                                      "print(chisquare(counts).pvalue)\n",
                                      numbers});
    // A status other than 0 covers a missing scipy as well as the failed assertion in the Python
    // code. Its output must be known to be a number before stod reads it.
    ASSERT_EQ(scipy.status, 0) << scipy.output;
    // Even a perfect generator falls below 0.001 for about one seed in a thousand. If the
    // generator or the seed changes, a single failure here is therefore weak evidence until other
    // seeds have been tried.
    EXPECT_GT(std::stod(scipy.output), 0.001) << numbers;
    // The draws above have moved the generator on, so equal texts show that setSeed alone decides
    // the sequence. The third call, with another seed, rules out a generator that ignores the
    // seed.
    std::string first = call("return sequence(99);", globals);
    EXPECT_EQ(call("return sequence(99);", globals), first);
    EXPECT_NE(call("return sequence(100);", globals), first);
}

// The Property class's own wrappers: states and parameters by index or name, exact types for
// the setter, a default for a missing parameter, and the option bits that follow the parent.
TEST_F(GameModule, PropertyWrappersFollowTheirCases) {
    // The two helpers look the property up again in each case, so no handle has to outlive its
    // program. The case with getParent expects objects_wall to be a child of objects_base, which
    // the inheritance cases rely on.
    const std::string globals = std::string(CASE_GLOBALS) +
                                "Property wall() { return engine.properties.findProperty("
                                "\"objects_wall\"); }\n"
                                "Property base() { return engine.properties.findProperty("
                                "\"objects_base\"); }\n";
    Property *wall = engine.properties.findProperty("objects_wall");
    ASSERT_NE(wall, nullptr);
    // The number of states is also the first index past the end, so the bad-index case stays right
    // at the boundary if the property file gains a state.
    int states = wall->getNumStates();
    // In the first collision case the wall is set to 1 while its parent gives 1, so it keeps no
    // value of its own and goes to 0 with the parent. In the second it is set to 0 against the
    // parent's 1, so it owns the 0 and keeps it. In the messages about a wrong type, the first
    // quoted type is that of the identifying argument, string for a name and int for an index. A
    // result of 21 means that state 1, mode, is 2 and lit is 1.
    expectCases(
        {
            {"Property p = wall(); p.setParameter(\"friction\", 1); return 0;",
             "error: property_set_parameter(): can't set \"string\" parameter to \"objects_wall\" "
             "property from \"int\" variable\n"},
            {"Property p = wall(); p.setParameter(\"friction\", 1.0f); return p.getParameter("
             "\"friction\");",
             "float: 1"},
            {"Property p = wall(); p.setParameter(1, 2.0); return p.getParameterDouble(2);",
             "error: property_set_parameter(): can't set \"int\" parameter to \"objects_wall\" "
             "property from \"double\" variable\n"},
            {"Property p = wall(); p.setParameter(2, 2.0); return p.getParameter(2);", "double: 2"},
            {"Property p = wall(); p.setParameter(1.5f, 2.0); return 0;",
             "error: property_set_parameter(): unknown type of argument (float)\n"},
            {"Property p = wall(); p.setParameter(\"friction\", as_float(2143289344)); return 0;",
             "error: Property::setParameter(): argument 2 is not finite\n"},
            {"Property p = wall(); return p.getParameter(\"missing\", 5);", "int: 5"},
            {"Property p = wall(); return p.getParameter(99, vec3(1.0f));", "vec3: 1 1 1"},
            {"Property p = wall(); return p.getParameter(\"missing\");",
             "error: property_get_parameter(): can't find \"string: \"missing\"\" parameter in "
             "\"objects_wall\" property\n"},
            {"Property p = wall(); return p.getParameter(vec3(1.0f), 5);",
             "error: property_get_parameter(): unknown type of argument (vec3)\n"},
            {"Property p = wall(); return p.getParameter(\"count\") + p.getParameter(\"visible\") "
             "+ p.getParameter(\"shape\");",
             "int: 5"},
            {"Property p = wall(); return p.getParameter(\"texture\");", "string: \"rock.png\""},
            {"Property p = wall(); return p.getParameter(\"tint\");", "vec4: 1 0.5 0.25 1"},
            {"Property p = wall(); return p.getParameter(\"offset\");", "vec3: 1 2 3"},
            {"Property p = wall(); p.setParameter(\"offset\", vec4(1.0f)); return 0;",
             "error: property_set_parameter(): can't set \"string\" parameter to \"objects_wall\" "
             "property from \"vec4\" variable\n"},
            {"Property p = wall(); p.setState(\"mode\", 2); return p.getState(1) * 10 + "
             "p.getState(\"lit\");",
             "int: 21"},
            {"Property p = wall(); p.setState(" + std::to_string(states) + ", 1); return 0;",
             "error: property_set_state(): can't find \"int: " + std::to_string(states) +
                 "\" state in \"objects_wall\" property\n"},
            {"Property p = wall(); return p.getState(\"none\");",
             "error: property_get_state(): can't find \"string: \"none\"\" state in "
             "\"objects_wall\" property\n"},
            {"Property p = wall(); return p.getState(1.0);",
             "error: property_get_state(): unknown type of argument (double)\n"},
            {"Property p = wall(); p.setState(vec4(1.0f), 1); return 0;",
             "error: property_set_state(): unknown type of argument (vec4)\n"},
            // A collision set to what the parent gives is not the property's own: it follows.
            {"Property b = base(); Property w = wall(); b.setCollision(1); w.setCollision(1);"
             "b.setCollision(0); return w.getCollision();",
             "int: 0"},
            {"Property b = base(); Property w = wall(); b.setCollision(1); w.setCollision(0);"
             "b.setCollision(1); return w.getCollision();",
             "int: 0"},
            {"Property p = wall(); Property q = p.getParent(); return q.getName() + "
             "q.getNumChilds();",
             "string: \"objects_base1\""},
            {"Property p = wall(); return typeof(p.getChild(5)) + live(p.getChild(5));",
             "string: \"Property0\""},
            {"Property p = wall(); class_append(p); return 0;",
             "error: Variable::appendExternClass(): object is owned by the engine\n"},
        },
        globals);
    // The failing setState changed nothing.
    EXPECT_EQ(wall->getState(0), 1);
}

// One set/get pair of a class: the script sets the value and reads it back (clamped as the
// engine stores it), the engine member reads what the script set, then writes another value
// that the script's getter reads.
struct SetGet {
    // The row is the setter's name without "set", in one of two forms. "Size" is complete, and the
    // call's parentheses are added later. "ParameterInt(0, " already opens the call, so its value
    // must close it, as in "7)". The expected text is the value after the engine's clamping, which
    // can differ from the value passed.
    const char *object, *row, *value, *expected;
    // Reads the engine member directly, without the script, so a setter and getter that share the
    // same mistake cannot hide it from each other.
    std::function<Variable()> read;
    std::function<void()> write;
    // The text that the script's getter should give after write has run. In the table it differs
    // from expected in each pair, so a getter returning the old value is noticed.
    const char *written;
};

// Puts an engine value into a Variable according to its C++ type, so it can be printed by typeInfo
// and compared as text. The type is part of the comparison: an engine getter that returned an int
// where the script gives a float would fail.
template <class T>
Variable gameValue(const T &value) {
    Variable ret;
    TypeToVariable<T>::set(ret, value);
    return ret;
}

// Each pair takes four steps: the script sets and reads, the engine reads, the engine writes, and
// a second script reads. The objects are engine-side locals, so their values survive from one
// compiled program to the next.
TEST_F(GameModule, SetGetPairsRoundTripThroughTheEngineMembers) {
    NavigationSector sector(vec3(2.0f));
    NavigationMesh mesh;
    ObstacleBox box(vec3(1.0f));
    ObstacleSphere sphere(1.0f);
    ObstacleCapsule capsule(0.5f, 2.0f);
    // A route is not a Node and cannot be fetched by ID from the world, unlike the five objects
    // above. It is therefore passed to main as a pointer.
    PathRoute engine_route(0.5f);
    PathRoute *route = &engine_route;
    const std::pair<Node *, int> ids[] = {
        {&sector, 6001}, {&mesh, 6002}, {&box, 6003}, {&sphere, 6004}, {&capsule, 6005}};
    // The scripts find their objects through these IDs, so a refused ID must stop the test before
    // a script works on a null handle.
    for (auto [node, id] : ids)
        ASSERT_EQ(node->setID(id), 1);
    // The objects as main's locals; the route comes in as main's argument.
    const std::string locals =
        "NavigationSector sector = class_cast(\"NavigationSector\", engine.world.getNode(6001));"
        "NavigationMesh mesh = class_cast(\"NavigationMesh\", engine.world.getNode(6002));"
        "ObstacleBox box = class_cast(\"ObstacleBox\", engine.world.getNode(6003));"
        "ObstacleSphere sphere = class_cast(\"ObstacleSphere\", engine.world.getNode(6004));"
        "ObstacleCapsule capsule = class_cast(\"ObstacleCapsule\", engine.world.getNode(6005));"
        "Property property = engine.properties.findProperty(\"objects_plain\");";
    Interpreter *interpreter = engine_script->getInterpreter();
    // Compiles and runs one body whose main takes the route. The log is cleared first because the
    // log, not a return code, decides below whether the result is an error.
    auto run_with_route = [&](const std::string &body) {
        log.clear();
        std::string program = "int main(PathRoute route) { " + locals + body + " }";
        Variable ret;
        // Running main after a failed compile would be pointless, so the call is skipped. The
        // compile error is already in the log and is returned as the result.
        if (interpreter->compile(program.c_str(), "case.cpp") == 1)
            interpreter->runFunction(ret, "main", 1, "PathRoute", route);
        // A logged error wins over a returned value, so a script that logs an error and still
        // returns something does not pass.
        return log.errors.empty() ? typeInfo(ret) : "error: " + log.errors;
    };
    Property *property = engine.properties.findProperty("objects_plain");
    // Several values lie outside the allowed range to show the clamp: a size of (3, -1, 2) is
    // stored as (3, 0, 2), and a velocity of 0 as 1e-06, so it stays positive. The property rows
    // use the parameters of objects_plain by position, from 0 for the int to 8 for the vec4.
    // Reordering that property's parameters in the file breaks them.
    const SetGet pairs[] = {
        {"sector", "Size", "vec3(3.0f, -1.0f, 2.0f)", "vec3: 3 0 2",
         [&] { return gameValue(sector.getSize()); }, [&] { sector.setSize(vec3(4.0f)); },
         "vec3: 4 4 4"},
        {"sector", "NavigationMask", "6", "int: 6",
         [&] { return gameValue(sector.getNavigationMask()); },
         [&] { sector.setNavigationMask(9); }, "int: 9"},
        {"sector", "Velocity", "0.0f", "float: 1e-06",
         [&] { return gameValue(sector.getVelocity()); }, [&] { sector.setVelocity(2.0f); },
         "float: 2"},
        {"sector", "Dangerous", "-3.0f", "float: 0",
         [&] { return gameValue(sector.getDangerous()); }, [&] { sector.setDangerous(0.5f); },
         "float: 0.5"},
        {"mesh", "Height", "-2.0f", "float: 0", [&] { return gameValue(mesh.getHeight()); },
         [&] { mesh.setHeight(3.0f); }, "float: 3"},
        {"mesh", "Velocity", "4.0f", "float: 4", [&] { return gameValue(mesh.getVelocity()); },
         [&] { mesh.setVelocity(0.25f); }, "float: 0.25"},
        {"box", "Size", "vec3(2.0f, 3.0f, -4.0f)", "vec3: 2 3 0",
         [&] { return gameValue(box.getSize()); }, [&] { box.setSize(vec3(5.0f)); }, "vec3: 5 5 5"},
        {"box", "ObstacleMask", "3", "int: 3", [&] { return gameValue(box.getObstacleMask()); },
         [&] { box.setObstacleMask(12); }, "int: 12"},
        {"sphere", "Radius", "-1.0f", "float: 0", [&] { return gameValue(sphere.getRadius()); },
         [&] { sphere.setRadius(2.5f); }, "float: 2.5"},
        {"capsule", "Radius", "0.75f", "float: 0.75",
         [&] { return gameValue(capsule.getRadius()); }, [&] { capsule.setRadius(1.5f); },
         "float: 1.5"},
        {"capsule", "Height", "-5.0f", "float: 0", [&] { return gameValue(capsule.getHeight()); },
         [&] { capsule.setHeight(4.0f); }, "float: 4"},
        {"route", "NavigationMask", "5", "int: 5",
         [&] { return gameValue(route->getNavigationMask()); },
         [&] { route->setNavigationMask(2); }, "int: 2"},
        {"route", "ObstacleMask", "0", "int: 0",
         [&] { return gameValue(route->getObstacleMask()); }, [&] { route->setObstacleMask(7); },
         "int: 7"},
        {"route", "Radius", "-1.0f", "float: 0", [&] { return gameValue(route->getRadius()); },
         [&] { route->setRadius(0.3f); }, "float: 0.3"},
        {"route", "Height", "1.5f", "float: 1.5", [&] { return gameValue(route->getHeight()); },
         [&] { route->setHeight(2.0f); }, "float: 2"},
        {"route", "Velocity", "0.0f", "float: 1e-06",
         [&] { return gameValue(route->getVelocity()); }, [&] { route->setVelocity(3.0f); },
         "float: 3"},
        {"route", "MaxTime", "-1.0f", "float: 0", [&] { return gameValue(route->getMaxTime()); },
         [&] { route->setMaxTime(10.0f); }, "float: 10"},
        {"route", "MaxAngle", "0.9f", "float: 0.9", [&] { return gameValue(route->getMaxAngle()); },
         [&] { route->setMaxAngle(0.5f); }, "float: 0.5"},
        {"route", "MaxHeight", "-2.0f", "float: 0",
         [&] { return gameValue(route->getMaxHeight()); }, [&] { route->setMaxHeight(0.25f); },
         "float: 0.25"},
        {"route", "MaxDangerous", "2.0f", "float: 2",
         [&] { return gameValue(route->getMaxDangerous()); }, [&] { route->setMaxDangerous(4.0f); },
         "float: 4"},
        {"property", "ParameterInt(0, ", "7)", "int: 7",
         [&] { return gameValue(property->getParameterInt(0)); },
         [&] { property->setParameterInt(0, -3); }, "int: -3"},
        {"property", "ParameterFloat(1, ", "0.125f)", "float: 0.125",
         [&] { return gameValue(property->getParameterFloat(1)); },
         [&] { property->setParameterFloat(1, 2.5f); }, "float: 2.5"},
        {"property", "ParameterDouble(2, ", "1.5)", "double: 1.5",
         [&] { return gameValue(property->getParameterDouble(2)); },
         [&] { property->setParameterDouble(2, 9.0); }, "double: 9"},
        {"property", "ParameterToggle(3, ", "0)", "int: 0",
         [&] { return gameValue(property->getParameterToggle(3)); },
         [&] { property->setParameterToggle(3, 1); }, "int: 1"},
        {"property", "ParameterSwitch(4, ", "0)", "int: 0",
         [&] { return gameValue(property->getParameterSwitch(4)); },
         [&] { property->setParameterSwitch(4, 1); }, "int: 1"},
        {"property", "ParameterString(5, ", "\"moss.png\")", "string: \"moss.png\"",
         [&] { return gameValue(property->getParameterString(5)); },
         [&] { property->setParameterString(5, "sand.png"); }, "string: \"sand.png\""},
        {"property", "ParameterColor(6, ", "vec4(0.5f))", "vec4: 0.5 0.5 0.5 0.5",
         [&] { return gameValue(property->getParameterColor(6)); },
         [&] { property->setParameterColor(6, vec4(0.25f)); }, "vec4: 0.25 0.25 0.25 0.25"},
        {"property", "ParameterVec3(7, ", "vec3(4.0f, 5.0f, 6.0f))", "vec3: 4 5 6",
         [&] { return gameValue(property->getParameterVec3(7)); },
         [&] { property->setParameterVec3(7, vec3(1.0f)); }, "vec3: 1 1 1"},
        {"property", "ParameterVec4(8, ", "vec4(1.0f, 0.0f, 0.0f, 3.0f))", "vec4: 1 0 0 3",
         [&] { return gameValue(property->getParameterVec4(8)); },
         [&] { property->setParameterVec4(8, vec4(2.0f)); }, "vec4: 2 2 2 2"},
        {"property", "Intersection(", "0)", "int: 0",
         [&] { return gameValue(property->getIntersection()); },
         [&] { property->setIntersection(1); }, "int: 1"},
    };
    // Builds the setter and getter calls from the table's text, then checks both directions
    // between script and engine.
    for (const SetGet &pair : pairs) {
        std::string row = pair.row;
        // A row that ends in a space or an open parenthesis has already begun its argument list,
        // and that ending is the only mark of this form. Dropping the trailing space from
        // "ParameterInt(0, " would make it be treated as a plain name.
        bool indexed = row.back() == ' ' || row.back() == '(';
        std::string name = indexed ? row.substr(0, row.find('(')) : row;
        std::string index = indexed ? row.substr(row.find('(') + 1) : "";
        // "Intersection(" has the open form but no index, so its getter is spelled out.
        // "ParameterInt(0, " gives the index text "0, ", cut at the comma to make
        // getParameterInt(0). "Size" gives getSize().
        std::string getter = name == "Intersection" ? "getIntersection()"
                             : indexed ? "get" + name + "(" + index.substr(0, index.find(',')) + ")"
                                       : "get" + name + "()";
        // Examples of the result are sector.setNavigationMask(6); from a plain row and
        // property.setParameterInt(0, 7); from an open one. In the open form the closing
        // parenthesis comes from the value.
        std::string set = std::string(pair.object) + ".set" + (indexed ? row : row + "(") +
                          pair.value + (indexed ? "" : ")") + ";";
        SCOPED_TRACE(set);
        EXPECT_EQ(run_with_route(set + " return " + pair.object + "." + getter + ";"),
                  pair.expected);
        // This read has to come before write, which replaces the value the script has just set.
        EXPECT_EQ(typeInfo(pair.read()), pair.expected);
        pair.write();
        // A new program reads the value, so the result comes from the engine object and not from
        // anything the first script kept.
        EXPECT_EQ(run_with_route(std::string("return ") + pair.object + "." + getter + ";"),
                  pair.written);
    }
}

// The cases of the path-finding classes: constructors and their defaults, the immediate search,
// exclusion lists through arrays, clones through either class's entry, base-class rows.
TEST_F(GameModule, PathClassesFollowTheirCases) {
    // The scripts' held() and floor() return these two objects by ID. The unit box stands at the
    // origin, inside the floor's area, but the straight way from (-3, 0) to (3, 2) is at y = 0.83
    // where x = -0.5. It passes the box with more than the route's radius of 0.1 to spare, so two
    // points are enough.
    ObstacleBox held(vec3(1.0f));
    ASSERT_EQ(held.setID(7001), 1);
    NavigationSector floor(vec3(10.0f, 10.0f, 2.0f));
    // The sector is 2 high and centred on its position, so raising it by 1 makes it span z from 0
    // to 2. Points at z = 0 then lie on its lower face. A point at z = 2.5 is outside for
    // inside3D, while inside2D is asked about z = 0.5.
    floor.setWorldTransform(translate(vec3(0.0f, 0.0f, 1.0f)));
    ASSERT_EQ(floor.setID(7002), 1);
    engine.world->updateSpatial();
    // Sectors have to be placed and entered in the spatial structure before their links are
    // computed, so this call comes after updateSpatial. The route searches in the cases depend on
    // it.
    Navigation::relinkNavigations();
    const std::string globals =
        std::string(CASE_GLOBALS) +
        "Obstacle held() { return class_cast(\"Obstacle\", engine.world.getNode(7001)); }\n"
        "Node floor() { return engine.world.getNode(7002); }\n";
    // Flags are packed into one int: isQueued * 100 + isReady * 10 + isReached. So 11 is a
    // finished search that reached its goal, and 100 one still waiting because its delay was 2.
    // Adding the same obstacle twice leaves one entry in the exclusion list, and removing a node
    // that is not in it changes nothing. A box cloned through its Obstacle handle can still be
    // cast back to ObstacleBox with its size, so the clone keeps its real class.
    expectCases(
        {
            {"PathRoute r = new PathRoute(); return r.getRadius();", "float: 0"},
            {"PathRoute r = new PathRoute(2.0); return r.getRadius();", "float: 2"},
            // Two arguments give a delay of 0: the search runs inside the call.
            {"PathRoute r = new PathRoute(0.1f); r.create2D(vec3(-3.0f, 0.0f, 0.0f), "
             "vec3(3.0f, 2.0f, 0.0f)); return r.isQueued() * 100 + r.isReady() * 10 + "
             "r.isReached();",
             "int: 11"},
            {"PathRoute r = new PathRoute(0.1f); r.create2D(vec3(-3.0f, 0.0f, 0.0f), "
             "vec3(3.0f, 2.0f, 0.0f), 2); return r.isQueued() * 100 + r.isReady() * 10;",
             "int: 100"},
            {"PathRoute r = new PathRoute(); r.create3D(vec3(-3.0f, 0.0f, 0.5f), "
             "vec3(3.0f, 2.0f, 1.5f)); return \"\" + r.getNumPoints() + \" \" + r.getPoint(1);",
             "string: \"2 3 2 1.5\""},
            {"PathRoute r = new PathRoute(); Obstacle o = held(); int a[0]; a.append(o); "
             "a.append(o); r.setExcludeObstacles(a); r.getExcludeObstacles(list); "
             "return \"\" + listSize() + typeof(list[0]) + live(list[0]);",
             "string: \"1Node1\""},
            {"PathRoute r = new PathRoute(); int a[0]; a.append(held()); a.append(1.5f);"
             "r.setExcludeObstacles(a); return 0;",
             "error: Variable::getExternClassObject(): can't convert float to class Node *\n"},
            {"PathRoute r = new PathRoute(); r.addExcludeNavigation(floor()); "
             "r.addExcludeNavigation(floor()); r.removeExcludeNavigation(held());"
             "r.getExcludeNavigations(list); return listSize();",
             "int: 1"},
            {"PathRoute r = new PathRoute(); r.addExcludeNavigation(floor()); "
             "r.removeExcludeNavigation(floor()); r.getExcludeNavigations(list); "
             "return listSize();",
             "int: 0"},
            {"PathRoute r = new PathRoute(); return typeof(r.getIntersection(list)) + listSize();",
             "string: \"Obstacle0\""},
            {"ObstacleBox b = new ObstacleBox(vec3(1.0f, 2.0f, 3.0f)); Obstacle o = "
             "class_cast(\"Obstacle\", b); Obstacle c = o.clone(); ObstacleBox d = b.clone(); "
             "ObstacleBox e = "
             "class_cast(\"ObstacleBox\", c); class_append(c); class_append(d); "
             "return typeof(c) + e.getSize() + \" \" + typeof(d) + d.getSize();",
             "string: \"Obstacle1 2 3 ObstacleBox1 2 3\""},
            {"NavigationMesh m = new NavigationMesh(); Navigation n = class_cast(\"Navigation\", "
             "m); Navigation c = n.clone(); class_append(c); "
             "return typeof(class_cast(\"NavigationMesh\", c));",
             "string: \"NavigationMesh\""},
            {"NavigationSector s = new NavigationSector(vec3(1.0f)); s.setNavigationMask(3);"
             "s.setEnabled(0); return s.getNavigationMask() * 10 + s.isEnabled();",
             "int: 30"},
            {"NavigationSector s = new NavigationSector(vec3(1.0f, 2.0f, 3.0f)); "
             "NavigationSector c = s.clone(); class_append(c); return c.getSize();",
             "vec3: 1 2 3"},
            {"Navigation n = class_cast(\"Navigation\", floor()); return n.inside2D(vec3(4.0f, "
             "4.0f, 0.5f), 0.0f) * 10 + n.inside3D(vec3(4.0f, 4.0f, 2.5f), 0.0f);",
             "int: 10"},
            {"ObstacleCapsule c = new ObstacleCapsule(0.5f, 2.0f); return c.getRadius() + "
             "c.getHeight();",
             "float: 2.5"},
            {"ObstacleSphere s = new ObstacleSphere(1.5f); s.setObstacleMask(6); "
             "return s.getObstacleMask();",
             "int: 6"},
        },
        globals);
}

// The route's intersection names the segment the obstacle stands on and its hit point: a box
// the search did not see (another mask) on the way from the third point to the fourth.
TEST_F(GameModule, RouteIntersectionsNameTheirSegment) {
    // The three sectors form an L. Each is 4 wide and 3.5 away from its neighbour, so neighbours
    // overlap by 0.5: the first ends at x = 2 and the second begins at x = 1.5. A route from the
    // first to the third has to turn the corner, which gives it the inner points this test needs.
    NavigationSector a(vec3(4.0f, 4.0f, 2.0f)), b(vec3(4.0f, 4.0f, 2.0f)),
        c(vec3(4.0f, 4.0f, 2.0f));
    a.setWorldTransform(translate(vec3(0.0f, 0.0f, 1.0f)));
    b.setWorldTransform(translate(vec3(3.5f, 0.0f, 1.0f)));
    c.setWorldTransform(translate(vec3(3.5f, 3.5f, 1.0f)));
    engine.world->updateSpatial();
    Navigation::relinkNavigations();
    PathRoute route(0.1f);
    // A delay of 0 runs the search inside the call, so the points can be read on the next lines.
    route.create2D(vec3(-1.0f, -1.0f, 0.0f), vec3(4.0f, 5.0f, 0.0f), 0);
    ASSERT_TRUE(route.isReached());
    // Points 2 and 3 are read next, so fewer than four points would put the test out of range.
    ASSERT_GE(route.getNumPoints(), 4);
    vec3 p = route.getPoint(2), q = route.getPoint(3);
    // The ball is made after the search has finished and so cannot have bent the route. Placed
    // halfway between the two points, it blocks that segment.
    ObstacleSphere ball(0.2f);
    ball.setObstacleMask(2);
    ball.setWorldTransform(translate((p + q) * 0.5f));
    // The ball has just been moved, so the structure must be updated again before the route can
    // meet it.
    engine.world->updateSpatial();
    // The route's mask must share a bit with the ball's mask of 2. It is changed only after
    // create2D, so the search itself ran with the mask the route was made with.
    route.setObstacleMask(2);
    vec3 hit;
    int num = -1;
    // The engine's own answer becomes the reference for the script. The number 2 is the index of
    // the point at which the blocked segment starts.
    ASSERT_EQ(route.getIntersection(hit, num), &ball);
    ASSERT_EQ(num, 2);
    Interpreter *interpreter = engine_script->getInterpreter();
    // The script's version returns the details through its array: the hit point in list[0] and the
    // segment number in list[1]. The class_cast shows that the returned Obstacle is really the
    // sphere.
    const char *program =
        "int list[0];\n"
        "string main(PathRoute route) {\n"
        "\tObstacle o = route.getIntersection(list);\n"
        "\treturn typeof(class_cast(\"ObstacleSphere\", o)) + \" \" + list.size() +"
        " \" \" + list[1] + \" \" + list[0];\n}\n";
    ASSERT_EQ(interpreter->compile(program, "case.cpp"), 1) << log.errors;
    Variable ret;
    interpreter->runFunction(ret, "main", 1, "PathRoute", &route);
    Variable point;
    point.setVec3(hit);
    // typeInfo writes the point with a leading "vec3: ", six characters that are cut off so that
    // only the three numbers remain. The 2 2 before them are the array's size and the segment
    // number.
    EXPECT_EQ(typeInfo(ret), "string: \"ObstacleSphere 2 2 " + typeInfo(point).substr(6) + "\"");
}

// Arguments a script gets wrong: the conversion's error or the row's check, never a crash, and
// nothing changed.
TEST_F(GameModule, BadArgumentsRaiseTheirErrors) {
    // The script builds the value from its bit pattern, so the tests do not depend on arithmetic
    // to produce a NaN. The infinities in the cases come from rcp(0.0f).
    const std::string nan = "as_float(2143289344)";
    // Two kinds of refusal appear here. A wrong type fails in the conversion, such as
    // getFloatSafe, before the engine is called. A value that is not finite fails in the row's own
    // check, which names the function and counts its arguments from 1. Some bad inputs are not
    // errors at all: an unknown state index or library index gives an empty string, and
    // getProperty(5, 0) a null handle. The missing-constructor case names case.cpp and is
    // therefore compared whole, line number included.
    expectCases(
        {
            {"PathRoute r = new PathRoute(); r.setRadius(\"x\"); return 0;",
             "error: Variable::getFloatSafe(): can't convert string to float\n"},
            {"PathRoute r = new PathRoute(" + nan + "); return 0;",
             "error: PathRoute::PathRoute(): argument 1 is not finite\n"},
            {"PathRoute r = new PathRoute(); r.setVelocity(rcp(0.0f)); return 0;",
             "error: PathRoute::setVelocity(): argument 1 is not finite\n"},
            {"PathRoute r = new PathRoute(); r.create2D(vec3(" + nan + "), vec3(0.0f)); return 0;",
             "error: PathRoute::create2D(): argument 1 is not finite\n"},
            {"PathRoute r = new PathRoute(); r.renderVisualizer(vec4(" + nan + ")); return 0;",
             "error: PathRoute::renderVisualizer(): argument 1 is not finite\n"},
            {"PathRoute r = new PathRoute(); return r.getPoint(99);",
             "error: PathRoute::getPoint(): bad point number 99\n"},
            {"PathRoute r = new PathRoute(); return r.getNavigation(-1);",
             "error: PathRoute::getNavigation(): bad point number -1\n"},
            {"PathRoute r = new PathRoute(); r.addExcludeObstacle(vec3(1.0f)); return 0;",
             "error: Variable::getExternClassObject(): can't convert vec3 to class Node *\n"},
            {"PathRoute r = new PathRoute(); ObstacleBox b = new ObstacleBox(vec3(1.0f)); "
             "r.addExcludeNavigation(b); r.getExcludeNavigations(list); return listSize();",
             "int: 1"},
            {"NavigationSector s = new NavigationSector(vec3(-1.0f, " + nan + ", 1.0f)); return 0;",
             "error: NavigationSector::NavigationSector(): argument 1 is not finite\n"},
            {"NavigationSector s = new NavigationSector(vec3(1.0f)); s.setVelocity(" + nan +
                 "); return 0;",
             "error: Navigation::setVelocity(): argument 1 is not finite\n"},
            {"NavigationSector s = new NavigationSector(vec3(1.0f)); return s.getNavigation(3);",
             "error: Navigation::getNavigation(): bad navigation number 3\n"},
            {"NavigationSector s = new NavigationSector(vec3(1.0f)); return s.inside2D(vec3(" +
                 nan + "), 0.0f);",
             "error: Navigation::inside2D(): argument 1 is not finite\n"},
            {"NavigationMesh m = new NavigationMesh(); m.setHeight(-rcp(0.0f)); return 0;",
             "error: NavigationMesh::setHeight(): argument 1 is not finite\n"},
            {"NavigationMesh m = new NavigationMesh(\"bindings/missing.mesh\"); "
             "return m.getHeight();",
             "error: NavigationMesh::load(): can't load \"bindings/missing.mesh\" file\n"},
            {"ObstacleSphere s = new ObstacleSphere(" + nan + "); return 0;",
             "error: ObstacleSphere::ObstacleSphere(): argument 1 is not finite\n"},
            {"ObstacleCapsule c = new ObstacleCapsule(1.0f, rcp(0.0f)); return 0;",
             "error: ObstacleCapsule::ObstacleCapsule(): argument 2 is not finite\n"},
            {"ObstacleBox b = new ObstacleBox(vec3(1.0f)); b.setSize(1); return b.getSize();",
             "error: Variable::getVec3Safe(): can't convert int to vec3\n"},
            {"ObstacleBox b = new ObstacleBox(1.0f); return 0;",
             "error: Variable::getVec3Safe(): can't convert float to vec3\n"},
            {"NavigationSector s = new NavigationSector(); return 0;",
             "error: case.cpp:4: ExternClass::get_constructor(): can't find constructor with 0 "
             "arguments\n"},
            {"Property p = engine.properties.findProperty(\"objects_wall\"); "
             "p.setParameterFloat(1, " +
                 nan + "); return 0;",
             "error: Property::setParameterFloat(): argument 2 is not finite\n"},
            {"Property p = engine.properties.findProperty(\"objects_wall\"); "
             "return p.getStateName(99);",
             "string: \"\""},
            {"Property p = engine.properties.getProperty(5, 0); return live(p);", "int: 0"},
            {"return engine.properties.getLibraryName(-1);", "string: \"\""},
            {"Property p = engine.properties.findProperty(\"objects_wall\"); "
             "p.setParameter(\"friction\", \"text\"); return 0;",
             "error: property_set_parameter(): can't set \"string\" parameter to \"objects_wall\" "
             "property from \"string\" variable\n"},
            {"Obstacle o = engine.game.getIntersection(vec3(0.0f), vec3(1.0f), 0.1f, 1, "
             "\"list\"); return 0;",
             "error: Interpreter::parse_expression_array(): unknown token"},
            {"PathRoute r = 0; r.setRadius(1.0f); return 0;",
             "error: Machine::run(): \"int: 0\" is not an extern class\n"},
        },
        std::string(CASE_GLOBALS));
}

// A script holding a sector, an obstacle, a property and a route reads null once the engine
// deletes them; nothing is deleted twice.
TEST_F(GameModule, HandlesOfObjectsTheEngineDeletesReadNull) {
    // These objects are made on the heap by the test, so it can delete them while the script still
    // holds its handles. The script only borrows them, two by ID and the route as an argument.
    auto *sector = new NavigationSector(vec3(1.0f));
    auto *box = new ObstacleBox(vec3(1.0f));
    auto *route = new PathRoute(0.25f);
    ASSERT_EQ(sector->setID(8001), 1);
    ASSERT_EQ(box->setID(8002), 1);
    Interpreter *interpreter = engine_script->getInterpreter();
    // The handles are script globals, so they last from one runFunction call to the next. live()
    // adds three class checks, because a node, a property and a route have no common base; a live
    // handle counts once. The four getters stand in separate functions since an error in one would
    // keep the others from being reached.
    const char *program = R"(
NavigationSector sector; ObstacleBox box; Property property; PathRoute route;
int hold(PathRoute held) {
	sector = class_cast("NavigationSector", engine.world.getNode(8001));
	box = class_cast("ObstacleBox", engine.world.getNode(8002));
	property = engine.properties.findProperty("objects_plain");
	route = held;
	return 1;
}
string values() { return "" + sector.getNavigationMask() + box.getObstacleMask() +
	property.getName() + route.getRadius(); }
int sectorMask() { return sector.getNavigationMask(); }
int boxMask() { return box.getObstacleMask(); }
string propertyName() { return property.getName(); }
float routeRadius() { return route.getRadius(); }
int live(int o) { return is_base_class("Node", o) + is_base_class("Property", o) +
	is_base_class("PathRoute", o); }
int alive() { return live(sector) + live(box) + live(property) + live(route); }
)";
    ASSERT_EQ(interpreter->compile(program, "handles.cpp"), 1) << log.errors;
    Variable ret;
    interpreter->runFunction(ret, "hold", 1, "PathRoute", route);
    ASSERT_EQ(ret.getInt(), 1) << log.errors;
    // The values are read once while the objects exist, so the later errors are known to come from
    // the deletion. The text 11objects_plain0.25 is a mask of 1 from the sector, 1 from the box,
    // the name and the radius.
    interpreter->runFunction(ret, "values");
    EXPECT_EQ(typeInfo(ret), "string: \"11objects_plain0.25\"");
    interpreter->runFunction(ret, "alive");
    EXPECT_EQ(ret.getInt(), 4);
    delete sector;
    delete box;
    delete route;
    // The property belongs to the engine's library, so it is removed through the library and not
    // with delete like the other three.
    ASSERT_TRUE(engine.properties.removeProperty("objects_plain"));
    interpreter->runFunction(ret, "alive");
    EXPECT_EQ(ret.getInt(), 0);
    // Using a handle after the deletion must end in a script error that can be logged, not in a
    // read of freed memory. The log is cleared for each function so that one function's error
    // cannot pass for another's.
    for (const char *function : {"sectorMask", "boxMask", "propertyName", "routeRadius"}) {
        log.clear();
        interpreter->runFunction(ret, function);
        EXPECT_NE(log.errors.find("object is NULL"), std::string::npos) << function << log.errors;
    }
}

// Script-made sectors, meshes, obstacles and routes come back from a saved interpreter state
// with their parameters; a damaged record of one of them fails with the restore's error and
// leaves no object behind.
TEST_F(GameModule, ScriptMadeObjectsSurviveASavedState) {
    // Two unit squares side by side make a floor from (0, 0) to (2, 1). The corners (1, 0) and (1,
    // 1) are used by both, and are requested through shared() each time.
    TriangleSoup soup;
    auto at = [&](int x, int y) { return soup.shared(vec3(float(x), float(y), 0.0f)); };
    soup.quad(at(0, 0), at(1, 0), at(1, 1), at(0, 1), true);
    soup.quad(at(1, 0), at(2, 0), at(2, 1), at(1, 1), true);
    // The file must exist before make() runs, because the script's NavigationMesh constructor
    // loads it by this path.
    ASSERT_TRUE(writeTriangleMesh("bindings/floor.mesh", soup));
    Interpreter *interpreter = engine_script->getInterpreter();
    // make() gives the objects values that differ from one another, and read() joins them into one
    // text, so a value lost or swapped by the restore shows up. The route excludes the box, which
    // makes one saved object refer to another. The radii 1.6875 and 0.8125 are also searched for
    // as raw bytes further down, so changing them here means changing the markers there.
    const char *program = R"(
NavigationSector sector; NavigationMesh mesh; NavigationMesh empty; ObstacleBox box;
ObstacleSphere sphere; ObstacleCapsule capsule; PathRoute route;
int make() {
	sector = new NavigationSector(vec3(1.0f, 2.0f, 3.0f)); sector.setVelocity(2.5f);
	mesh = new NavigationMesh("bindings/floor.mesh"); mesh.setHeight(1.75f);
	empty = new NavigationMesh();
	box = new ObstacleBox(vec3(0.5f, 0.75f, 1.25f)); box.setObstacleMask(6);
	sphere = new ObstacleSphere(1.6875f);
	capsule = new ObstacleCapsule(0.375f, 2.25f);
	route = new PathRoute(0.8125f); route.setMaxAngle(0.5f); route.addExcludeObstacle(box);
	return 1;
}
string read() {
	int list[0];
	route.getExcludeObstacles(list);
	return "" + sector.getSize() + " " + sector.getVelocity() + " " + mesh.getHeight() + " " +
		empty.getHeight() + " " + box.getSize() + " " + box.getObstacleMask() + " " +
		sphere.getRadius() + " " + capsule.getRadius() + " " + capsule.getHeight() + " " +
		route.getRadius() + " " + route.getMaxAngle() + " " + list.size();
}
int inside() { return mesh.inside2D(vec3(1.5f, 0.5f, 0.0f), 0.0f); }
)";
    ASSERT_EQ(interpreter->compile(program, "made.cpp"), 1) << log.errors;
    Variable ret;
    interpreter->runFunction(ret, "make");
    ASSERT_EQ(ret.getInt(), 1) << log.errors;
    interpreter->runFunction(ret, "read");
    std::string before = typeInfo(ret);
    // The point (1.5, 0.5) lies in the second square, so the answer 1 needs the mesh's polygons
    // and not just its height.
    interpreter->runFunction(ret, "inside");
    ASSERT_EQ(ret.getInt(), 1);
    EXPECT_EQ(before,
              "string: \"1 2 3 2.5 1.75 1 0.5 0.75 1.25 6 1.6875 0.375 2.25 0.8125 0.5 1\"");
    Buffer first, second;
    ASSERT_EQ(engine_script->saveState(&first), 1) << log.errors;
    // Writing leaves the buffer's position at its end, so it is moved back for the restore to read
    // from the beginning.
    first.seekSet(0);
    // The restore replaces the contents of the same, still populated interpreter, so the count
    // before it is the one to return to. A higher number would mean old nodes were left behind, a
    // lower one that some did not come back. Routes are not nodes and are not counted.
    int nodes = Node::getNumNodes();
    ASSERT_EQ(engine_script->restoreState(&first), 1) << log.errors;
    EXPECT_EQ(Node::getNumNodes(), nodes) << "the old objects went, the new ones came";
    // The same text as before also shows that the route's exclusion list still has its one entry,
    // although the box in it is a newly made object.
    interpreter->runFunction(ret, "read");
    EXPECT_EQ(typeInfo(ret), before);
    interpreter->runFunction(ret, "inside");
    EXPECT_EQ(ret.getInt(), 1) << "the mesh's polygons came back";
    // Saving the restored state must give the same bytes. That holds only if the restore drops
    // nothing and the state contains nothing that differs from run to run, such as an address.
    ASSERT_EQ(engine_script->saveState(&second), 1);
    EXPECT_EQ(std::string((const char *)second.getData(), size_t(second.getSize())),
              std::string((const char *)first.getData(), size_t(first.getSize())));

    // The sphere's radius, then the route's, made not finite: each record is refused.
    std::string bytes((const char *)first.getData(), size_t(first.getSize()));
    // The two markers are exact in binary, so their four bytes in memory are the ones a float of
    // that value has in the saved state. The second pass restores into the interpreter as the
    // failed first pass left it.
    for (float marker : {1.6875f, 0.8125f}) {
        SCOPED_TRACE(marker);
        // A fresh copy for each pass keeps the damage to one record. Otherwise the sphere's bad
        // radius would stop the second pass before it reached the route.
        std::string damaged = bytes;
        char pattern[4], bad[4];
        float nan = NAN;
        memcpy(pattern, &marker, 4);
        memcpy(bad, &nan, 4);
        // The length of 4 has to be given: on a little-endian machine 1.6875f is stored as 00 00
        // D8 3F, and a string built without a length would end at the first zero byte.
        size_t found = damaged.find(std::string(pattern, 4));
        ASSERT_NE(found, std::string::npos);
        // Four bytes replace four bytes, so everything after them stays at its offset and only the
        // value itself is wrong.
        damaged.replace(found, 4, std::string(bad, 4));
        Buffer broken;
        broken.write(damaged.data(), 1, damaged.size());
        broken.seekSet(0);
        // The log is emptied so that the message checked below comes from this restore and not
        // from the previous pass.
        log.clear();
        int before_nodes = Node::getNumNodes();
        EXPECT_EQ(engine_script->restoreState(&broken), 0);
        EXPECT_NE(log.errors.find("ExternClassRestoreState(): can't restore object state\n"),
                  std::string::npos)
            << log.errors;
        // The count may fall, because the objects of the old state can already be gone when the
        // bad record is met. It must not rise, as that would mean nodes made by the failed restore
        // were left behind.
        EXPECT_LE(Node::getNumNodes(), before_nodes) << "no half-restored node stays";
    }
}

} // namespace

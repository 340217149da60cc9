// The world script module as an engine interpreter makes it: what it registers (its block of
// extern_info, right after the GUI module's, against a golden file), the NODE_* constants
// against the node factory's type names, the twenty classes with their constructors and base,
// and the module's place on the stack of world modules.

#include "bindings/gui/GuiInterpreter.h"
#include "bindings/world/WorldInterpreter.h"
#include "engine/EngineInterpreter.h"
#include "script/ExternBinding.h"
#include "script/Interpreter.h"
#include "tests/bindings/ModuleBlock.h"
#include "tests/support/LogRecorder.h"
#include "world/Node.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(WorldModule, ItsBlockOfExternInfoIsGoldenAndFollowsTheGuiModules) {
    std::vector<std::string> block = moduleBlock<WorldInterpreter>();
    expectGolden(block, "world_module.golden");

    // Own rows only: Node's 90, the node classes' own, none inherited.
    std::map<std::string, int> rows;
    std::string in_class;
    for (const std::string &line : block) {
        if (line.rfind("class ", 0) == 0 && line.back() == '{')
            in_class = line.substr(6, line.find_first_of(" {", 6) - 6);
        else if (line[0] == '\t' && line.find(in_class + "(") == std::string::npos)
            rows[in_class]++;
    }
    const std::pair<const char *, int> own[] = {
        {"Node", 90},       {"NodeDummy", 1},   {"NodePivot", 5},    {"NodeLayer", 3},
        {"NodeSector", 10}, {"NodeTrigger", 7}, {"NodeReference", 4}};
    for (const auto &[name, count] : own)
        EXPECT_EQ(rows[name], count) << name;

    // In an engine interpreter every line stands in the same order, the functions right after
    // the GUI module's last one.
    EngineInterpreter engine;
    std::vector<std::string> lines = infoLines(engine.getInterpreter());
    std::vector<int> at = positions(lines, block);
    for (size_t i = 0; i < at.size(); i++)
        ASSERT_NE(at[i], -1) << block[i];
    std::vector<std::string> gui = moduleBlock<GuiInterpreter>();
    auto last_gui_function = std::find_if(gui.rbegin(), gui.rend(), [](const std::string &line) {
        return line.find(" engine.gui.") != std::string::npos;
    });
    ASSERT_NE(last_gui_function, gui.rend());
    auto first_function = std::find_if(block.begin(), block.end(), [](const std::string &line) {
        return line.find("engine.world.") != std::string::npos;
    });
    ASSERT_NE(first_function, block.end());
    EXPECT_EQ(lines[at[size_t(first_function - block.begin())] - 1], *last_gui_function);
}

// "WorldOccluderTerrain" is NODE_WORLD_OCCLUDER_TERRAIN, "NodeDummy" NODE_DUMMY.
std::string constantName(const char *type_name) {
    std::string name;
    for (const char *c = type_name; *c; c++) {
        if (isupper((unsigned char)*c) && c != type_name)
            name += '_';
        name += char(toupper((unsigned char)*c));
    }
    return name.rfind("NODE_", 0) == 0 ? name : "NODE_" + name;
}

TEST(WorldModule, NodeConstantsAreTheTypeIdsOfTheNodeFactory) {
    EngineInterpreter engine;
    Interpreter *interpreter = engine.getInterpreter();
    std::vector<std::string> lines = infoLines(interpreter);
    std::vector<std::string> registered;
    for (const std::string &line : lines) {
        if (line.rfind("int NODE_", 0) == 0)
            registered.push_back(line.substr(4, line.size() - 5));
    }
    // By value, but NODE_WORLD_TRIGGER (9) after NODE_WORLD_CLUTTER (11).
    std::vector<int> order;
    for (int type = 0; type < Node::NUM_NODES; type++)
        order.push_back(type);
    order.erase(order.begin() + Node::WORLD_TRIGGER);
    order.insert(order.begin() + Node::WORLD_CLUTTER, Node::WORLD_TRIGGER);
    ASSERT_EQ(registered.size(), 62u);
    for (size_t i = 0; i < order.size(); i++) {
        std::string expected = constantName(Node::getTypeName(order[i]));
        EXPECT_EQ(registered[i], expected) << i;
        Variable value;
        Interpreter::Entry entry(interpreter);
        interpreter->getExternVariable(expected.c_str())->get_value(value);
        EXPECT_EQ(value.getInt(), order[i]) << expected;
    }
    EXPECT_EQ(Node::NUM_NODES, 62);
}

const char *const CLASSES[] = {
    "Node",
    "NodeDummy",
    "NodePivot",
    "NodeLayer",
    "NodeSector",
    "NodeTrigger",
    "NodeReference",
    "WorldSector",
    "WorldPortal",
    "WorldSpacer",
    "WorldTrigger",
    "WorldCluster",
    "WorldClutter",
    "WorldSwitcher",
    "WorldOccluder",
    "WorldOccluderMesh",
    "WorldOccluderTerrain",
    "WorldTransform",
    "WorldTransformBone",
    "WorldExpression",
};

TEST(WorldModule, TwentyClassesOnNodeWithTwentyOneConstructors) {
    EngineInterpreter engine;
    Interpreter *interpreter = engine.getInterpreter();
    int first = interpreter->getExternClassID("Node");
    ASSERT_NE(first, -1);
    ExternClassBase *node = interpreter->extern_class(first);
    int constructors = 0;
    for (int i = 0; i < int(std::size(CLASSES)); i++) {
        EXPECT_EQ(interpreter->getExternClassName(first + i).get(), std::string(CLASSES[i]));
        ExternClassBase *table = interpreter->extern_class(first + i);
        constructors += table->get_num_constructors();
        // Node is the base of every other class, and nothing else is.
        EXPECT_EQ(table->get_base_class(node->get_type_info()), node) << CLASSES[i];
        EXPECT_EQ(node->is_type(table->get_type_info()), i == 0) << CLASSES[i];
    }
    EXPECT_EQ(constructors, 21);
    EXPECT_EQ(node->get_num_constructors(), 0);
    // The bone's only constructor may be called without its name.
    ExternClassBase *bone = interpreter->extern_class(first + 18);
    ASSERT_EQ(bone->get_num_constructors(), 1);
    EXPECT_EQ(bone->get_constructor(0), 0);
    EXPECT_EQ(std::string(bone->get_constructor_args(0).get()), "0");
}

// Each interpreter's run finds its own module on top, however deep the runs nest; with none
// on the stack, the module of the interpreter whose code runs.
TEST(WorldModule, TheCurrentModuleIsThatOfTheInnermostRun) {
    LogRecorder log;
    EngineInterpreter system;
    EngineInterpreter world;
    EXPECT_EQ(WorldInterpreter::get(), nullptr);
    EXPECT_EQ(WorldInterpreter::current(), nullptr);
    system.begin();
    WorldInterpreter *outer = WorldInterpreter::get();
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->getOwner(), &system);
    for (int i = 0; i < 40; i++)
        (i % 2 ? system : world).begin();
    EXPECT_EQ(WorldInterpreter::get()->getOwner(), &system);
    for (int i = 39; i >= 0; i--) {
        (i % 2 ? system : world).end();
        EXPECT_EQ(WorldInterpreter::get()->getOwner(), i % 2 ? &world : &system) << i;
    }
    EXPECT_EQ(outer->run_callbacks(), 1);
    system.end();
    EXPECT_EQ(WorldInterpreter::get(), nullptr);
    {
        Interpreter::Entry entry(world.getInterpreter());
        ASSERT_NE(WorldInterpreter::current(), nullptr);
        EXPECT_EQ(WorldInterpreter::current()->getOwner(), &world);
    }
    EXPECT_EQ(WorldInterpreter::current(), nullptr);
    EXPECT_EQ(log.errors, "");
}

} // namespace

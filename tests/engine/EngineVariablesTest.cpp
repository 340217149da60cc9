// The engine's own console variables: listed once each, with their kind, flags, defaults and
// ranges, reached through the list as the console reaches them.

#include "corelib/ConsoleVariable.h"
#include "tests/support/ConsoleVariables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

/* A console that ends empties every text variable, and other tests of this program create and
 * delete consoles: the text default is taken before the first test runs, whatever the order.
 */
std::string initial_system_script;

class InitialTexts : public testing::Environment {
public:
    void SetUp() override {
        auto *variable = dynamic_cast<ConsoleVariableString *>(findVariable("system_script"));
        if (variable)
            initial_system_script = variable->get()->get();
    }
};

[[maybe_unused]] testing::Environment *const initial_texts =
    testing::AddGlobalTestEnvironment(new InitialTexts);

struct IntCase {
    const char *name;
    int value;
    int stored;
};

void PrintTo(const IntCase &c, std::ostream *os) {
    *os << c.name << " = " << c.value;
}

class EngineVariableIntSet : public testing::TestWithParam<IntCase> {};

// The engine's own variables, reached through the list as the console reaches them.
TEST_P(EngineVariableIntSet, ClampsToTheRange) {
    auto *variable = dynamic_cast<ConsoleVariable<int> *>(findVariable(GetParam().name));
    ASSERT_NE(variable, nullptr);
    int saved = *variable->get();
    variable->set(GetParam().value);
    EXPECT_EQ(*variable->get(), GetParam().stored);
    variable->set(saved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineVariableIntSet,
    testing::Values(IntCase{"video_mode", -5, -1}, IntCase{"video_mode", 40, 22},
                    IntCase{"video_mode", -1, -1}, IntCase{"video_mode", 22, 22},
                    IntCase{"video_mode", 7, 7}, IntCase{"video_vsync", 7, 1},
                    IntCase{"video_vsync", -3, 0}, IntCase{"show_fps", 0, 0},
                    IntCase{"console_size", 3, 4}, IntCase{"console_size", 33, 32},
                    IntCase{"cpu_count", -2147483647 - 1, 0},
                    IntCase{"system_memory", 2147483647, 1048576}));

struct CoreVariable {
    const char *name;
    const char *kind; // "int", "bool", "float" or "string"
    int flags;
};

// Every core variable is listed once, with its kind and flags; a sample of defaults and help.
TEST(EngineVariables, CoreVariablesAreListed) {
    const CoreVariable table[] = {
        {"data_path", "string", 1},      {"video_app", "string", 1},
        {"sound_app", "string", 1},      {"extern_define", "string", 1},
        {"extern_plugin", "string", 1},  {"extern_package", "string", 1},
        {"system_script", "string", 1},  {"console_command", "string", 1},
        {"gui_path", "string", 1},       {"console_font", "string", 1},
        {"console_size", "int", 1},      {"profiler_font", "string", 1},
        {"profiler_size", "int", 1},     {"binary_info", "string", 0},
        {"system_info", "string", 0},    {"system_memory", "int", 0},
        {"cpu_info", "string", 0},       {"cpu_frequency", "int", 0},
        {"cpu_count", "int", 0},         {"gpu_info", "string", 0},
        {"gpu_memory", "int", 0},        {"gpu_count", "int", 0},
        {"video_mode", "int", 1},        {"video_multisample", "int", 1},
        {"video_renderable", "bool", 1}, {"video_resizable", "bool", 1},
        {"video_fullscreen", "int", 1},  {"video_vsync", "bool", 1},
        {"video_width", "int", 1},       {"video_height", "int", 1},
        {"video_refresh", "int", 1},     {"video_gamma", "float", 1},
        {"video_extension", "int", 1},   {"show_fps", "bool", 1},
        {"show_messages", "bool", 1},    {"show_visualizer", "int", 1},
        {"show_profiler", "int", 1},
    };
    std::vector<std::string> names = listedVariableNames();
    for (const CoreVariable &core : table) {
        SCOPED_TRACE(core.name);
        EXPECT_EQ(std::count(names.begin(), names.end(), core.name), 1);
        ConsoleVariableBase *variable = findVariable(core.name);
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->getFlags(), core.flags);
        std::string kind = dynamic_cast<ConsoleVariableBool *>(variable)      ? "bool"
                           : dynamic_cast<ConsoleVariable<int> *>(variable)   ? "int"
                           : dynamic_cast<ConsoleVariable<float> *>(variable) ? "float"
                           : dynamic_cast<ConsoleVariableString *>(variable)  ? "string"
                                                                              : "?";
        EXPECT_EQ(kind, core.kind);
    }
    EXPECT_EQ(initial_system_script, "core/velorin.cpp");
    auto *show_fps = dynamic_cast<ConsoleVariable<int> *>(findVariable("show_fps"));
    EXPECT_EQ(*show_fps->get(), 1);
    auto *gamma = dynamic_cast<ConsoleVariable<float> *>(findVariable("video_gamma"));
    EXPECT_EQ(*gamma->get(), 1.0f);
    EXPECT_STREQ(findVariable("video_extension")->getHelp(),
                 "screenshots extension\n0 is tga\n1 is dds\n2 is png\n3 is jpg");
}

} // namespace

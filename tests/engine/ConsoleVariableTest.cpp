// Console variables: clamping per kind, the global list, registration with a console, and the
// core variables that the engine declares.

#include "engine/ConsoleVariable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// Walks the global list from its head and returns null when no variable has the name. Building a
// std::string from one side makes the comparison go by characters, not by pointers. Since new
// variables link in at the head, the newest of two equal names would be found.
ConsoleVariableBase *findVariable(const char *name) {
    for (ConsoleVariableBase *variable = ConsoleVariableBase::getHead(); variable;
         variable = variable->getNext()) {
        if (std::string(variable->getName()) == name)
            return variable;
    }
    return nullptr;
}

// Copies the names in list order, newest variable first, so that a test can count or compare them
// after the list has changed.
std::vector<std::string> listedNames() {
    std::vector<std::string> names;
    for (ConsoleVariableBase *variable = ConsoleVariableBase::getHead(); variable;
         variable = variable->getNext())
        names.push_back(variable->getName());
    return names;
}

// One call of set() on a listed variable: the value passed in and the value that get() must show
// afterwards.
struct IntCase {
    const char *name;
    int value;
    int stored;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of IntCase; without it a failing case would be printed as raw bytes.
void PrintTo(const IntCase &c, std::ostream *os) {
    *os << c.name << " = " << c.value;
}

class ConsoleVariableIntSet : public testing::TestWithParam<IntCase> {};

// The engine's own variables, reached through the list as the console reaches them.
TEST_P(ConsoleVariableIntSet, ClampsToTheRange) {
    // The cast also succeeds for the bool variables, which are a kind of ConsoleVariable<int>;
    // that is why video_vsync and show_fps can share these cases.
    auto *variable = dynamic_cast<ConsoleVariable<int> *>(findVariable(GetParam().name));
    ASSERT_NE(variable, nullptr);
    // These variables belong to the whole process and outlive the test, so the old value is kept
    // and put back at the end.
    int saved = *variable->get();
    variable->set(GetParam().value);
    // A non-fatal check, so that a mismatch still reaches the line that restores the variable.
    EXPECT_EQ(*variable->get(), GetParam().stored);
    variable->set(saved);
}

// Covers values outside, on and between the bounds. A bool clamps like an int with the range 0 to
// 1 instead of testing for non-zero: 7 becomes 1, but -3 becomes 0. The smallest int is written as
// a difference because 2147483648 by itself does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleVariableIntSet,
    testing::Values(IntCase{"video_mode", -5, -1}, IntCase{"video_mode", 40, 22},
                    IntCase{"video_mode", -1, -1}, IntCase{"video_mode", 22, 22},
                    IntCase{"video_mode", 7, 7}, IntCase{"video_vsync", 7, 1},
                    IntCase{"video_vsync", -3, 0}, IntCase{"show_fps", 0, 0},
                    IntCase{"console_size", 3, 4}, IntCase{"console_size", 33, 32},
                    IntCase{"cpu_count", -2147483647 - 1, 0},
                    IntCase{"system_memory", 2147483647, 1048576}));

struct FloatCase {
    float value;
    float stored;
};

void PrintTo(const FloatCase &c, std::ostream *os) {
    *os << "video_gamma = " << c.value;
}

class ConsoleVariableFloatSet : public testing::TestWithParam<FloatCase> {};

TEST_P(ConsoleVariableFloatSet, ClampsToTheRange) {
    // A local variable with its own range of 0.5 to 3.5, listed only while the test body runs, so
    // there is no engine setting to restore.
    ConsoleVariable<float> gamma("test_gamma", "", 0, 1.0f, 0.5f, 3.5f);
    gamma.set(GetParam().value);
    EXPECT_EQ(*gamma.get(), GetParam().stored);
}

// Exact equality is right for these floats, because clamping yields either the value itself or one
// of the bounds and does no arithmetic. The infinities end on the bound of their side.
INSTANTIATE_TEST_SUITE_P(Cases, ConsoleVariableFloatSet,
                         testing::Values(FloatCase{0.1f, 0.5f}, FloatCase{4.0f, 3.5f},
                                         FloatCase{0.5f, 0.5f}, FloatCase{3.5f, 3.5f},
                                         FloatCase{2.25f, 2.25f}, FloatCase{-INFINITY, 0.5f},
                                         FloatCase{INFINITY, 3.5f}));

TEST(ConsoleVariable, FloatStoresNaN) {
    ConsoleVariable<float> gamma("test_gamma", "", 0, 1.0f, 0.5f, 3.5f);
    // NaN is neither below the minimum nor above the maximum, so it is expected to pass through
    // unchanged. It has to be checked with isnan, as NaN never equals itself.
    gamma.set(NAN);
    EXPECT_TRUE(std::isnan(*gamma.get()));
}

TEST(ConsoleVariable, DefaultIsStoredWithoutClamping) {
    // The last three arguments are default, minimum and maximum: 99 lies outside 0 to 10 and is
    // still what get() returns. Only set() clamps, as the toggle shows by keeping 5 from
    // construction and turning the same 5 into 1 when set.
    ConsoleVariable<int> number("test_number", "", 0, 99, 0, 10);
    ConsoleVariable<float> real("test_real", "", 0, -1.0f, 0.0f, 1.0f);
    ConsoleVariableBool toggle("test_toggle", "", 0, 5);
    EXPECT_EQ(*number.get(), 99);
    EXPECT_EQ(*real.get(), -1.0f);
    EXPECT_EQ(*toggle.get(), 5);
    toggle.set(5);
    EXPECT_EQ(*toggle.get(), 1);
}

TEST(ConsoleVariable, StringTakesACopyAndReleaseEmptiesIt) {
    char text[] = "first";
    ConsoleVariableString name("test_name", "", 1, text);
    // Changing the caller's buffer after construction would show through if the variable had kept
    // the pointer.
    text[0] = 'F';
    EXPECT_STREQ(name.get()->get(), "first");
    std::string longer(300, 'x');
    name.set(longer.c_str());
    EXPECT_EQ(name.get()->get(), longer);
    // Afterwards the value must be an empty string and not null; EXPECT_STREQ tells the two apart.
    name.release();
    EXPECT_STREQ(name.get()->get(), "");
}

TEST(ConsoleVariable, IsNumberOnlyForNumbers) {
    for (ConsoleVariableBase *variable = ConsoleVariableBase::getHead(); variable;
         variable = variable->getNext()) {
        bool text = dynamic_cast<ConsoleVariableString *>(variable) != nullptr;
        EXPECT_EQ(variable->isNumber(), text ? 0 : 1) << variable->getName();
    }
}

// The expected listing of one engine variable; the kind is compared with a word worked out from
// the object's dynamic type.
struct CoreVariable {
    const char *name;
    const char *kind; // "int", "bool", "float" or "string"
    int flags;
};

// Every core variable is listed once, with its kind and flags; a sample of defaults and help.
TEST(ConsoleVariable, CoreVariablesAreListed) {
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
    std::vector<std::string> names = listedNames();
    for (const CoreVariable &core : table) {
        SCOPED_TRACE(core.name);
        // A count of exactly one catches a missing variable as well as one declared twice;
        // findVariable would stop at the first match and hide the second.
        EXPECT_EQ(std::count(names.begin(), names.end(), core.name), 1);
        ConsoleVariableBase *variable = findVariable(core.name);
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->getFlags(), core.flags);
        // The bool test has to come before the int test, because a bool variable also passes the
        // cast to ConsoleVariable<int>. In the other order video_vsync would be reported as "int".
        std::string kind = dynamic_cast<ConsoleVariableBool *>(variable)      ? "bool"
                           : dynamic_cast<ConsoleVariable<int> *>(variable)   ? "int"
                           : dynamic_cast<ConsoleVariable<float> *>(variable) ? "float"
                           : dynamic_cast<ConsoleVariableString *>(variable)  ? "string"
                                                                              : "?";
        EXPECT_EQ(kind, core.kind);
    }
    auto *system_script = dynamic_cast<ConsoleVariableString *>(findVariable("system_script"));
    EXPECT_STREQ(system_script->get()->get(), "core/velorin.cpp");
    auto *show_fps = dynamic_cast<ConsoleVariable<int> *>(findVariable("show_fps"));
    // Holds only while no earlier test leaves show_fps changed; the clamping cases set it to 0 and
    // then restore it.
    EXPECT_EQ(*show_fps->get(), 1);
    auto *gamma = dynamic_cast<ConsoleVariable<float> *>(findVariable("video_gamma"));
    EXPECT_EQ(*gamma->get(), 1.0f);
    EXPECT_STREQ(findVariable("video_extension")->getHelp(),
                 "screenshots extension\n0 is tga\n1 is dds\n2 is png\n3 is jpg");
}

TEST(ConsoleVariable, ConstructionLinksAtTheHeadAndDestructionUnlinks) {
    // The engine's variables are already in the list, so the test compares against the head it
    // found instead of expecting an empty list.
    ConsoleVariableBase *before = ConsoleVariableBase::getHead();
    {
        ConsoleVariable<int> a("test_a", "", 0, 0, 0, 1);
        ConsoleVariableString b("test_b", "", 0, "");
        ConsoleVariable<float> c("test_c", "", 0, 0.0f, 0.0f, 1.0f);
        EXPECT_EQ(ConsoleVariableBase::getHead(), &c);
        EXPECT_EQ(c.getNext(), &b);
        EXPECT_EQ(b.getNext(), &a);
        EXPECT_EQ(a.getNext(), before);
        { ConsoleVariable<int> d("test_d", "", 0, 0, 0, 1); }
        // The variable d was linked in front of c and destroyed at once, so the head must be back
        // at c.
        EXPECT_EQ(ConsoleVariableBase::getHead(), &c);
    }
    // Locals are destroyed in reverse order, c, b, then a, which leaves the list as it was before
    // the block.
    EXPECT_EQ(ConsoleVariableBase::getHead(), before);
}

// A console that records its registrations as "kind name flags".
class RegistryRecorder : public ConsoleVariableRegistry {
public:
    // The type of the last parameter selects the overload. A bool variable arrives here too, so
    // test_toggle is recorded as "int test_toggle 0".
    void add_variable(const char *name, const char *, int flags, ConsoleVariable<int> *) override {
        record("int", name, flags);
    }
    void add_variable(const char *name, const char *, int flags,
                      ConsoleVariable<float> *) override {
        record("float", name, flags);
    }
    void add_variable(const char *name, const char *, int flags, ConsoleVariableString *) override {
        record("string", name, flags);
    }
    // The leading minus sets removals apart from registrations in the one ordered list of calls.
    void remove_variable(const char *name) override { calls.push_back(std::string("-") + name); }

    std::vector<std::string> calls;

private:
    void record(const char *kind, const char *name, int flags) {
        calls.push_back(std::string(kind) + " " + name + " " + std::to_string(flags));
    }
};

TEST(ConsoleVariable, AttachingRegistersEveryVariableAndDetachingReleasesThem) {
    ConsoleVariable<int> number("test_number", "", 1, 0, 0, 1);
    ConsoleVariableBool toggle("test_toggle", "", 0, 0);
    ConsoleVariable<float> real("test_real", "", 1, 0.0f, 0.0f, 1.0f);
    ConsoleVariableString text("test_text", "", 1, "value");
    // Detaching empties every listed string variable, the engine's own included, so their values
    // are copied first and written back at the end for the tests that follow.
    std::vector<std::pair<ConsoleVariableString *, std::string>> texts;
    for (ConsoleVariableBase *variable = ConsoleVariableBase::getHead(); variable;
         variable = variable->getNext()) {
        if (auto *string = dynamic_cast<ConsoleVariableString *>(variable))
            texts.emplace_back(string, string->get()->get());
    }
    RegistryRecorder console;
    ConsoleVariableBase::attachConsole(&console);
    size_t listed = listedNames().size();
    ASSERT_EQ(console.calls.size(), listed);
    // Registration walks from the head, so the four locals come first and in reverse order of
    // construction. They also guarantee that there are at least four calls to compare.
    EXPECT_EQ(std::vector<std::string>(console.calls.begin(), console.calls.begin() + 4),
              (std::vector<std::string>{"string test_text 1", "float test_real 1",
                                        "int test_toggle 0", "int test_number 1"}));

    // Created while attached: listed, not registered; leaving removes it from the console.
    {
        ConsoleVariable<int> late("test_late", "", 0, 0, 0, 1);
        EXPECT_EQ(console.calls.size(), listed);
    }
    EXPECT_EQ(console.calls.back(), "-test_late");

    // Has to happen before the scope ends: the recorder was declared after the four variables and
    // is destroyed before them, and a variable destroyed while attached calls remove_variable on
    // its console.
    ConsoleVariableBase::detachConsole();
    for (auto &[string, value] : texts) {
        EXPECT_STREQ(string->get()->get(), "") << string->getName();
        string->set(value.c_str());
    }
}

TEST(ConsoleVariable, WithoutAConsoleRegistrationDoesNothing) {
    // With no console attached both calls must return quietly, and leaving must not release the
    // text as detachConsole does.
    ConsoleVariableString text("test_text", "", 1, "value");
    text.addToConsole();
    text.removeFromConsole();
    EXPECT_STREQ(text.get()->get(), "value");
}

} // namespace

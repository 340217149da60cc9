// Console variables: clamping per kind, the global list and registration with a console.

#include "corelib/ConsoleVariable.h"
#include "tests/support/ConsoleVariables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// Drives console variables through their setters and through the list that links them.
// Constructors put a variable in a process-wide list and destructors take it out, so the tests
// compare with the head or the count they find instead of expecting an empty list.
// RegistryRecorder stands in for the console and keeps the calls made to it as text. The attach
// test has to detach and put the string values back before it ends, because both the console and
// the list outlive a single test.
struct FloatCase {
    float value;
    float stored;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter
// when a case fails.
void PrintTo(const FloatCase &c, std::ostream *os) {
    *os << "video_gamma = " << c.value;
}

class ConsoleVariableFloatSet : public testing::TestWithParam<FloatCase> {};

TEST_P(ConsoleVariableFloatSet, ClampsToTheRange) {
    ConsoleVariable<float> gamma("test_gamma", "", 0, 1.0f, 0.5f, 3.5f);
    gamma.set(GetParam().value);
    // Exact comparison works here: a value in range must come back unchanged, and both limits, 0.5
    // and 3.5, are exact in binary.
    EXPECT_EQ(*gamma.get(), GetParam().stored);
}

// The limits themselves must pass through unchanged, and infinities end at the nearer limit. NaN
// compares false with both limits, so a clamp made of plain less-than and greater-than tests would
// let it through; the expected result is the minimum, whatever its sign.
INSTANTIATE_TEST_SUITE_P(Cases, ConsoleVariableFloatSet,
                         testing::Values(FloatCase{0.1f, 0.5f}, FloatCase{4.0f, 3.5f},
                                         FloatCase{0.5f, 0.5f}, FloatCase{3.5f, 3.5f},
                                         FloatCase{2.25f, 2.25f}, FloatCase{-INFINITY, 0.5f},
                                         FloatCase{INFINITY, 3.5f}, FloatCase{NAN, 0.5f},
                                         FloatCase{-NAN, 0.5f}));

TEST(ConsoleVariable, DefaultIsStoredWithoutClamping) {
    ConsoleVariable<int> number("test_number", "", 0, 99, 0, 10);
    ConsoleVariable<float> real("test_real", "", 0, -1.0f, 0.0f, 1.0f);
    ConsoleVariableBool toggle("test_toggle", "", 0, 5);
    EXPECT_EQ(*number.get(), 99);
    EXPECT_EQ(*real.get(), -1.0f);
    EXPECT_EQ(*toggle.get(), 5);
    // The same 5 that the constructor kept becomes 1 here, since the setter reduces a bool to 0 or
    // 1.
    toggle.set(5);
    EXPECT_EQ(*toggle.get(), 1);
}

TEST(ConsoleVariable, StringTakesACopyAndReleaseEmptiesIt) {
    char text[] = "first";
    ConsoleVariableString name("test_name", "", 1, text);
    // Changing the caller's array after construction shows whether the variable kept the pointer
    // or its own copy.
    text[0] = 'F';
    EXPECT_STREQ(name.get()->get(), "first");
    // Far longer than the initial five characters, so the storage has to grow with the new value.
    std::string longer(300, 'x');
    name.set(longer.c_str());
    EXPECT_EQ(name.get()->get(), longer);
    name.release();
    // A released string still reads as an empty string and not as null, which EXPECT_STREQ would
    // tell apart.
    EXPECT_STREQ(name.get()->get(), "");
}

TEST(ConsoleVariable, IsNumberOnlyForNumbers) {
    for (ConsoleVariableBase *variable = ConsoleVariableBase::getHead(); variable;
         variable = variable->getNext()) {
        // Bool variables fall on the number side, because whatever is not a ConsoleVariableString
        // must report 1.
        bool text = dynamic_cast<ConsoleVariableString *>(variable) != nullptr;
        EXPECT_EQ(variable->isNumber(), text ? 0 : 1) << variable->getName();
    }
}

TEST(ConsoleVariable, ConstructionLinksAtTheHeadAndDestructionUnlinks) {
    ConsoleVariableBase *before = ConsoleVariableBase::getHead();
    {
        ConsoleVariable<int> a("test_a", "", 0, 0, 0, 1);
        ConsoleVariableString b("test_b", "", 0, "");
        ConsoleVariable<float> c("test_c", "", 0, 0.0f, 0.0f, 1.0f);
        EXPECT_EQ(ConsoleVariableBase::getHead(), &c);
        EXPECT_EQ(c.getNext(), &b);
        EXPECT_EQ(b.getNext(), &a);
        // New variables go in front, so the chain reads c, b, a and then whatever was linked
        // before this test.
        EXPECT_EQ(a.getNext(), before);
        { ConsoleVariable<int> d("test_d", "", 0, 0, 0, 1); }
        EXPECT_EQ(ConsoleVariableBase::getHead(), &c);
    }
    // Locals die in reverse order, c, b, a, so each of them is the head when it is unlinked.
    EXPECT_EQ(ConsoleVariableBase::getHead(), before);
}

// A console that records its registrations as "kind name flags".
class RegistryRecorder : public ConsoleVariableRegistry {
public:
    // The type of the last parameter selects the overload. A ConsoleVariableBool arrives here too,
    // which is why the attach test expects "int test_toggle 0".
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
    // The leading minus lets removals share one ordered list with registrations.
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
    // Detaching empties the string variables, including those that belong to other code in the
    // program, so their texts are copied first.
    std::vector<std::pair<ConsoleVariableString *, std::string>> texts;
    for (ConsoleVariableBase *variable = ConsoleVariableBase::getHead(); variable;
         variable = variable->getNext()) {
        if (auto *string = dynamic_cast<ConsoleVariableString *>(variable))
            texts.emplace_back(string, string->get()->get());
    }
    RegistryRecorder console;
    ConsoleVariableBase::attachConsole(&console);
    size_t listed = listedVariableNames().size();
    ASSERT_EQ(console.calls.size(), listed);
    // Registration walks from the head, so the newest variable comes first and the four locals
    // fill the first four calls, in reverse order of construction.
    EXPECT_EQ(std::vector<std::string>(console.calls.begin(), console.calls.begin() + 4),
              (std::vector<std::string>{"string test_text 1", "float test_real 1",
                                        "int test_toggle 0", "int test_number 1"}));

    // Created while attached: listed, not registered; leaving removes it from the console.
    {
        ConsoleVariable<int> late("test_late", "", 0, 0, 0, 1);
        EXPECT_EQ(console.calls.size(), listed);
    }
    EXPECT_EQ(console.calls.back(), "-test_late");

    // This must come before the end of the test: console is declared after the variables and dies
    // before them, and the destructor of an attached variable calls remove_variable, as test_late
    // has just shown.
    ConsoleVariableBase::detachConsole();
    for (auto &[string, value] : texts) {
        EXPECT_STREQ(string->get()->get(), "") << string->getName();
        // Restores the value for tests that run later in the same process.
        string->set(value.c_str());
    }
}

TEST(ConsoleVariable, WithoutAConsoleRegistrationDoesNothing) {
    ConsoleVariableString text("test_text", "", 1, "value");
    // Relies on no console being attached, which holds because the attach test detaches its own.
    // The text survives removeFromConsole here, while detaching a console would have emptied it.
    text.addToConsole();
    text.removeFromConsole();
    EXPECT_STREQ(text.get()->get(), "value");
}

} // namespace

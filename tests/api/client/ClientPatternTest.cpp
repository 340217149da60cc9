// The pattern as an application meets it: Ptr over a family of the application's own, the type
// identifiers, the sizes and field orders of the exported plain types, and the engine's entry
// point started and stopped from outside the library.

#include "ClientEngine.h"

#include "Velorin/Engine.h"
#include "Velorin/Interface.h"
#include "Velorin/Math.h"
#include "Velorin/String.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace Velorin {

// A family as the library declares one: a public class whose release static is protected and
// reached by Ptr alone. Its handles count their releases.
class Sample {
public:
    static Sample *create_sample(int value) { return new Sample(value); }
    int getValue() const { return value; }
    static inline int released = 0;

protected:
    static void release(Sample *sample) {
        released++;
        delete sample;
    }
    template <class>
    friend class Ptr;

private:
    explicit Sample(int value) : value(value) {}
    int value;
};

} // namespace Velorin

namespace {

using SamplePtr = Velorin::Ptr<Velorin::Sample>;

TEST(ClientPtr, NullHoldsNoCountAndReleasesNothing) {
    int released = Velorin::Sample::released;
    {
        SamplePtr empty;
        SamplePtr null(nullptr);
        SamplePtr copy(null);
        SamplePtr assigned;
        assigned = copy;
        for (const SamplePtr *p : {&empty, &null, &copy, &assigned}) {
            EXPECT_TRUE(p->isNull());
            EXPECT_EQ(p->getCount(), 0);
        }
    }
    EXPECT_EQ(Velorin::Sample::released, released);
}

// Three holders share one count of 3; the handle goes once, with the last of them, whatever the
// order the copies go in (copy, assignment, clear, reassignment, end of scope).
TEST(ClientPtr, CopiesShareOneCountAndReleaseOnce) {
    int released = Velorin::Sample::released;
    {
        SamplePtr first(Velorin::Sample::create_sample(5));
        SamplePtr second(first);
        SamplePtr third;
        third = second;
        EXPECT_EQ(first.getCount(), 3);
        EXPECT_EQ(third.get(), first.get());
        EXPECT_EQ(third->getValue(), 5);
        third = third;
        EXPECT_EQ(third.getCount(), 3);
        first.clear();
        EXPECT_TRUE(first.isNull());
        EXPECT_EQ(second.getCount(), 2);
        second = SamplePtr(Velorin::Sample::create_sample(6));
        EXPECT_EQ(second.getCount(), 1);
        EXPECT_EQ(third.getCount(), 1);
        EXPECT_EQ(Velorin::Sample::released, released);
        third.clear();
        EXPECT_EQ(Velorin::Sample::released, released + 1);
    }
    EXPECT_EQ(Velorin::Sample::released, released + 2);
}

// The only case of this program that takes identifiers: the first is the counter's start.
TEST(ClientTypeIds, CountUpFromTheirOwnRange) {
    int first = Velorin::get_type_id();
    EXPECT_EQ(first, 2130706432);
    EXPECT_EQ(Velorin::get_type_id(), first + 1);
    EXPECT_EQ(Velorin::get_type_id(), first + 2);
}

// What the application embeds by value: sizes and field offsets are the binary interface.
TEST(ClientLayouts, PlainTypesHaveTheirFixedSizes) {
    struct Case {
        const char *name;
        size_t size, expected;
    };
    const Case cases[] = {
        {"vec2", sizeof(Velorin::vec2), 8},    {"vec3", sizeof(Velorin::vec3), 12},
        {"vec4", sizeof(Velorin::vec4), 16},   {"dvec2", sizeof(Velorin::dvec2), 16},
        {"dvec3", sizeof(Velorin::dvec3), 24}, {"dvec4", sizeof(Velorin::dvec4), 32},
        {"quat", sizeof(Velorin::quat), 16},   {"mat4", sizeof(Velorin::mat4), 64},
        {"dmat4", sizeof(Velorin::dmat4), 96}, {"String", sizeof(Velorin::String), 24},
        {"Ptr", sizeof(SamplePtr), 24},
    };
    for (const Case &test : cases)
        EXPECT_EQ(test.size, test.expected) << test.name;
    EXPECT_EQ(offsetof(Velorin::quat, w), 12u);
    // A string of up to 3 bytes lives inside the object.
    Velorin::String text("abc");
    const char *object = reinterpret_cast<const char *>(&text);
    EXPECT_GE(text.get(), object);
    EXPECT_LT(text.get(), object + sizeof(text));
}

// The entry point from outside: get returns the running engine, the same each time.
TEST(ClientEngine, GetReturnsTheRunningEngine) {
    ClientEngineFolder folder;
    Velorin::Engine *engine = folder.start();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(Velorin::Engine::get(), engine);
    EXPECT_EQ(Velorin::Engine::get(), engine);
    EXPECT_EQ(engine->getNumArgs(), 7);
    EXPECT_EQ(std::string(engine->getArg(1)), "-video_app");
    Velorin::Engine::shutdown();
}

} // namespace

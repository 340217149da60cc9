// Object references: every value that holds one counts once, releasing never throws, and the
// class checks go through the interpreter.

#include "FakeHooks.h"

#include "corelib/Vector.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Watches the reference counts that Variable values report while they are copied, assigned,
// retyped and destroyed. FakeHooks plays the interpreter: its maps, keyed by id triples such as
// these two, hold the counts and the native objects that tests register. Where the last release
// matters, the values sit in an inner scope that ends while the hooks still exist, so the count
// can be read afterwards.
const FakeHooks::Ids SHIP{1, 2, 3};
const FakeHooks::Ids NODE{0, 1, 1};

TEST(VariableObjects, CountsFollowTheValuesThatHoldTheReference) {
    FakeHooks hooks;
    {
        Variable a;
        a.setUserClass(1, 2, 3);
        EXPECT_EQ(hooks.userCounts[SHIP], 1);
        {
            Variable copy = a;
            EXPECT_EQ(hooks.userCounts[SHIP], 2);
            // Three array elements join a and copy, which makes 5; the end of the scope drops four
            // of them.
            std::vector<Variable> array(3, a);
            EXPECT_EQ(hooks.userCounts[SHIP], 5);
        }
        EXPECT_EQ(hooks.userCounts[SHIP], 1);
        Variable b;
        b.setExternClass(0, 1, 1);
        EXPECT_EQ(hooks.externCounts[NODE], 1);
        b = a;
        EXPECT_EQ(hooks.externCounts[NODE], 0);
        EXPECT_EQ(hooks.userCounts[SHIP], 2);
        b = b;
        EXPECT_EQ(hooks.userCounts[SHIP], 2);
        b.setInt(4);
        EXPECT_EQ(hooks.userCounts[SHIP], 1);
        // Setting a class id alone gives up the reference and leaves -1 as the object id.
        a.setClassId(1);
        EXPECT_EQ(hooks.userCounts[SHIP], 0);
        EXPECT_EQ(a.getObjectId(), -1);
    }
    for (const auto &[ids, count] : hooks.userCounts) {
        EXPECT_EQ(count, 0);
    }
}

// The engine's vector grows by assigning every value into new storage and destroying the old.
TEST(VariableObjects, GrowingAnArrayOfValuesKeepsTheCounts) {
    FakeHooks hooks;
    {
        Vector<Variable> values;
        Variable ship;
        ship.setUserClass(1, 2, 3);
        for (int i = 0; i < 100; i++) {
            values.append(ship);
            values.append(Variable());
            values.last()->setString("text");
        }
        // The 100 stored copies and ship itself make 101. Strings sit at the odd indexes, so 199
        // is the last one.
        EXPECT_EQ(hooks.userCounts[SHIP], 101);
        EXPECT_STREQ(values[199].getStringSafe(), "text");
        values.resize(10);
        values.destroy();
        EXPECT_EQ(hooks.userCounts[SHIP], 1);
    }
    EXPECT_EQ(hooks.userCounts[SHIP], 0);
}

TEST(VariableObjects, NullReferencesAndNoInterpreterCountNothing) {
    Variable a;
    a.setUserClass(1, 2, 3);
    a.setInt(0);
    FakeHooks hooks;
    Variable null;
    null.setType(Variable::USER_CLASS);
    Variable copy = null;
    copy.setExternClass(4, -1, -1);
    // Stricter than a zero count: not even an entry may have been made.
    EXPECT_TRUE(hooks.userCounts.empty());
    EXPECT_TRUE(hooks.externCounts.empty());
}

// A release runs in destructors, also while an error unwinds: its own error is only logged.
TEST(VariableObjects, ReleasingNeverThrows) {
    FakeHooks hooks;
    LogRecorder log;
    hooks.releaseError = "UserClass::releaseObject(): reference counter is negative\n";
    std::string error = scriptErrorOf([&] {
        Variable held;
        held.setUserClass(1, 2, 3);
        Variable number;
        number.setInt(1);
        // Throws, so held is destroyed during unwinding, where a second exception leaving the
        // destructor would end the program through std::terminate.
        number.getStringSafe();
    });
    EXPECT_EQ(error, "Variable::getStringSafe(): can't convert int to string\n");
    EXPECT_TRUE(log.has("reference counter is negative"));
    hooks.releaseError = nullptr;
}

TEST(VariableObjects, BaseClassChecksNeedALiveObject) {
    Variable ship;
    ship.setUserClass(1, 2, 3);
    EXPECT_EQ(ship.isBaseClass("game::Ship"), 0);
    FakeHooks hooks;
    // Hooks alone are not enough: the answer stays 0 until an object is registered for the ids.
    EXPECT_EQ(ship.isBaseClass("game::Ship"), 0);
    int object = 0;
    hooks.userObjects[SHIP] = &object;
    EXPECT_EQ(ship.isBaseClass("game::Base"), 1);
    EXPECT_EQ(ship.isBaseClass("game::Other"), 0);
    Variable node;
    node.setExternClass(0, 1, 1);
    EXPECT_EQ(node.isBaseClass("Node"), 0);
    hooks.externObjects[NODE] = &object;
    EXPECT_EQ(node.isBaseClass("Node"), 1);
    EXPECT_EQ(node.isBaseClass("Body"), 0);
    Variable number;
    EXPECT_EQ(number.isBaseClass("Node"), 0);
}

} // namespace

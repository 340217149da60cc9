// ActionScript values: every conversion of every kind with its message, the operations on two
// values, int conversion of numbers outside the int range, and the counted references that
// object values hold (an object lives while references made from it exist).

#include "flash/FlashAction.h"
#include "flash/FlashObject.h"
#include "flash/FlashVariable.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// An object that counts its deletions.
class CountedObject : public FlashObject {
public:
    // The counter belongs to the test and is written by the destructor, so it must outlive the
    // object.
    explicit CountedObject(int *deleted) : FlashObject(nullptr), deleted(deleted) {}
    ~CountedObject() override { ++*deleted; }

private:
    int *deleted;
};

FlashVariable text(const char *value) {
    return FlashVariable(value);
}

// The text a value shows, and its kind.
std::string valueText(const FlashVariable &v) {
    // The kind is part of the text so that results that print alike, such as int:2 and double:2,
    // still compare as different.
    return std::string(v.getTypeName()) + ":" + v.getStringSafe().get();
}

class FlashVariableTest : public testing::Test {
protected:
    LogRecorder log;
};

TEST_F(FlashVariableTest, EveryKindConvertsOrSaysWhyNot) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One value with the expected result of each of the five conversions. The letters in errors
    // name the conversions that must log a message, in the order in which the loop calls them.
    struct Case {
        FlashVariable value;
        int as_int;
        int as_bool;
        float as_float;
        double as_double;
        const char *as_string;
        const char *errors; // the kind named in the messages, per conversion "ibfds"
    };
    // The conversions of one value need not agree. "0x1F" is 31 as an int but 0 as a float, and
    // "2.5e3x" is 2 as an int but 2500 as a float. The text "0" is true because only the empty
    // text is false, and NaN is true as well. A null object has a text and a truth value without
    // complaint, while constants and registers convert to nothing and log all five messages.
    const Case cases[] = {
        {FlashVariable::makeNull(), 0, 0, 0.0f, 0.0, "null", ""},
        {FlashVariable(), 0, 0, 0.0f, 0.0, "undefined", ""},
        {FlashVariable(-7), -7, 1, -7.0f, -7.0, "-7", ""},
        {FlashVariable(0), 0, 0, 0.0f, 0.0, "0", ""},
        {FlashVariable(true), 1, 1, 1.0f, 1.0, "true", ""},
        {FlashVariable(false), 0, 0, 0.0f, 0.0, "false", ""},
        {FlashVariable(-2.7f), -2, 1, -2.7f, double(-2.7f), "-2.7", ""},
        {FlashVariable(0.1f), 0, 1, 0.1f, double(0.1f), "0.1", ""},
        {FlashVariable(1234567.0), 1234567, 1, 1234567.0f, 1234567.0, "1.23457e+06", ""},
        {FlashVariable(nan), 0, 1, NAN, nan, "nan", ""},
        {FlashVariable(-0.0), 0, 0, 0.0f, 0.0, "-0", ""},
        {text(" -12ab"), -12, 1, -12.0f, -12.0, " -12ab", ""},
        {text("0x1F"), 31, 1, 0.0f, 0.0, "0x1F", ""},
        {text("letters"), 0, 1, 0.0f, 0.0, "letters", ""},
        {text("0"), 0, 1, 0.0f, 0.0, "0", ""},
        {text(""), 0, 0, 0.0f, 0.0, "", ""},
        {text("2.5e3x"), 2, 1, 2500.0f, 2500.0, "2.5e3x", ""},
        {FlashVariable(FlashRef<FlashObject>()), 0, 0, 0.0f, 0.0, "object NULL", "ifd"},
        {FlashVariable::makeConstant(3), 0, 0, 0.0f, 0.0, "", "ibfds"},
        {FlashVariable::makeRegister(1), 0, 0, 0.0f, 0.0, "", "ibfds"},
    };
    // The order follows the letters "ibfds", since a letter's position there is the index here.
    const char *const messages[] = {
        "FlashVariable::getIntSafe(): can't convert %s to int\n",
        "FlashVariable::getBoolSafe(): can't convert %s to bool\n",
        "FlashVariable::getFloatSafe(): can't convert %s to float\n",
        "FlashVariable::getDoubleSafe(): can't convert %s to double\n",
        "FlashVariable::getStringSafe(): can't convert %s to string\n",
    };
    for (const Case &c : cases) {
        const char *kind = c.value.getTypeName();
        // Cleared per case, so that the comparison at the end sees only this value's messages.
        log.clear();
        EXPECT_EQ(c.value.getIntSafe(), c.as_int) << kind << " " << c.as_string;
        EXPECT_EQ(c.value.getBoolSafe(), c.as_bool) << kind << " " << c.as_string;
        // NaN is unequal to itself, so a plain comparison would fail the NaN case; the same holds
        // for the double below.
        float f = c.value.getFloatSafe();
        EXPECT_TRUE(f == c.as_float || (std::isnan(f) && std::isnan(c.as_float))) << kind;
        double d = c.value.getDoubleSafe();
        EXPECT_TRUE(d == c.as_double || (std::isnan(d) && std::isnan(c.as_double))) << kind;
        EXPECT_STREQ(c.value.getStringSafe().get(), c.as_string) << kind;
        std::string expected;
        for (const char *e = c.errors; *e; e++) {
            // For "ifd" this picks messages 0, 2 and 3 and puts the kind's name in place of %s.
            std::string message = messages[std::string("ibfds").find(*e)];
            expected += message.replace(message.find("%s"), 2, kind);
        }
        // The whole log is compared, so a case with no letters must convert silently, even a text
        // without digits such as "letters".
        EXPECT_EQ(log.errors, expected) << kind;
    }
}

// In C++ a cast of an out-of-range double to int is undefined, so the value has to be reduced
// before the cast. Both ways in, getIntSafe() and toInt(), must agree.
TEST_F(FlashVariableTest, NumbersBecomeIntsModulo2To32) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int expected;
    };
    // The fraction is dropped toward zero first, then the rest wraps: 4294967297.5 becomes
    // 4294967297, less 4294967296 is 1. In the same way -2147483649 plus 4294967296 is 2147483647.
    // A double as large as 1.7e308 is a multiple of 2 to the 32nd, hence 0. Infinities and NaN
    // have no remainder and give 0.
    const Case cases[] = {
        {-2.7, -2},
        {2147483647.9, 2147483647},
        {2147483648.0, -2147483648},
        {4294967297.5, 1},
        {-2147483649.0, 2147483647},
        {-4294967296.0, 0},
        {1e20, 1661992960},
        {-1e20, -1661992960},
        {1.7e308, 0},
        {inf, 0},
        {-inf, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FlashVariable(c.value).getIntSafe(), c.expected) << c.value;
        EXPECT_EQ(FlashVariable::toInt(c.value), c.expected) << c.value;
    }
    // Floats follow the same rule: 3000000000 is exact as a float, and less 4294967296 it is
    // -1294967296.
    EXPECT_EQ(FlashVariable(3e9f).getIntSafe(), -1294967296);
    EXPECT_EQ(FlashVariable(float(inf)).getIntSafe(), 0);
}

TEST_F(FlashVariableTest, IncrementAndDecrement) {
    // Stepping past the largest int wraps to the smallest, and stepping back returns; the value
    // stays an int throughout.
    FlashVariable i(2147483647);
    i.inc();
    EXPECT_EQ(valueText(i), "int:-2147483648");
    i.dec();
    EXPECT_EQ(valueText(i), "int:2147483647");
    // A float stays a float and a double stays a double.
    FlashVariable f(1.5f), d(-0.5);
    f.inc();
    d.dec();
    EXPECT_EQ(valueText(f), "float:2.5");
    EXPECT_EQ(valueText(d), "double:-1.5");
    // Strings, booleans and undefined are refused: the value is left as it was and a message is
    // logged. That is stricter than add(), where true + 1 is 2.
    FlashVariable s = text("9");
    s.inc();
    FlashVariable b(true);
    b.dec();
    FlashVariable u;
    u.inc();
    EXPECT_EQ(valueText(s), "string:9");
    EXPECT_EQ(valueText(b), "bool:true");
    EXPECT_EQ(log.errors, "FlashVariable::inc(): bad operand string\n"
                          "FlashVariable::dec(): bad operand bool\n"
                          "FlashVariable::inc(): bad operand undefined\n");
}

// Each case: a, b, then the results of a == b, a + b, a < b and a > b, shown as kind:text.
TEST_F(FlashVariableTest, OperationsOnTwoValues) {
    // Declared before the references, so it still exists when they let go of their objects at the
    // end and the destructors write to it.
    int deleted = 0;
    FlashRef<FlashObject> one(new CountedObject(&deleted));
    FlashRef<FlashObject> other(new CountedObject(&deleted));
    // The object's text is known only at run time, so the expected sum that contains it is put
    // together in the loop.
    const std::string one_text = one->getText().get();
    const FlashVariable nul = FlashVariable::makeNull(), undefined;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        FlashVariable a, b;
        // A null sum stands for the letter s followed by the object's text.
        const char *equals, *sum, *less, *greater;
    };
    // Order and kind both matter in this table. A number meets a string as text, so 10 < "9" is
    // true. The float 0.1 widens to slightly more than the double 0.1, so they are unequal and the
    // float is greater. Two booleans add up to an int. null + 5 is 5 but 5 + null is undefined.
    // Comparing anything with null, undefined or an object by less or greater gives undefined, not
    // false.
    const Case cases[] = {
        {FlashVariable(1), text("1"), "bool:true", "string:11", "bool:false", "bool:false"},
        {FlashVariable(1), text("1.0"), "bool:false", "string:11.0", "bool:true", "bool:false"},
        {FlashVariable(true), text("true"), "bool:true", "string:truetrue", "bool:false",
         "bool:false"},
        {FlashVariable(true), FlashVariable(1), "bool:true", "int:2", "bool:false", "bool:false"},
        {FlashVariable(true), FlashVariable(true), "bool:true", "int:2", "bool:false",
         "bool:false"},
        {FlashVariable(1), FlashVariable(1.0), "bool:true", "double:2", "bool:false",
         "bool:false"},
        {FlashVariable(0.1f), FlashVariable(0.1), "bool:false", "double:0.2", "bool:false",
         "bool:true"},
        {FlashVariable(1), FlashVariable(1.5f), "bool:false", "float:2.5", "bool:true",
         "bool:false"},
        {FlashVariable(2147483647), FlashVariable(1), "bool:false", "int:-2147483648",
         "bool:false", "bool:true"},
        {FlashVariable(nan), FlashVariable(nan), "bool:false", "double:nan", "bool:false",
         "bool:false"},
        {FlashVariable(nan), FlashVariable(1), "bool:false", "double:nan", "bool:false",
         "bool:false"},
        {text("a"), FlashVariable(1), "bool:false", "string:a1", "bool:false", "bool:true"},
        {FlashVariable(1), text("a"), "bool:false", "string:1a", "bool:true", "bool:false"},
        {text("10"), text("9"), "bool:false", "string:109", "bool:true", "bool:false"},
        {FlashVariable(10), text("9"), "bool:false", "string:109", "bool:true", "bool:false"},
        {text("a"), text("a"), "bool:true", "string:aa", "bool:false", "bool:false"},
        {text("s"), undefined, "bool:false", "string:sundefined", "undefined:undefined",
         "undefined:undefined"},
        {undefined, text("s"), "bool:false", "string:undefineds", "undefined:undefined",
         "undefined:undefined"},
        {text("s"), nul, "bool:false", "string:snull", "undefined:undefined",
         "undefined:undefined"},
        {text("s"), FlashVariable(one), "bool:false", nullptr, "undefined:undefined",
         "undefined:undefined"},
        {FlashVariable(1), undefined, "bool:false", "undefined:undefined",
         "undefined:undefined", "undefined:undefined"},
        {undefined, FlashVariable(1), "bool:false", "undefined:undefined",
         "undefined:undefined", "undefined:undefined"},
        {nul, FlashVariable(5), "bool:false", "int:5", "undefined:undefined",
         "undefined:undefined"},
        {nul, FlashVariable(1.5f), "bool:false", "float:1.5", "undefined:undefined",
         "undefined:undefined"},
        {nul, FlashVariable(true), "bool:false", "int:1", "undefined:undefined",
         "undefined:undefined"},
        {FlashVariable(5), nul, "bool:false", "undefined:undefined", "undefined:undefined",
         "undefined:undefined"},
        {nul, nul, "bool:true", "undefined:undefined", "undefined:undefined",
         "undefined:undefined"},
        {nul, undefined, "bool:false", "undefined:undefined", "undefined:undefined",
         "undefined:undefined"},
        {undefined, undefined, "bool:true", "undefined:undefined", "undefined:undefined",
         "undefined:undefined"},
        {FlashVariable(one), FlashVariable(one), "bool:true", "undefined:undefined",
         "undefined:undefined", "undefined:undefined"},
        {FlashVariable(one), FlashVariable(other), "bool:false", "undefined:undefined",
         "undefined:undefined", "undefined:undefined"},
        {FlashVariable(1), FlashVariable(one), "bool:false", "undefined:undefined",
         "undefined:undefined", "undefined:undefined"},
        {text("1"), FlashVariable::makeConstant(0), "bool:false", "undefined:undefined",
         "undefined:undefined", "undefined:undefined"},
    };
    for (const Case &c : cases) {
        std::string pair = valueText(c.a) + " " + valueText(c.b);
        EXPECT_EQ(valueText(FlashVariable::equals(c.a, c.b)), c.equals) << pair;
        // The fallback is the row that adds "s" and an object; the other rows carry their sum in
        // the table.
        std::string sum = c.sum ? c.sum : "string:s" + one_text;
        EXPECT_EQ(valueText(FlashVariable::add(c.a, c.b)), sum) << pair;
        EXPECT_EQ(valueText(FlashVariable::less(c.a, c.b)), c.less) << pair;
        EXPECT_EQ(valueText(FlashVariable::greater(c.a, c.b)), c.greater) << pair;
    }
    // The references above and the table still hold both objects here, so a deletion would mean
    // that an operation dropped a reference it did not own.
    EXPECT_EQ(deleted, 0);
}

TEST_F(FlashVariableTest, ValuesCopyAndReuseTheirText) {
    // A copy must keep its text after the source turns into another kind, and a value that has
    // become an int must accept a text again.
    FlashVariable a = text("a longer text than thirty-two bytes, kept whole");
    FlashVariable b;
    b = a;
    a = FlashVariable(3);
    EXPECT_EQ(valueText(b), "string:a longer text than thirty-two bytes, kept whole");
    EXPECT_EQ(valueText(a), "int:3");
    a.setString("again");
    EXPECT_EQ(valueText(a), "string:again");
    // Self-assignment must leave the text whole; an assignment that let go of its old text before
    // copying would lose it.
    b = b;
    // A moved-from value has a defined state here: it reads as undefined, not as an empty or
    // leftover string.
    FlashVariable moved(std::move(b));
    EXPECT_EQ(valueText(moved), "string:a longer text than thirty-two bytes, kept whole");
    EXPECT_EQ(valueText(b), "undefined:undefined");
    // Move assignment lands on a value that already holds "again", so the old text has to give way
    // to the new one.
    a = std::move(moved);
    EXPECT_EQ(valueText(a), "string:a longer text than thirty-two bytes, kept whole");
    // The static form names a kind without a value, and a number outside the known kinds gives
    // "unknown".
    EXPECT_STREQ(FlashVariable::getTypeName(FlashVariable::TYPE_REGISTER), "register");
    EXPECT_STREQ(FlashVariable::getTypeName(-1), "unknown");
}

TEST_F(FlashVariableTest, ObjectsLiveWhileReferencesToThemExist) {
    int deleted = 0;
    CountedObject *object = new CountedObject(&deleted);
    {
        // Braces are needed: with parentheses this would declare a function. The temporary
        // reference is gone after the statement, so first holds the only one, and the copy below
        // makes it two.
        FlashVariable first{FlashRef<FlashObject>(object)};
        FlashVariable second = first;
        EXPECT_EQ(first.getObject().getCount(), 2);
        // Overwriting a value with another kind gives up its reference, which leaves second as the
        // sole holder.
        first = FlashVariable(1);
        EXPECT_EQ(second.getObject().getCount(), 1);
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(valueText(second), "object:" + std::string(object->getText().get()));
        EXPECT_EQ(second.getObjectSafe(nullptr).get(), object);
        // A value holding an object is true, whereas the null object in the conversion table is
        // false.
        EXPECT_TRUE(second.getBoolSafe());
    }
    // The end of the block destroyed second and with it the last reference, so the object is
    // deleted exactly once and the raw pointer must not be used from here on.
    EXPECT_EQ(deleted, 1);

    // An object that nothing referenced is deleted by its owner; its own reference keeps
    // nothing alive.
    CountedObject *owned = new CountedObject(&deleted);
    // Deleted directly, without a reference ever taken: the destructor must run once, raising the
    // counter from 1 to 2.
    delete owned;
    EXPECT_EQ(deleted, 2);

    // Action lists: the first reference starts the count.
    FlashRef<FlashActionList> list(new FlashActionList());
    FlashRef<FlashActionList> copy = list;
    EXPECT_EQ(copy.getCount(), 2);
    // Releasing one reference empties that reference alone; the list lives on through the copy.
    list.release();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(copy.getCount(), 1);

    // Conversions to objects and functions.
    log.clear();
    // Each failed conversion returns an empty reference. Undefined does so silently, while a
    // boolean or an int also logs its kind, which is why four calls leave two messages.
    EXPECT_TRUE(FlashVariable(true).getObjectSafe(nullptr).isEmpty());
    EXPECT_TRUE(FlashVariable().getObjectSafe(nullptr).isEmpty());
    EXPECT_TRUE(FlashVariable(1).getActionsSafe().isEmpty());
    EXPECT_TRUE(FlashVariable().getActionsSafe().isEmpty());
    EXPECT_EQ(log.errors, "FlashVariable::getObjectSafe(): can't convert bool to object\n"
                          "FlashVariable::getActionsSafe(): can't convert int to function\n");
}

} // namespace

// The value objects' natives called from C++: Math, Date, Number, String and Array over tables
// of arguments (negative and out-of-range indices, VALUE_NAN, empty and multi-byte texts, nested
// arrays), their texts and member overrides, and the bounds on lengths and nesting.

#include "flash/FlashObjectArray.h"
#include "flash/FlashObjectDate.h"
#include "flash/FlashObjectFunction.h"
#include "flash/FlashObjectMath.h"
#include "flash/FlashObjectNumber.h"
#include "flash/FlashObjectString.h"
#include "flash/FlashVariable.h"
#include "flash/FlashAction.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Declared by hand because the function belongs to the AddressSanitizer runtime and exists only in
// builds that link it; the guard is the same as the ones in the last test, which compares two of
// its readings.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// NaN compares unequal to everything, itself included, so the tables expect the text "nan" and
// don't compare values.
const double VALUE_NAN = std::numeric_limits<double>::quiet_NaN();

// Copies a braced list into the Vector that runFunction() and the array constructor take; the
// elements of an initializer_list are const and can't be moved out.
Vector<FlashVariable> valueList(std::initializer_list<FlashVariable> values) {
    Vector<FlashVariable> out;
    for (const FlashVariable &value : values)
        out.append(value);
    return out;
}

// The values go through the array constructor, which reads a single int as a length:
// valueArray({FlashVariable(3)}) would be three undefined elements, not one element 3. Use it for
// no values, for two or more, or for one that isn't an int.
FlashRef<FlashObject> valueArray(std::initializer_list<FlashVariable> values) {
    Vector<FlashVariable> arguments = valueList(values);
    return FlashRef<FlashObject>(new FlashObjectArray(nullptr, &arguments));
}

// Texts are UTF-8 bytes, while the indices and lengths in the tests count characters.
FlashRef<FlashObject> valueString(const char *text) {
    return FlashRef<FlashObject>(new FlashObjectString(nullptr, String(text)));
}

// The result's kind and text: "string:abc", "object:a,b", "double:3", "undefined:undefined".
std::string valueShown(const FlashVariable &value) {
    // The type name keeps "int:3" and "double:3" apart, which the text alone wouldn't. The String
    // from getStringSafe() is a temporary that lives to the end of this expression, so its
    // characters are copied into the result before it goes.
    return std::string(value.getTypeName()) + ":" + value.getStringSafe().get();
}

// One row of a table. The reference owns its object, so an array or string made inside the row
// lives as long as the table does.
struct ValueCall {
    FlashRef<FlashObject> object;
    const char *function;
    Vector<FlashVariable> arguments;
    // Written in the form valueShown() gives, type name first.
    std::string expected;
    // The exact log text, newline included. A row that leaves it out still checks something: that
    // the call logged nothing.
    std::string error = "";
};

// Checks both the result and the log of each row with EXPECT, so one failing row doesn't hide the
// later ones; the function's name is printed to find it.
void runValueCalls(std::initializer_list<ValueCall> calls) {
    for (const ValueCall &c : calls) {
        // A new recorder for each row, so that the errors of one call aren't counted against the
        // next.
        LogRecorder log;
        // Starts undefined, so a call that is refused and leaves it alone shows as
        // "undefined:undefined".
        FlashVariable result;
        c.object->runFunction(result, c.function, nullptr, c.arguments);
        EXPECT_EQ(valueShown(result), c.expected) << c.function;
        EXPECT_EQ(log.errors, c.error) << c.function;
    }
}

TEST(FlashValueObjects, MathFunctions) {
    FlashRef<FlashObject> math(new FlashObjectMath(nullptr));
    // The order of the arguments matters to min and max once NaN is among them: a comparison with
    // NaN is false, and the rows expect the second argument then. So min(NaN, 1) is 1 but min(1,
    // NaN) is NaN.
    FlashVariable two(2), nan(VALUE_NAN), one(1);
    // Halves round towards positive infinity: -2.5 gives -2 and 2.5 gives 3, where C's round()
    // would give -3 for the first. Doubles show six significant digits, so atan(1) reads 0.785398.
    // A wrong number of arguments logs and leaves the result undefined, too many as well as too
    // few; log(0) is -inf and logs nothing.
    runValueCalls({
        {math, "round", valueList({FlashVariable(-2.5)}), "double:-2"},
        {math, "round", valueList({FlashVariable(2.5)}), "double:3"},
        {math, "abs", valueList({FlashVariable(-3)}), "double:3"},
        {math, "floor", valueList({FlashVariable("2.7")}), "double:2"},
        {math, "atan", valueList({one}), "double:0.785398"},
        {math, "atan2", valueList({one, FlashVariable(-1)}), "double:2.35619"},
        {math, "pow", valueList({two, FlashVariable(10)}), "double:1024"},
        {math, "pow", valueList({two}), "undefined:undefined",
         "flash_math_pow(): bad number of arguments\n"},
        {math, "atan2", valueList({}), "undefined:undefined",
         "flash_math_atan2(): bad number of arguments\n"},
        {math, "min", valueList({nan, one}), "double:1"},
        {math, "min", valueList({one, nan}), "double:nan"},
        {math, "max", valueList({nan, one}), "double:1"},
        {math, "max", valueList({two, one}), "double:2"},
        {math, "max", valueList({one, two, two}), "undefined:undefined",
         "flash_math_max(): bad number of arguments\n"},
        {math, "min", valueList({one}), "undefined:undefined",
         "flash_math_min(): bad number of arguments\n"},
        {math, "sqrt", valueList({one, two}), "undefined:undefined",
         "FlashFunction41(): bad number of arguments\n"},
        {math, "log", valueList({FlashVariable(0)}), "double:-inf"},
    });
    struct Constant {
        const char *name;
        double value;
    };
    // The values are compared exactly, not within a tolerance. E must be the double nearest
    // 2.71828182845905, which isn't the same double as M_E.
    for (const Constant &c : {Constant{"E", 2.71828182845905}, Constant{"PI", M_PI},
                              Constant{"SQRT1_2", std::sqrt(0.5)}, Constant{"LN10", std::log(10.0)}}) {
        FlashVariable value;
        // getMember() returns 1 for a member it finds.
        EXPECT_EQ(math->getMember(c.name, value), 1);
        EXPECT_EQ(value.getType(), FlashVariable::TYPE_DOUBLE);
        EXPECT_EQ(value.getDouble(), c.value) << c.name;
    }
    // A script may overwrite a constant.
    math->setMember("PI", FlashVariable(3));
    // The override keeps the type it was set with, so PI reads back as an int and no longer as a
    // double.
    FlashVariable pi;
    math->getMember("PI", pi);
    EXPECT_EQ(valueShown(pi), "int:3");
}

// Random numbers lie in [0, 1] and reach 1 itself.
TEST(FlashValueObjects, RandomReachesOne) {
    // Whether 1 turns up within the loop depends on how coarse the generator is. With N equally
    // likely values the chance of missing it is (1 - 1/N)^200000, about e^-20 for N = 10000, but
    // close to certainty for a generator with 2^53 steps. A change of generator can therefore fail
    // this test even though its range is right.
    FlashRef<FlashObject> math(new FlashObjectMath(nullptr));
    bool one = false;
    // Ends at the first 1, so the full count is only run when none comes.
    for (int i = 0; i < 200000 && !one; i++) {
        FlashVariable result;
        math->runFunction(result, "random", nullptr);
        // ASSERT stops at the first bad value instead of reporting up to 200000 of them; a NaN
        // would fail here too.
        ASSERT_GE(result.getDouble(), 0.0);
        ASSERT_LE(result.getDouble(), 1.0);
        one = result.getDouble() == 1.0;
    }
    EXPECT_TRUE(one);
}

// The calendar getters read the local time when called (a minute's turn may pass between).
TEST(FlashValueObjects, DatesComeFromTheLocalClock) {
    FlashRef<FlashObject> date(new FlashObjectDate(nullptr));
    std::time_t now = std::time(nullptr);
    std::tm local = {};
    // Fills the caller's struct, where localtime() would hand out a shared one that a later call
    // may overwrite.
    localtime_r(&now, &local);
    struct Field {
        const char *name;
        int expected;
    };
    // tm_year counts from 1900 and tm_mon from 0. For March 2021 the fields hold 121 and 2, so
    // getYear must give 121, getFullYear 2021 and getMonth 3: months run from 1 to 12 here. getDay
    // keeps tm_wday's count, with Sunday as 0.
    for (const Field &f : {Field{"getYear", local.tm_year}, Field{"getFullYear", local.tm_year + 1900},
                           Field{"getMonth", local.tm_mon + 1}, Field{"getDate", local.tm_mday},
                           Field{"getDay", local.tm_wday}}) {
        FlashVariable result;
        date->runFunction(result, f.name, nullptr);
        EXPECT_EQ(result.getType(), FlashVariable::TYPE_INT) << f.name;
        EXPECT_EQ(result.getInt(), f.expected) << f.name;
    }
    FlashVariable ms;
    date->runFunction(ms, "getMilliseconds", nullptr);
    // The clock moves on between the calls, so only the range can be checked, not a value.
    EXPECT_GE(ms.getInt(), 0);
    EXPECT_LT(ms.getInt(), 1000);
}

TEST(FlashValueObjects, NumberTexts) {
    auto number = [](double value) {
        return FlashRef<FlashObject>(new FlashObjectNumber(nullptr, value));
    };
    // A radix outside 2 to 36 is brought to the nearer bound: 1 acts as 2, so 5 reads "101", and
    // 99 acts as 36, so 35 reads "z".
    FlashVariable r16(16), r2(2);
    // With a radix the number is first rounded down to an integer: -5.7 becomes -6, "-110" in
    // binary. Without one the text has at most six significant digits, so 1234567 reads
    // "1.23457e+06". NaN and the infinities have no digits to work out and give their names
    // whatever the radix.
    runValueCalls({
        {number(255), "toString", valueList({r16}), "string:ff"},
        {number(-5.7), "toString", valueList({r2}), "string:-110"},
        {number(0), "toString", valueList({r16}), "string:"},
        {number(5), "toString", valueList({FlashVariable(1)}), "string:101"},
        {number(35), "toString", valueList({FlashVariable(99)}), "string:z"},
        {number(0.1), "toString", valueList({}), "string:0.1"},
        {number(1234567), "toString", valueList({}), "string:1.23457e+06"},
        {number(VALUE_NAN), "toString", valueList({r16}), "string:nan"},
        {number(-std::numeric_limits<double>::infinity()), "toString", valueList({r2}), "string:-inf"},
        {number(2.5), "valueOf", valueList({}), "double:2.5"},
    });
    // The largest magnitudes end, digit for digit as Python writes the same integers.
    ProcessResult python = runProgram(
        {"/usr/bin/python3", "-c",
         "import numpy as np\n"
         "for v, r in ((1e300, 36), (-1.7976931348623157e308, 2), (2**53 + 2.0, 7)):\n"
         "    print(np.base_repr(int(v), r).lower())"});
    // The comparison needs python3 with numpy at that path; without them the test stops here and
    // shows the program's output instead of comparing against it.
    ASSERT_EQ(python.status, 0) << python.output;
    std::string expected;
    // The same numbers and radixes in the same order as in the Python loop; change both together,
    // since the outputs are compared as one text. 9007199254740994 is 2^53 + 2, above the range
    // where every integer has its own double, and the largest double takes 1024 binary digits.
    for (auto [value, radix] : {std::pair{1e300, 36}, std::pair{-1.7976931348623157e308, 2},
                                std::pair{9007199254740994.0, 7}}) {
        FlashVariable result;
        number(value)->runFunction(result, "toString", nullptr, FlashVariable(radix));
        // One line for each number, as Python's print writes them.
        expected += std::string(result.getStringSafe().get()) + "\n";
    }
    EXPECT_EQ(expected, python.output);
}

// Arrays and String objects both show as "object:", an array with its elements joined by commas.
// So the split rows list pieces, empty ones included ("a,,b" has three), and the other rows show
// one text.
TEST(FlashValueObjects, StringFunctions) {
    // Negative positions count from the end: in "hello", -3 is 2, so slice(-3) is "llo" and
    // slice(1, -3) takes only position 1, "e". Positions before the start are brought to 0, as
    // with -100, and a start past the end gives an empty text. A split's limit keeps the first
    // pieces; a limit of -1 keeps none.
    FlashVariable comma(","), one(1), two(2), three(3), minus3(-3);
    // Positions are characters, not bytes: charAt(1) of the text with a two-byte second letter
    // returns both bytes, and charCodeAt(1) its code 233. The two 0x7fffffff arguments to substr
    // add up to 4294967294, past the range of int, and must still give an empty text. Past the end
    // charAt gives an empty text but charCodeAt undefined, neither with an error. Changes of case
    // leave letters outside ASCII as they are.
    runValueCalls({
        {valueString("a,,b"), "split", valueList({comma}), "object:a,,b"},
        {valueString(",a"), "split", valueList({comma}), "object:,a"},
        {valueString("abc"), "split", valueList({FlashVariable("")}), "object:a,b,c"},
        {valueString("a,b,c"), "split", valueList({comma, two}), "object:a,b"},
        {valueString("a,b,c"), "split", valueList({comma, FlashVariable(-1)}), "object:"},
        {valueString("h\xc3\xa9\xe2\x82\xacx"), "split", valueList({FlashVariable("\xe2\x82\xac")}),
         "object:h\xc3\xa9,x"},
        {valueString("abc"), "split", valueList({}), "undefined:undefined",
         "flash_string_split(): bad number of arguments\n"},
        {valueString("hello"), "slice", valueList({minus3}), "object:llo"},
        {valueString("hello"), "slice", valueList({one, minus3}), "object:e"},
        {valueString("hello"), "slice", valueList({FlashVariable(-100), two}), "object:he"},
        {valueString("hello"), "slice", valueList({FlashVariable(4), one}), "object:"},
        {valueString("hello"), "slice", valueList({}), "undefined:undefined",
         "flash_string_slice(): bad number of arguments\n"},
        {valueString("hello"), "substr", valueList({one, three}), "object:ell"},
        {valueString("hello"), "substring", valueList({one, three}), "object:ell"},
        {valueString("hello"), "substr", valueList({minus3}), "object:llo"},
        {valueString("hello"), "substr", valueList({FlashVariable(0x7fffffff), FlashVariable(0x7fffffff)}),
         "object:"},
        {valueString("hello"), "substr", valueList({}), "undefined:undefined",
         "flash_string_substr(): bad number of arguments\n"},
        {valueString("h\xc3\xa9llo"), "charAt", valueList({one}), "object:\xc3\xa9"},
        {valueString("hello"), "charAt", valueList({FlashVariable(5)}), "object:"},
        {valueString("hello"), "charAt", valueList({FlashVariable(-1)}), "object:"},
        {valueString("h\xc3\xa9llo"), "charCodeAt", valueList({one}), "int:233"},
        {valueString("hello"), "charCodeAt", valueList({FlashVariable(5)}), "undefined:undefined"},
        {valueString(""), "fromCharCode", valueList({FlashVariable(0x263a)}), "object:\xe2\x98\xba"},
        {valueString(""), "fromCharCode", valueList({FlashVariable(0)}), "object:"},
        {valueString("Mixed \xc3\xa9 1"), "toUpperCase", valueList({}), "object:MIXED \xc3\xa9 1"},
        {valueString("Mixed"), "toLowerCase", valueList({}), "object:mixed"},
        {valueString("ab"), "concat", valueList({one, FlashVariable("c"), FlashVariable()}),
         "object:ab1cundefined"},
        {valueString("ab"), "concat", valueList({}), "object:ab"},
    });
    FlashVariable length;
    // Three characters in six bytes (1 + 2 + 3), so a length counted in bytes would fail.
    valueString("h\xc3\xa9\xe2\x82\xac")->getMember("length", length);
    EXPECT_EQ(valueShown(length), "int:3");
    // Pieces of a split are strings; results of the other functions new String objects.
    FlashVariable pieces, piece;
    valueString("a b")->runFunction(pieces, "split", nullptr, FlashVariable(" "));
    // Stops here if split gave no object, since the next line goes through it.
    ASSERT_TRUE(pieces.isObject());
    // Elements are reached as members named by their decimal index, so "1" is the second piece.
    pieces.getObject()->getMember("1", piece);
    EXPECT_EQ(valueShown(piece), "string:b");
    FlashVariable upper;
    valueString("a")->runFunction(upper, "toUpperCase", nullptr);
    // The text alone couldn't show this, since an array of one element reads the same as a String
    // object.
    EXPECT_EQ(upper.getObject()->getType(), FlashObject::TYPE_STRING);
}

TEST(FlashValueObjects, ArrayFunctions) {
    // Negative positions count from the end here too: slice(-2, -1) of three elements runs from 1
    // up to but not including 2. Positions out of range are brought to the ends, so slice(-9, 9)
    // is the whole array.
    FlashVariable one(1), two(2), three(3);
    // splice returns the elements it removed, not the changed array. Without a count it removes up
    // to the end, so splice(-1) gives the last element; a start of 9 and a count of -4 remove
    // nothing. push returns the new length, while pop and shift on an empty array give undefined
    // without an error. A bool passed to concat can't become an object: that is logged, and the
    // call still returns the other elements.
    runValueCalls({
        {valueArray({one, two, three}), "join", valueList({}), "string:1,2,3"},
        {valueArray({one, two, three}), "join", valueList({FlashVariable(" - ")}), "string:1 - 2 - 3"},
        {valueArray({}), "join", valueList({}), "string:"},
        {valueArray({one, two}), "push", valueList({three}), "int:3"},
        {valueArray({one, two}), "pop", valueList({}), "int:2"},
        {valueArray({}), "pop", valueList({}), "undefined:undefined"},
        {valueArray({one, two}), "shift", valueList({}), "int:1"},
        {valueArray({}), "shift", valueList({}), "undefined:undefined"},
        {valueArray({one, two, three}), "slice", valueList({one}), "object:2,3"},
        {valueArray({one, two, three}), "slice", valueList({FlashVariable(-2), FlashVariable(-1)}),
         "object:2"},
        {valueArray({one, two, three}), "slice", valueList({FlashVariable(-9), FlashVariable(9)}),
         "object:1,2,3"},
        {valueArray({one, two, three}), "slice", valueList({}), "object:1,2,3"},
        {valueArray({one, two, three}), "splice", valueList({one, one, FlashVariable(valueArray({FlashVariable(7), FlashVariable(8)}))}),
         "object:2"},
        {valueArray({one, two, three}), "splice", valueList({FlashVariable(-1)}), "object:3"},
        {valueArray({one, two, three}), "splice", valueList({FlashVariable(9), FlashVariable(-4), one}),
         "object:"},
        {valueArray({}), "splice", valueList({}), "undefined:undefined",
         "flash_array_splice(): bad number of arguments\n"},
        {valueArray({one, two}), "concat",
         valueList({FlashVariable(valueArray({three, three})), FlashVariable(4), FlashVariable("s")}),
         "object:1,2,3,3"},
        {valueArray({one, two}), "concat", valueList({FlashVariable(true)}), "object:1,2",
         "FlashVariable::getObjectSafe(): can't convert bool to object\n"},
        {valueArray({one, two}), "push", valueList({}), "undefined:undefined",
         "FlashFunction51(): bad number of arguments\n"},
    });
    // Splice leaves 1, 7, 8, 3; reverse turns it in place.
    FlashRef<FlashObject> spliced = valueArray({one, two, three});
    // Takes the returned values, which don't matter here: the object's own text shows what the
    // calls did to it.
    FlashVariable ignored;
    // From position 1 one element, the 2, goes out, and the array argument goes in as its two
    // elements 7 and 8, not as one nested array.
    spliced->runFunction(ignored, "splice", nullptr,
                         valueList({one, one, FlashVariable(valueArray({FlashVariable(7), FlashVariable(8)}))}));
    EXPECT_EQ(std::string(spliced->getText().get()), "1,7,8,3");
    spliced->runFunction(ignored, "reverse", nullptr);
    EXPECT_EQ(std::string(spliced->getText().get()), "3,8,7,1");
    // Nested arrays show their elements; an array inside its own text reads as "".
    FlashRef<FlashObject> nested = valueArray({one, FlashVariable(valueArray({two, three}))});
    EXPECT_EQ(std::string(nested->getText().get()), "1,2,3");
    // The array now holds a reference to itself, so its count can't reach zero by itself.
    nested->setMember("2", FlashVariable(nested));
    // The last comma is followed by the empty text of the array itself; without that stop the text
    // would go round for ever.
    EXPECT_EQ(std::string(nested->getText().get()), "1,2,3,");
    // Drops the reference to itself; otherwise the array would outlive the test.
    nested->clear();
}

// Constructors, lengths and element names.
TEST(FlashValueObjects, ArrayLengthsAndElements) {
    // One recorder for the whole test: the first check of it shows that the ordinary changes log
    // nothing, the second lists the three refusals in order.
    LogRecorder log;
    Vector<FlashVariable> three = valueList({FlashVariable(3)});
    // The plain pointer gives access to getLength() and get(), which belong to the array class;
    // the reference on the next line is what owns the object.
    FlashObjectArray *made = new FlashObjectArray(nullptr, &three);
    FlashRef<FlashObject> kept(made);
    EXPECT_EQ(made->getLength(), 3);
    EXPECT_TRUE(made->get(2).isUndefined());
    // Only an int is read as a length: the double 3.0 becomes the single element, shown as "3".
    Vector<FlashVariable> real = valueList({FlashVariable(3.0)});
    FlashRef<FlashObject> single(new FlashObjectArray(nullptr, &real));
    EXPECT_EQ(std::string(single->getText().get()), "3");

    // Shortening keeps the storage.
    FlashRef<FlashObject> values = valueArray({FlashVariable(1), FlashVariable(2), FlashVariable(3)});
    values->setMember("length", FlashVariable(1));
    EXPECT_EQ(std::string(values->getText().get()), "1");
    // The hidden elements come back with their old values, not as undefined.
    values->setMember("length", FlashVariable(3));
    EXPECT_EQ(std::string(values->getText().get()), "1,2,3");
    FlashVariable result;
    EXPECT_EQ(values->getMember("2", result), 1);
    EXPECT_EQ(valueShown(result), "int:3");
    // One past the last element isn't a member, so the lookup returns 0.
    EXPECT_EQ(values->getMember("3", result), 0);
    // Writing past the end lengthens the array to 6 and leaves positions 3 and 4 undefined.
    values->setMember("5", FlashVariable("x"));
    EXPECT_EQ(std::string(values->getText().get()), "1,2,3,undefined,undefined,x");
    // A negative length empties the array and isn't logged as an error.
    values->setMember("length", FlashVariable(-4));
    values->getMember("length", result);
    EXPECT_EQ(valueShown(result), "int:0");
    EXPECT_EQ(log.errors, "");
    values->setMember("length", FlashVariable(FlashObjectArray::MAX_LENGTH + 1));
    // Element 1048576 would need a length of 1048577, so it is refused with the same message as
    // the length set above.
    values->setMember("1048576", FlashVariable(1));
    Vector<FlashVariable> huge = valueList({FlashVariable(0x7fffffff)});
    FlashRef<FlashObject> refused(new FlashObjectArray(nullptr, &huge));
    EXPECT_EQ(log.errors, "FlashObjectArray::setMember(): bad length 1048577\n"
                          "FlashObjectArray::setMember(): bad length 1048577\n"
                          "FlashObjectArray::FlashObjectArray(): bad length 2147483647\n");
    // A refused length leaves a usable, empty array.
    EXPECT_EQ(static_cast<FlashObjectArray *>(refused.get())->getLength(), 0);
}

// Appends and inserts one at a time fill an array up to MAX_LENGTH (a million appends copy
// each element a few times, not a million times), keep what shortening left in the storage,
// and refuse the element past the limit.
TEST(FlashValueObjects, ArraysFillByAppendsToTheirLimit) {
    LogRecorder log;
    // With no argument list at all the array starts empty.
    FlashObjectArray *array = new FlashObjectArray(nullptr, nullptr);
    FlashRef<FlashObject> kept(array);
    // ASSERT, since a failure repeated half a million times would swamp the output.
    for (int i = 0; i < FlashObjectArray::MAX_LENGTH / 2; i++)
        ASSERT_EQ(array->append(FlashVariable(i)), 1);
    array->setLength(2, "shorten");
    // Moves only the elements inside the current length: the 1 goes from slot 1 to slot 2, over
    // the hidden 2, while slot 3 isn't touched.
    ASSERT_EQ(array->insert(1, valueList({FlashVariable("x")}), "insert"), 1);
    EXPECT_EQ(std::string(array->getText().get()), "0,x,1");
    array->setLength(4, "lengthen");
    // Slot 3 still holds the value appended before the shortening, now visible again.
    EXPECT_EQ(valueShown(array->get(3)), "int:3");
    while (array->getLength() < FlashObjectArray::MAX_LENGTH)
        ASSERT_EQ(array->insert(array->getLength(), valueList({FlashVariable(7)}), "insert"), 1);
    EXPECT_EQ(log.errors, "");
    // The name passed in heads the logged message, so an error names the native that was called.
    // The refused append returns 0.
    EXPECT_EQ(array->append(FlashVariable(1), "flash_array_push"), 0);
    EXPECT_EQ(log.errors, "flash_array_push(): bad length 1048577\n");
    EXPECT_EQ(valueShown(array->get(0)), "int:0");
    // The last slot still holds 7, so the refused element replaced nothing.
    EXPECT_EQ(valueShown(array->get(FlashObjectArray::MAX_LENGTH - 1)), "int:7");
}

// A splice inserts its items in one move of the elements after its start (half a million into
// the middle of half a million move each element once); past MAX_LENGTH it inserts what fits
// and logs once.
TEST(FlashValueObjects, SplicesInsertTheirItemsAtOnce) {
    LogRecorder log;
    const int half = FlashObjectArray::MAX_LENGTH / 2;
    // A single int, so both arrays below are made with this length and undefined elements.
    Vector<FlashVariable> count = valueList({FlashVariable(half)});
    FlashObjectArray *array = new FlashObjectArray(nullptr, &count);
    FlashRef<FlashObject> kept(array);
    FlashRef<FlashObject> items(new FlashObjectArray(nullptr, &count));
    // get() returns a reference to the stored element, so assigning to it changes the array.
    array->get(0) = FlashVariable("first");
    array->get(1) = FlashVariable("second");
    FlashVariable result;
    array->runFunction(result, "splice", nullptr,
                       valueList({FlashVariable(1), FlashVariable(0), FlashVariable(items)}));
    EXPECT_EQ(array->getLength(), 2 * half);
    EXPECT_EQ(valueShown(array->get(0)), "string:first");
    // "second" moved from position 1 to half + 1, past all the inserted items, which fill the
    // array exactly to MAX_LENGTH.
    EXPECT_EQ(valueShown(array->get(half + 1)), "string:second");
    EXPECT_EQ(log.errors, "");
    // Removing one and adding three would give 1048576 - 1 + 3 = 1048578 elements. Only the place
    // just freed is left, so 7 goes in and 8 and 9 don't.
    array->runFunction(result, "splice", nullptr,
                       valueList({FlashVariable(0), FlashVariable(1), FlashVariable(7),
                                  FlashVariable(8), FlashVariable(9)}));
    EXPECT_EQ(array->getLength(), FlashObjectArray::MAX_LENGTH);
    EXPECT_EQ(valueShown(array->get(0)), "int:7");
    // Position 1 still holds the first item of the earlier splice, not 8.
    EXPECT_EQ(valueShown(array->get(1)), "undefined:undefined");
    EXPECT_EQ(log.errors, "flash_array_splice(): bad length 1048578\n");
}

// A text longer than FlashVariable::MAX_TEXT makes no string value, and a join that would make
// one is refused: a list doubling a string, or joining a million elements with a long
// separator, would otherwise take the process's memory.
TEST(FlashValueObjects, TextsPastTheLimitAreRefused) {
    LogRecorder log;
    // Exactly the limit, which is still allowed; one more character is refused.
    const std::string longest(FlashVariable::MAX_TEXT, 'a');
    EXPECT_TRUE(FlashVariable(longest.c_str()).isString());
    EXPECT_TRUE(FlashVariable(String((longest + "a").c_str())).isUndefined());
    // One message for two values: the text of exactly MAX_TEXT logged nothing.
    EXPECT_EQ(log.errors, "FlashVariable::FlashVariable(): string is too long\n");
    const std::string separator(1 << 14, ',');
    for (int count : {1000, 1024}) {
        log.clear();
        Vector<FlashVariable> length = valueList({FlashVariable(count)});
        FlashRef<FlashObject> array(new FlashObjectArray(nullptr, &length));
        FlashVariable result;
        array->runFunction(result, "join", nullptr, valueList({FlashVariable(separator.c_str())}));
        // An undefined element reads "undefined", nine characters, and there is one separator
        // fewer than elements: 1000 elements make 9000 + 16384 * 999 = 16376616 characters, 1024
        // make 16770048. The sum is done in long long, so it can't overflow for larger counts.
        const long long size = 9LL * count + (1LL << 14) * (count - 1);
        EXPECT_EQ(result.isString(), size <= FlashVariable::MAX_TEXT) << count;
        // A refused join leaves no partial text: the size is 0.
        EXPECT_EQ(result.getStringSize(), size <= FlashVariable::MAX_TEXT ? size : 0) << count;
        EXPECT_EQ(log.errors, size <= FlashVariable::MAX_TEXT
                                  ? ""
                                  : "flash_array_join(): string is too long\n");
    }
}

// Numbers and strings become fresh wrappers; a function gives its list and has a prototype.
TEST(FlashValueObjects, WrappersAndFunctions) {
    FlashRef<FlashObject> number = FlashVariable(2.5).getObjectSafe(nullptr);
    ASSERT_TRUE(number);
    EXPECT_EQ(number->getType(), FlashObject::TYPE_NUMBER);
    // The first wrapper is still held while the second is made, so different addresses prove two
    // objects; a freed one's address could have been used again.
    EXPECT_NE(number.get(), FlashVariable(2.5).getObjectSafe(nullptr).get());
    FlashRef<FlashObject> text = FlashVariable("abc").getObjectSafe(nullptr);
    EXPECT_EQ(text->getType(), FlashObject::TYPE_STRING);
    EXPECT_EQ(std::string(text->getText().get()), "abc");
    // Undefined has no wrapper and gives an empty reference.
    EXPECT_FALSE(FlashVariable().getObjectSafe(nullptr));

    FlashRef<FlashActionList> actions(new FlashActionList());
    FlashRef<FlashObject> function(new FlashObjectFunction(nullptr, actions));
    EXPECT_EQ(FlashVariable(function).getActionsSafe().get(), actions.get());
    EXPECT_EQ(std::string(function->getText().get()), "function");
    FlashVariable prototype;
    EXPECT_EQ(function->getMember("prototype", prototype), 1);
    // The member and getPrototype() must lead to the same object, not to equal ones.
    EXPECT_EQ(prototype.getObject().get(), function->getPrototype().get());
    EXPECT_EQ(prototype.getObject()->getType(), FlashObject::TYPE_OBJECT);
    // An object that isn't a function gives an empty list reference.
    EXPECT_FALSE(FlashVariable(text).getActionsSafe());
}

// 10^5 objects of every kind hold one another in rings and hold themselves; clearing them, as
// the movie does, frees everything, the shared native tables with the last object of each kind.
TEST(FlashValueObjects, CyclesAreFreedWhenCleared) {
#if defined(__SANITIZE_ADDRESS__)
    // Read before the test allocates anything, so that its own vectors count in neither reading.
    size_t before = __sanitizer_get_current_allocated_bytes();
#endif
    {
        // Plain pointers that own nothing. They outlive the inner block, where the owning
        // references go, and leave the objects held only by one another.
        std::vector<FlashObject *> made;
        {
            std::vector<FlashRef<FlashObject>> objects;
            for (int i = 0; i < 100000; i++) {
                // The five kinds take turns, 20000 of each, so every ring passes through different
                // kinds.
                switch (i % 5) {
                case 0:
                    objects.emplace_back(new FlashObject(nullptr));
                    break;
                case 1:
                    objects.push_back(valueArray({FlashVariable("a"), FlashVariable("b")}));
                    break;
                case 2:
                    objects.push_back(valueString("text"));
                    break;
                case 3:
                    objects.emplace_back(new FlashObjectNumber(nullptr, i));
                    break;
                default:
                    objects.emplace_back(new FlashObjectFunction(nullptr, FlashRef<FlashActionList>()));
                    break;
                }
            }
            for (size_t i = 0; i < objects.size(); i++) {
                FlashRef<FlashObject> &object = objects[i];
                // The remainder closes the ring: object 99999 points back to object 0.
                object->setMember("next", FlashVariable(objects[(i + 1) % objects.size()]));
                // This also keeps the plain pointers valid in the clearing loop. When object 7 has
                // its turn, objects 6 and 0, which held it as "next" and as prototype, are already
                // cleared, and only its reference to itself keeps it alive. Without it the loop
                // would reach objects already freed.
                object->setMember("self", FlashVariable(object));
                // Prototypes form a second ring with a step of 7, so clearing the members alone
                // wouldn't free the objects.
                object->setPrototype(objects[(i + 7) % objects.size()]);
                made.push_back(object.get());
            }
        }
        for (FlashObject *object : made)
            object->clear();
    }
#if defined(__SANITIZE_ADDRESS__)
    // Compared after the block, when the pointer vector is gone too. The match must be exact: a
    // single table or object left over fails it.
    EXPECT_EQ(__sanitizer_get_current_allocated_bytes(), before);
#endif
}

} // namespace

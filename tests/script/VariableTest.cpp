// Script values: storage, copies, setters, conversions and their error texts, the text forms.

#include "FakeHooks.h"
#include "VariableValues.h"

#include "corelib/Buffer.h"
#include "math/MathConstants.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>

namespace {

// Returns a std::string because the stack text it is printed into ends with this call.
std::string typeInfo(const Variable &v) {
    StringStack<256> text;
    v.getTypeInfo(text);
    return text.get();
}

// One sample value of every type, by type code.
Variable sample(int type) {
    Variable v;
    // There is no default case: a code without a sample returns the default value, int 0.
    switch (type) {
    case Variable::INT:
        // Must not be zero, because int 0 converts to a null pointer and the conversion table
        // below expects int to be refused for strings and arrays.
        v.setInt(-7);
        break;
    case Variable::LONG:
        // This is 4294967301, or 2^32 + 5, so a value cut to 32 bits reads 5.
        v.setLong(0x100000005LL);
        break;
    case Variable::FLOAT:
        v.setFloat(-2.7f);
        break;
    case Variable::DOUBLE:
        v.setDouble(2.5);
        break;
    case Variable::VEC3:
        v.setVec3(vec3(1.0f, 2.0f, 3.0f));
        break;
    case Variable::VEC4:
        v.setVec4(vec4(1.0f, 2.0f, 3.0f, 4.0f));
        break;
    case Variable::DVEC3:
        v.setDVec3(dvec3(1.5, 2.5, 3.5));
        break;
    case Variable::DVEC4:
        v.setDVec4(dvec4(1.5, 2.5, 3.5, 4.5));
        break;
    case Variable::IVEC3:
        v.setIVec3(ivec3(1, -2, 3));
        break;
    case Variable::IVEC4:
        v.setIVec4(ivec4(1, -2, 3, -4));
        break;
    case Variable::MAT4:
        v.setMat4(mat4_identity);
        break;
    case Variable::DMAT4:
        v.setDMat4(dmat4_identity);
        break;
    case Variable::QUAT:
        v.setQuat(quat_identity);
        break;
    case Variable::STRING:
        v.setString("abcde");
        break;
    case Variable::USER_CLASS:
        v.setUserClass(1, 2, 3);
        break;
    case Variable::EXTERN_CLASS:
        v.setExternClass(0, 1, 1);
        break;
    }
    return v;
}

TEST(Variable, IsThirtyTwoBytesWithAnAlignedInlineValue) {
    // A size is a multiple of its alignment, so a field that no longer fits in 32 bytes would
    // raise it to 48 at once.
    EXPECT_EQ(sizeof(Variable), 32u);
    EXPECT_EQ(alignof(Variable), 16u);
    Variable v;
    EXPECT_EQ(v.getType(), Variable::INT);
    EXPECT_EQ(v.getInt(), 0);
}

TEST(Variable, SetTypeStoresTheClearedValueOfEveryType) {
    // Indexed by type code, so the order must follow the enum. A new type below USER_CLASS needs a
    // line here, or the loop reads past the end of the array. Matrices and the quaternion clear to
    // identity, not to zeros.
    const char *expected[] = {
        "int: 0",
        "long: 0",
        "float: 0",
        "double: 0",
        "vec3: 0 0 0",
        "vec4: 0 0 0 0",
        "dvec3: 0 0 0",
        "dvec4: 0 0 0 0",
        "ivec3: 0 0 0",
        "ivec4: 0 0 0 0",
        "mat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (0 0 0 1)",
        "dmat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (0 0 0 1)",
        "quat: 0 0 0 1",
        "string: \"\"",
    };
    for (int type = 0; type < Variable::USER_CLASS; type++) {
        // Starts from a sample of the same type, so that setType has to clear a value even when
        // the type does not change.
        Variable v = sample(type);
        v.setType(type);
        EXPECT_EQ(v.getType(), type);
        EXPECT_EQ(typeInfo(v), expected[type]);
    }
    // Objects are left out of the text table and checked by their ids, which are -1 when cleared.
    for (int type : {Variable::USER_CLASS, Variable::EXTERN_CLASS}) {
        Variable v;
        v.setType(type);
        EXPECT_EQ(v.getType(), type);
        EXPECT_EQ(v.getClassId(), -1);
        EXPECT_EQ(v.getObjectId(), -1);
        EXPECT_EQ(v.getSerial(), -1);
        // Changes the class id alone; the object id stays -1.
        v.setClassId(5);
        EXPECT_EQ(v.getClassId(), 5);
        EXPECT_EQ(v.getObjectId(), -1);
    }
    Variable number = intValue(3);
    // On a value that is not an object, setClassId changes nothing.
    number.setClassId(5);
    EXPECT_EQ(number.getInt(), 3);
}

TEST(Variable, CopiesNeverShareStorage) {
    Variable a;
    a.setMat4(mat4_identity);
    Variable b = a;
    mat4 changed = mat4_identity;
    changed.m03 = 5.0f;
    // Writing to the copy after the assignment would change a as well if both held one block.
    b.setMat4(changed);
    EXPECT_EQ(a.getMat4().m03, 0.0f);
    EXPECT_EQ(b.getMat4().m03, 5.0f);

    Variable s = stringValue("first");
    Variable t = s;
    t.setString("second");
    EXPECT_STREQ(s.getStringSafe(), "first");
    EXPECT_STREQ(t.getStringSafe(), "second");

    // Self-assignment and a text taken from the value itself.
    s = s;
    EXPECT_STREQ(s.getStringSafe(), "first");
    // The source points into the storage being overwritten, two letters in: "first" + 2 is "rst".
    // The setter must cope with that overlap.
    s.setString(s.getStringSafe() + 2);
    EXPECT_STREQ(s.getStringSafe(), "rst");
    s.setString(s.getString());
    EXPECT_STREQ(s.getStringSafe(), "rst");
    // A null text is accepted and does not leave the previous one behind.
    s.setString(static_cast<const char *>(nullptr));
    EXPECT_STREQ(s.getStringSafe(), "");
}

// One storage pointer: a block or a text stays across numbers and gives way to the other kind.
TEST(Variable, WideValuesAndStringsKeepTheirStorageAcrossNumbers) {
    const int base = sizeof(Variable);
    // Room for the largest wide value, a dmat4 of 12 doubles: 12 * 8 = 96 bytes.
    const int block = 96;
    // A text costs its string object plus its length, so "abc" adds 3.
    const int text = sizeof(StringStack<32>);
    Variable v;
    EXPECT_EQ(v.getMemoryUsage(), base);
    v.setDMat4(dmat4_identity);
    EXPECT_EQ(v.getMemoryUsage(), base + block);
    v.setInt(1);
    // The int does not need the block, yet the block stays for the next wide value.
    EXPECT_EQ(v.getMemoryUsage(), base + block);
    v.setString("abc");
    // The text takes the place of the block: the 96 bytes are no longer counted.
    EXPECT_EQ(v.getMemoryUsage(), base + text + 3);
    const char *storage = v.getStringSafe();
    v.setInt(2);
    v.setString("xyz");
    // The same address shows that the text storage survived setInt(2) and was reused, not
    // allocated again.
    EXPECT_EQ(v.getStringSafe(), storage);
    EXPECT_EQ(v.getMemoryUsage(), base + text + 3);
    v.setDVec3(dvec3(1.0, 2.0, 3.0));
    // A dvec3 needs only 24 bytes but takes the full 96-byte block, so one block size serves the
    // wide types.
    EXPECT_EQ(v.getMemoryUsage(), base + block);
    EXPECT_EQ(v.getDVec3(), dvec3(1.0, 2.0, 3.0));
    // The argument is evaluated first, while the value is still a dvec3, so the name is not that
    // of a string.
    v.setString(v.getTypeName(v.getType()));
    EXPECT_STREQ(v.getStringSafe(), "dvec3");
}

// One row of the conversion table. The name and the target become parts of the expected error
// text, so they must match the wording of the getter.
struct Conversion {
    const char *name;
    // The result is dropped; only whether the call raises an error counts here.
    std::function<void(const Variable &)> convert;
    const char *target;
    // Type codes the getter takes without an error; each type missing here must be refused.
    std::vector<int> accepted;
};

// Each getter accepts exactly the Part's types and names the others in its error text.
TEST(Variable, ConversionsAcceptTheirTypesAndNameTheOthers) {
    using V = Variable;
    // The rules are not symmetric: a string converts to int and long but not to float or double,
    // and dvec3 converts to vec3 but not back. getDoubleArraySafe takes no dmat4, while
    // getFloatArray does take a mat4.
    const Conversion conversions[] = {
        {"getIntSafe",
         [](const V &v) { v.getIntSafe(); },
         "int",
         {V::INT, V::LONG, V::FLOAT, V::DOUBLE, V::STRING}},
        {"getLongSafe",
         [](const V &v) { v.getLongSafe(); },
         "long",
         {V::INT, V::LONG, V::FLOAT, V::DOUBLE, V::STRING}},
        {"getFloatSafe",
         [](const V &v) { v.getFloatSafe(); },
         "float",
         {V::INT, V::LONG, V::FLOAT, V::DOUBLE}},
        {"getDoubleSafe",
         [](const V &v) { v.getDoubleSafe(); },
         "double",
         {V::INT, V::LONG, V::FLOAT, V::DOUBLE}},
        {"getVec3Safe", [](const V &v) { v.getVec3Safe(); }, "vec3", {V::VEC3, V::DVEC3}},
        {"getVec4Safe", [](const V &v) { v.getVec4Safe(); }, "vec4", {V::VEC4, V::DVEC4}},
        {"getDVec3Safe", [](const V &v) { v.getDVec3Safe(); }, "dvec3", {V::DVEC3}},
        {"getDVec4Safe", [](const V &v) { v.getDVec4Safe(); }, "dvec4", {V::DVEC4}},
        {"getIVec3Safe", [](const V &v) { v.getIVec3Safe(); }, "ivec3", {V::IVEC3}},
        {"getIVec4Safe", [](const V &v) { v.getIVec4Safe(); }, "ivec4", {V::IVEC4}},
        {"getMat4Safe", [](const V &v) { v.getMat4Safe(); }, "mat4", {V::MAT4}},
        {"getDMat4Safe", [](const V &v) { v.getDMat4Safe(); }, "dmat4", {V::DMAT4}},
        {"getQuatSafe", [](const V &v) { v.getQuatSafe(); }, "quat", {V::QUAT}},
        {"getFloatArray",
         [](const V &v) { v.getFloatArray(); },
         "const float*",
         {V::FLOAT, V::VEC3, V::VEC4, V::QUAT, V::MAT4}},
        {"getDoubleArraySafe",
         [](const V &v) { v.getDoubleArraySafe(); },
         "const double*",
         {V::DOUBLE, V::DVEC3, V::DVEC4}},
        {"getStringSafe", [](const V &v) { v.getStringSafe(); }, "string", {V::STRING}},
    };
    for (const Conversion &c : conversions) {
        // Runs each getter against each type, so a new type is checked here without a change to
        // the table, provided sample() knows it.
        for (int type = 0; type < V::NUM_TYPES; type++) {
            Variable v = sample(type);
            std::string error = scriptErrorOf([&] { c.convert(v); });
            bool accepted =
                std::find(c.accepted.begin(), c.accepted.end(), type) != c.accepted.end();
            std::string expected = accepted
                                       ? ""
                                       : std::string("Variable::") + c.name + "(): can't convert " +
                                             V::getTypeName(type) + " to " + c.target + "\n";
            // An accepted conversion expects an empty error, so one comparison covers both
            // outcomes.
            EXPECT_EQ(error, expected) << c.name << " of " << V::getTypeName(type);
        }
    }
}

TEST(Variable, ConversionValues) {
    // A string converts to its length, not to a number parsed from its text.
    EXPECT_EQ(stringValue("abcde").getIntSafe(), 5);
    EXPECT_EQ(stringValue("abcde").getLongSafe(), 5);
    Variable v;
    v.setLong(0x100000005LL);
    // Keeps the low 32 bits: 0x100000005 becomes 5.
    EXPECT_EQ(v.getIntSafe(), 5);
    // Floats near 2^32 are 512 apart, so both the value and the literal round to 4294967296.
    EXPECT_EQ(v.getFloatSafe(), 4294967301.0f);
    v.setFloat(-2.7f);
    // Truncates toward zero: -2.7 gives -2, where rounding down would give -3.
    EXPECT_EQ(v.getIntSafe(), -2);
    EXPECT_EQ(v.getLongSafe(), -2);
    v.setDouble(-1e10);
    // Too large for an int, so the conversion must not pass through one.
    EXPECT_EQ(v.getLongSafe(), -10000000000LL);
    v.setInt(-3);
    EXPECT_EQ(v.getLongSafe(), -3);
    EXPECT_EQ(v.getDoubleSafe(), -3.0);
}

// Out of range and NaN give the most negative integer, as the processor's conversion does.
TEST(Variable, ConversionsOutOfRangeGiveTheMostNegativeInteger) {
    Variable v;
    // Even the smallest of these in size, 3e9, is beyond the int limit of 2147483647. Values too
    // large also give INT_MIN, not INT_MAX.
    for (double x : {3e9, -3e9, 1e300, -1e300, double(NAN), double(INFINITY)}) {
        v.setDouble(x);
        EXPECT_EQ(v.getIntSafe(), INT_MIN) << x;
        v.setFloat(static_cast<float>(x));
        EXPECT_EQ(v.getIntSafe(), INT_MIN) << x;
    }
    // The fraction goes first: -2147483648.9 truncates to -2147483648, which is in range and
    // happens to equal the out-of-range result.
    v.setDouble(-2147483648.9);
    EXPECT_EQ(v.getIntSafe(), INT_MIN);
    // Above INT_MAX as a double but in range once truncated. A check that compared the double with
    // 2147483647 directly would refuse it.
    v.setDouble(2147483647.9);
    EXPECT_EQ(v.getIntSafe(), INT_MAX);
    v.setDouble(1e19);
    EXPECT_EQ(v.getLongSafe(), LLONG_MIN);
    // Just inside the limit of about -9.223e18, so it converts normally.
    v.setDouble(-9.2e18);
    EXPECT_EQ(v.getLongSafe(), -9200000000000000000LL);
}

// Codes outside the table are kept by setType, but nothing accepts them.
TEST(Variable, UnknownTypeCodesAreRefused) {
    Variable v;
    // Raises no error here; the refusals come later, when the value is used.
    v.setType(20);
    EXPECT_EQ(v.getType(), 20);
    Buffer buffer;
    EXPECT_EQ(scriptErrorOf([&] { v.saveState(&buffer); }),
              "Variable::saveState(): unknown type of variable 20\n");
    // The type is checked before anything is written, so a refused save leaves no stray type byte
    // in the stream.
    EXPECT_EQ(buffer.getSize(), 0);
    StringStack<256> text;
    EXPECT_EQ(scriptErrorOf([&] { v.getTypeInfo(text); }),
              "Variable::getTypeInfo(): unknown type of Variable\n");
    Variable one = intValue(1);
    EXPECT_EQ(scriptErrorOf([&] { one.add(v); }),
              "Variable::add(): bad operands int and unknown\n");
    // An ordinary setter brings the value back to a known type.
    v.setInt(2);
    EXPECT_EQ(v.getInt(), 2);
}

TEST(Variable, IntZeroIsTheNullPointer) {
    Variable zero = intValue(0);
    // The number 0 stands for a null pointer in the string and array getters, whereas other ints,
    // such as the 1 below, are refused.
    EXPECT_EQ(zero.getStringSafe(), nullptr);
    EXPECT_EQ(zero.getFloatArray(), nullptr);
    EXPECT_EQ(zero.getDoubleArraySafe(), nullptr);
    Variable one = intValue(1);
    EXPECT_EQ(scriptErrorOf([&] { one.getStringSafe(); }),
              "Variable::getStringSafe(): can't convert int to string\n");
    EXPECT_EQ(scriptErrorOf([&] { one.getFloatArray(); }),
              "Variable::getFloatArray(): can't convert int to const float*\n");
}

TEST(Variable, ArraysPointAtTheHeldValue) {
    Variable m;
    m.setMat4(mat4_identity);
    // The array is the held matrix itself, not a copy of it.
    EXPECT_EQ(m.getFloatArray(), m.getMat4().mat);
    Variable d;
    d.setDVec4(dvec4(1.0, 2.0, 3.0, 4.0));
    EXPECT_EQ(d.getDoubleArraySafe()[3], 4.0);
    Variable q;
    q.setQuat(quat_identity);
    // A quaternion lies in memory as x, y, z, w, so index 3 is w, which is 1 for identity.
    EXPECT_EQ(q.getFloatArray()[3], 1.0f);
}

TEST(Variable, DoubleVectorsConvertToFloatsAndStayDouble) {
    Variable v;
    v.setDVec3(dvec3(1.5, 2.5, 3.5));
    // The getter returns a reference although the value holds doubles, so the converted floats
    // need a place that outlives the call. The checks below make sure that this place does not
    // overwrite the type or the doubles.
    const vec3 &f = v.getVec3Safe();
    EXPECT_EQ(f.x, 1.5f);
    EXPECT_EQ(f.y, 2.5f);
    EXPECT_EQ(f.z, 3.5f);
    EXPECT_EQ(v.getType(), Variable::DVEC3);
    EXPECT_EQ(v.getDVec3().z, 3.5);
    v.setDVec4(dvec4(1.0, 2.0, 3.0, 4.25));
    EXPECT_EQ(v.getVec4Safe().w, 4.25f);
    EXPECT_EQ(v.getType(), Variable::DVEC4);
}

TEST(Variable, TypeInfoLines) {
    // The last two rows cover escaping: control characters, quotes and backslashes are printed as
    // two characters each, so the text stays on one line.
    const std::pair<Variable, const char *> cases[] = {
        {sample(Variable::INT), "int: -7"},
        {sample(Variable::LONG), "long: 4294967301"},
        {sample(Variable::FLOAT), "float: -2.7"},
        {sample(Variable::DOUBLE), "double: 2.5"},
        {sample(Variable::VEC3), "vec3: 1 2 3"},
        {sample(Variable::VEC4), "vec4: 1 2 3 4"},
        {sample(Variable::DVEC3), "dvec3: 1.5 2.5 3.5"},
        {sample(Variable::DVEC4), "dvec4: 1.5 2.5 3.5 4.5"},
        {sample(Variable::IVEC3), "ivec3: 1 -2 3"},
        {sample(Variable::IVEC4), "ivec4: 1 -2 3 -4"},
        {sample(Variable::QUAT), "quat: 0 0 0 1"},
        {stringValue("a\tb\""), "string: \"a\\tb\\\"\""},
        {stringValue("\a\b\n\v\f\r\\"), "string: \"\\a\\b\\n\\v\\f\\r\\\\\""},
    };
    for (const auto &[value, text] : cases) {
        EXPECT_EQ(typeInfo(value), text);
    }
    Variable m;
    mat4 columns;
    for (int i = 0; i < 16; i++) {
        columns.mat[i] = static_cast<float>(i);
    }
    m.setMat4(columns);
    // The elements print in storage order, four to a bracket.
    EXPECT_EQ(typeInfo(m), "mat4: (0 1 2 3) (4 5 6 7) (8 9 10 11) (12 13 14 15)");
    dmat4 affine;
    // Only 12 elements are stored, three to a bracket. The fourth number of each bracket is added
    // in printing: 0, 0, 0 and then 1.
    for (int i = 0; i < 12; i++) {
        affine.mat[i] = i + 0.5;
    }
    m.setDMat4(affine);
    EXPECT_EQ(typeInfo(m),
              "dmat4: (0.5 1.5 2.5 0) (3.5 4.5 5.5 0) (6.5 7.5 8.5 0) (9.5 10.5 11.5 1)");
}

TEST(Variable, ObjectTypeInfoAndNamesComeFromTheInterpreter) {
    // Both objects are made before the hooks and outlive them, so this test sees them with and
    // without an interpreter.
    Variable user = sample(Variable::USER_CLASS);
    Variable node = sample(Variable::EXTERN_CLASS);
    StringStack<256> name;
    user.getTypeName(name);
    EXPECT_STREQ(name.get(), "user class");
    // Without hooks there is no object to look up: the type has a generic name, the pointer is
    // null and the ids still print.
    EXPECT_EQ(typeInfo(node), "extern class (nil) external (0:1:1)");

    FakeHooks hooks;
    // Only the addresses of these ints matter; they play the objects that the hooks return for the
    // ids used in sample().
    int ship = 0, engineNode = 0;
    hooks.userObjects[{1, 2, 3}] = &ship;
    hooks.externObjects[{0, 1, 1}] = &engineNode;
    user.getTypeName(name);
    EXPECT_STREQ(name.get(), "game::Ship");
    node.getTypeName(name);
    EXPECT_STREQ(name.get(), "Node");
    char pointer[64];
    // The text of %p depends on the platform, so the expected line is built with the same format.
    snprintf(pointer, sizeof(pointer), "%p", static_cast<void *>(&ship));
    EXPECT_EQ(typeInfo(user), std::string("game::Ship ") + pointer + " (1:2:3)");
    snprintf(pointer, sizeof(pointer), "%p", static_cast<void *>(&engineNode));
    EXPECT_EQ(typeInfo(node), std::string("Node ") + pointer + " external (0:1:1)");
    // The same node turns from external to internal once the hooks report its object as
    // constructed.
    hooks.constructed = &engineNode;
    EXPECT_EQ(typeInfo(node), std::string("Node ") + pointer + " internal (0:1:1)");
}

TEST(Variable, IncrementsWrapAndRefuseOtherTypes) {
    Variable v = intValue(2147483647);
    v.inc();
    // Wraps from the highest int to the lowest, and dec() goes back the same way.
    EXPECT_EQ(v.getInt(), -2147483647 - 1);
    v.dec();
    EXPECT_EQ(v.getInt(), 2147483647);
    v.setLong(-9223372036854775807LL - 1);
    v.dec();
    EXPECT_EQ(v.getLong(), 9223372036854775807LL);
    v.setFloat(0.5f);
    v.inc();
    EXPECT_EQ(v.getFloat(), 1.5f);
    v.setDouble(0.25);
    v.dec();
    // Floating values step by a whole 1 as well, here across zero: 0.25 - 1 = -0.75.
    EXPECT_EQ(v.getDouble(), -0.75);
    // Relies on the four number types having the codes below VEC3. Everything from there on,
    // strings and objects included, must be refused.
    for (int type = Variable::VEC3; type < Variable::NUM_TYPES; type++) {
        Variable other = sample(type);
        EXPECT_EQ(scriptErrorOf([&] { other.inc(); }), "Variable::inc(): bad operand\n");
        EXPECT_EQ(scriptErrorOf([&] { other.dec(); }), "Variable::dec(): bad operand\n");
    }
}

} // namespace

// Swizzles and element access: selectors, constants, the implied fourth row of a dmat4, and the
// error texts for counts and selectors a type does not have.

#include "FakeHooks.h"

#include "math/MathConstants.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

using V = Variable;

// Selectors 0 to 15 name a component of the value, so the two constants start above that range,
// each as a single bit of the 6-bit field.
constexpr int ZERO = 16;
constexpr int ONE = 32;

// A swizzle code: the count, then one 6-bit selector after another.
int swizzle(std::initializer_list<int> selectors) {
    // The count fills the low 6 bits and selector i starts at bit 6 + 6 * i: swizzle({2, 1}) is 2
    // + (2 << 6) + (1 << 12) = 4226. Four selectors end at bit 29, so a fifth would no longer fit
    // an int.
    int code = static_cast<int>(selectors.size());
    int shift = 6;
    for (int selector : selectors) {
        code |= selector << shift;
        shift += 6;
    }
    return code;
}

V index(int i) {
    V ret;
    ret.setInt(i);
    return ret;
}

// A dmat4 stores three numbers per column, so this is (1 2 3) (4 5 6) (7 8 9) (10 11 12). Selector
// s means column s / 4, row s % 4, stored at column * 3 + row: selector 12 reads mat[9], which is
// 10. Row 3 has no storage.
V affine() {
    dmat4 m;
    for (int i = 0; i < 12; i++) {
        m.mat[i] = i + 1.0;
    }
    V ret;
    ret.setDMat4(m);
    return ret;
}

// Each component holds its own selector number, so a swizzle of this matrix reads back the
// selectors it was given.
V columns() {
    mat4 m;
    for (int i = 0; i < 16; i++) {
        m.mat[i] = static_cast<float>(i);
    }
    V ret;
    ret.setMat4(m);
    return ret;
}

// The text carries both type and values, so one string comparison also catches a result of the
// wrong type.
std::string info(const V &v) {
    StringStack<256> text;
    v.getTypeInfo(text);
    return text.get();
}

TEST(VariableSwizzles, ReadComponentsAndConstants) {
    V v4;
    v4.setVec4(vec4(1.0f, 2.0f, 3.0f, 4.0f));
    V ret;
    v4.getSwizzle(ret, swizzle({3, 2, 1, 0}));
    EXPECT_EQ(info(ret), "vec4: 4 3 2 1");
    v4.getSwizzle(ret, swizzle({0, ZERO, ONE}));
    EXPECT_EQ(info(ret), "vec3: 1 0 1");
    // In longer codes every selector with bit 4 or 5 set is a constant: 1 only for 32.
    v4.getSwizzle(ret, swizzle({17, 33, 48, ONE}));
    EXPECT_EQ(info(ret), "vec4: 0 0 0 1");
    v4.getSwizzle(ret, swizzle({2}));
    EXPECT_EQ(info(ret), "float: 3");
    V text;
    text.setString("abc");
    // A lone constant needs nothing from the source, so even a string yields it, as a float.
    text.getSwizzle(ret, swizzle({ONE}));
    EXPECT_EQ(info(ret), "float: 1");

    V m = columns();
    // Column 1, row 2.
    m.getSwizzle(ret, swizzle({2 + 4 * 1}));
    EXPECT_EQ(info(ret), "float: 6");
    m.getSwizzle(ret, swizzle({8, 9, 10, 11}));
    EXPECT_EQ(info(ret), "vec4: 8 9 10 11");
    // A dmat4's fourth row reads 0 0 0 1.
    V d = affine();
    d.getSwizzle(ret, swizzle({12, 13, 14, 15}));
    EXPECT_EQ(info(ret), "dvec4: 10 11 12 1");
    // Selectors 3 and 7 fall in the implied row and give 0, while 4 is the top of the second
    // column.
    d.getSwizzle(ret, swizzle({3, 7, 4}));
    EXPECT_EQ(info(ret), "dvec3: 0 0 4");
    V iv;
    iv.setIVec3(ivec3(5, 6, 7));
    // The constant takes the source's component type, so the result stays an ivec3.
    iv.getSwizzle(ret, swizzle({2, ONE, 0}));
    EXPECT_EQ(info(ret), "ivec3: 7 1 5");
    // The result may be the swizzled value itself.
    v4.getSwizzle(v4, swizzle({1, 1, 1}));
    EXPECT_EQ(info(v4), "vec3: 2 2 2");
}

TEST(VariableSwizzles, RefuseCountsAndSelectorsTheTypeLacks) {
    V v3;
    v3.setVec3(vec3(1.0f, 2.0f, 3.0f));
    V text;
    text.setString("abc");
    V ret;
    // The operations share v3, and the refused writes must leave it as it was for the cases after
    // them and for the check at the end. A single selector is a constant only when it is exactly
    // 16 or 32, so 20 is refused for a mat4, although bit 4 would make it 0 in a longer code.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] {
             text.getSwizzle(ret, swizzle({0, 1}));
         },
         "Variable::getSwizzle(): can't get 2 components from string variable\n"},
        {[&] { v3.getSwizzle(ret, 0); },
         "Variable::getSwizzle(): can't get 0 components from vec3 variable\n"},
        {[&] { v3.getSwizzle(ret, swizzle({3})); },
         "Variable::getSwizzle(): bad component 3 for vec3 variable\n"},
        {[&] {
             // The error text lists a constant as -1, whichever of the two it is.
             v3.getSwizzle(ret, swizzle({0, 3, ONE}));
         },
         "Variable::getSwizzle(): bad components 0 3 -1 for vec3 variable\n"},
        {[&] {
             // Selectors 0, 1 and 2 all exist in a vec3, so it is the fourth that brings the
             // refusal.
             v3.getSwizzle(ret, swizzle({0, 1, 2, ZERO}));
         },
         "Variable::getSwizzle(): bad components 0 1 2 -1 for vec3 variable\n"},
        {[&] { columns().getSwizzle(ret, swizzle({20})); },
         "Variable::getSwizzle(): bad component 20 for mat4 variable\n"},
        {[&] { text.getSwizzle(ret, swizzle({0})); },
         "Variable::getSwizzle(): bad component 0 for string variable\n"},
        {[&] {
             // Both selectors exist in a vec3; the count alone is refused.
             v3.setSwizzle(swizzle({0, 1}), v3);
         },
         "Variable::setSwizzle(): can't set 2 components for vec3 variable\n"},
        {[&] { v3.setSwizzle(swizzle({ZERO}), index(1)); },
         "Variable::setSwizzle(): bad component 16 for vec3 variable\n"},
        {[&] {
             v3.setSwizzle(swizzle({0, 1, 3}), v3);
         },
         "Variable::setSwizzle(): bad components 0 1 3 for vec3 variable\n"},
        {[&] {
             v3.setSwizzle(swizzle({0, 1, 2, 0}), v3);
         },
         "Variable::setSwizzle(): bad components 0 1 2 0 for vec3 variable\n"},
        {[&] {
             // The selectors are fine here, but an int is not spread over three components, so the
             // error comes from converting the value.
             v3.setSwizzle(swizzle({0, 1, 2}), index(1));
         },
         "Variable::getVec3Safe(): can't convert int to vec3\n"},
    };
    for (const auto &[operation, error] : cases) {
        EXPECT_EQ(scriptErrorOf(operation), error);
    }
    EXPECT_EQ(info(v3), "vec3: 1 2 3");
}

TEST(VariableSwizzles, WriteComponentsInSelectorOrder) {
    V v3;
    v3.setVec3(vec3(1.0f, 2.0f, 3.0f));
    // Source component i goes to selector i. Writing in place without reading all of v3 first
    // would give 1 2 1 instead of 3 2 1.
    v3.setSwizzle(swizzle({2, 1, 0}), v3);
    EXPECT_EQ(info(v3), "vec3: 3 2 1");
    V d3;
    d3.setDVec3(dvec3(0.0, 0.0, 0.0));
    d3.setSwizzle(swizzle({0, 1, 2}), v3);
    EXPECT_EQ(info(d3), "dvec3: 3 2 1");
    V m = columns();
    V row;
    row.setVec4(vec4(-1.0f, -2.0f, -3.0f, -4.0f));
    // These selectors are row 1 of each column in turn.
    m.setSwizzle(swizzle({1, 5, 9, 13}), row);
    EXPECT_EQ(info(m), "mat4: (0 -1 2 3) (4 -2 6 7) (8 -3 10 11) (12 -4 14 15)");
    m.setSwizzle(swizzle({15}), index(9));
    EXPECT_EQ(m.getMat4().m33, 9.0f);
    // A dmat4 ignores writes to its implied fourth row.
    V d = affine();
    V translation;
    translation.setDVec4(dvec4(-1.0, -2.0, -3.0, -4.0));
    d.setSwizzle(swizzle({12, 13, 14, 15}), translation);
    EXPECT_EQ(info(d), "dmat4: (1 2 3 0) (4 5 6 0) (7 8 9 0) (-1 -2 -3 1)");
    V iv;
    iv.setIVec4(ivec4(1, 2, 3, 4));
    V f;
    f.setVec4(vec4(1.0f, 1.0f, 1.0f, 1.0f));
    // A float vector is not converted to an integer one, unlike the single float below, which is
    // truncated towards zero.
    EXPECT_EQ(scriptErrorOf([&] {
                  iv.setSwizzle(swizzle({0, 1, 2, 3}), f);
              }),
              "Variable::getIVec4Safe(): can't convert vec4 to ivec4\n");
    V scalar;
    scalar.setFloat(-1.9f);
    iv.setSwizzle(swizzle({3}), scalar);
    EXPECT_EQ(info(iv), "ivec4: 1 2 3 -1");
}

TEST(VariableElements, ReadAndWriteByIndex) {
    V ret;
    V text;
    // The literal is split because the hex escape would otherwise take in b and c as further
    // digits. Byte 0xff reads back as -1.
    text.setString("\xff"
                   "bc");
    text.getElement(ret, index(0));
    EXPECT_EQ(info(ret), "int: -1");
    // Only the low byte is stored: 321 becomes 65, the letter A.
    text.setElement(index(1), index(65 + 256));
    EXPECT_STREQ(text.getStringSafe(), "\xff"
                                       "Ac");
    V d = affine();
    d.getElement(ret, index(15));
    EXPECT_EQ(info(ret), "double: 1");
    // Indices count like selectors: 3 is in the implied row and changes nothing, 13 is column 3,
    // row 1, where 11 becomes 5.
    d.setElement(index(3), index(5));
    d.setElement(index(13), index(5));
    EXPECT_EQ(info(d), "dmat4: (1 2 3 0) (4 5 6 0) (7 8 9 0) (10 5 12 1)");
    V q;
    q.setQuat(quat_identity);
    V big;
    big.setLong(3);
    q.setElement(index(0), big);
    q.getElement(ret, index(0));
    EXPECT_EQ(info(ret), "float: 3");
    V iv;
    iv.setIVec4(ivec4(1, 2, 3, 4));
    iv.getElement(ret, index(3));
    EXPECT_EQ(info(ret), "int: 4");
    // The result may be the index itself.
    V slot = index(2);
    // The index must be read before the result overwrites it.
    iv.getElement(slot, slot);
    EXPECT_EQ(info(slot), "int: 3");
}

TEST(VariableElements, RefuseIndicesTheValueLacks) {
    V v3;
    v3.setVec3(vec3(1.0f, 2.0f, 3.0f));
    V text;
    text.setString("ab");
    V ret;
    V half;
    half.setFloat(0.5f);
    // The messages name the type of the index, not its value. An index of 0.5 is refused rather
    // than truncated to 0, and index 2 of "ab", where the terminator sits, is out of range.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { v3.getElement(ret, index(3)); },
         "Variable::getElement(): can't get int element from vec3 variable\n"},
        {[&] { v3.getElement(ret, index(-1)); },
         "Variable::getElement(): can't get int element from vec3 variable\n"},
        {[&] { v3.getElement(ret, half); },
         "Variable::getElement(): can't get float element from vec3 variable\n"},
        {[&] { text.getElement(ret, index(2)); },
         "Variable::getElement(): can't get int element from string variable\n"},
        {[&] { index(1).getElement(ret, index(0)); },
         "Variable::getElement(): can't get int element from int variable\n"},
        {[&] { v3.setElement(half, index(1)); },
         "Variable::setElement(): can't set float element for vec3 variable\n"},
        {[&] { text.setElement(index(2), index(1)); },
         "Variable::setElement(): can't set int element for string variable\n"},
        {[&] { v3.setElement(index(0), text); },
         "Variable::getFloatSafe(): can't convert string to float\n"},
    };
    for (const auto &[operation, error] : cases) {
        EXPECT_EQ(scriptErrorOf(operation), error);
    }
}

// A script object's elements go through its "get" and "set" operator functions.
TEST(VariableElements, ScriptObjectsUseTheirGetAndSetFunctions) {
    FakeHooks hooks;
    std::string stored;
    // The object below has id 2, so key 7 gives 2 * 100 + 7 = 207.
    hooks.operators[VariableHooks::OPERATOR_GET] = [](V &ret, const V &object, const V &key) {
        ret.setInt(object.getObjectId() * 100 + key.getIntSafe());
    };
    hooks.operators[VariableHooks::OPERATOR_SET] = [&](V &ret, const V &key, const V &value) {
        stored = std::to_string(key.getIntSafe()) + "=" + value.getStringSafe();
        // Leaves an int behind so that the last check can tell that the handler's result does not
        // replace the object.
        ret.setInt(1);
    };
    V object;
    object.setUserClass(1, 2, 3);
    V ret;
    object.getElement(ret, index(7));
    EXPECT_EQ(info(ret), "int: 207");
    V value;
    value.setString("x");
    object.setElement(index(4), value);
    EXPECT_EQ(stored, "4=x");
    EXPECT_EQ(object.getType(), V::USER_CLASS);
}

} // namespace

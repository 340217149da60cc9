// The operators' edge cases: integer division and remainder, the text a string appends,
// equality within the epsilon, int 0 as nothing, shifts at their limits, and script objects.

#include "FakeHooks.h"
#include "VariableValues.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

using V = Variable;

// Pins down operator results at the edges of their ranges and the exact error texts for refused
// operands. The operators that compute a value overwrite their left operand, so this helper takes
// it by value, runs the operation on that copy and returns it; the caller's variable stays usable
// for the next check. Failures are caught with scriptErrorOf and compared as text. Tests with
// script or bound objects create a FakeHooks first and register native pointers or operator
// functions in it, because those comparisons depend on what the hooks answer.
template <class Op>
V applied(V left, const V &right, Op op) {
    op(left, right);
    return left;
}

const auto DIVIDE = [](V &a, const V &b) { a.div(b); };
const auto MODULO = [](V &a, const V &b) { a.mod(b); };

TEST(VariableOperators, IntegerQuotientsAndRemainders) {
    V q = applied(intValue(7), intValue(2), DIVIDE);
    EXPECT_EQ(q.getType(), V::INT);
    EXPECT_EQ(q.getInt(), 3);
    // Integer quotients round toward zero, so -7 / 2 is -3 and not -4. The remainder below matches
    // that: -7 - (-3 * 2) = -1, with the sign of the dividend.
    q = applied(intValue(-7), intValue(2), DIVIDE);
    EXPECT_EQ(q.getInt(), -3);
    q = applied(intValue(7), floatValue(2.0f), DIVIDE);
    EXPECT_EQ(q.getType(), V::FLOAT);
    EXPECT_EQ(q.getFloat(), 3.5f);
    q = applied(intValue(-7), intValue(2), MODULO);
    EXPECT_EQ(q.getInt(), -1);
    // The divisor is 2^32 + 2. Cut to 32 bits it would be 2 and leave 1; used in full it is larger
    // than 7 and leaves 7. The result still has the int type of the left operand.
    q = applied(intValue(7), longValue(0x100000002LL), MODULO);
    EXPECT_EQ(q.getType(), V::INT);
    EXPECT_EQ(q.getInt(), 7);
    q = applied(floatValue(7.0f), intValue(2), MODULO);
    EXPECT_EQ(q.getType(), V::FLOAT);
    EXPECT_EQ(q.getFloat(), 1.0f);
    q = applied(floatValue(7.5f), doubleValue(2.0), MODULO);
    EXPECT_EQ(q.getType(), V::DOUBLE);
    EXPECT_EQ(q.getDouble(), 1.5);
    // The rule is one-sided: a float accepts an int divisor, as above, but an int refuses a float
    // one.
    EXPECT_EQ(scriptErrorOf([] { applied(intValue(7), floatValue(2.0f), MODULO); }),
              "Variable::mod(): bad operands int and float\n");
    // Only integer division treats zero as an error; a floating quotient becomes infinite.
    q = applied(floatValue(1.0f), intValue(0), DIVIDE);
    EXPECT_TRUE(std::isinf(q.getFloat()));
    // The most negative number by -1: its remainder is 0.
    EXPECT_EQ(applied(intValue(INT_MIN), intValue(-1), MODULO).getInt(), 0);
    EXPECT_EQ(applied(longValue(LLONG_MIN), intValue(-1), MODULO).getLong(), 0);
    // The int is sign-extended: INT_MIN / -1 in 64 bits does not overflow.
    EXPECT_EQ(applied(intValue(INT_MIN), longValue(-1), DIVIDE).getLong(), 2147483648LL);
}

// A zero divisor and the one overflowing quotient are script errors, never processor traps.
TEST(VariableOperators, DivisionTrapsBecomeScriptErrors) {
    V ivec, zeroComponent, minimum;
    ivec.setIVec3(ivec3(1, 2, 3));
    // Just y is zero here, and in minimum just y is INT_MIN, so one bad component has to be enough
    // to fail the whole vector.
    zeroComponent.setIVec3(ivec3(1, 0, 1));
    minimum.setIVec4(ivec4(1, INT_MIN, 3, 4));
    const std::string zero = "Variable::div(): division by zero\n";
    const std::string overflow = "Variable::div(): integer overflow\n";
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { applied(intValue(1), intValue(0), DIVIDE); }, zero},
        {[] { applied(intValue(1), longValue(0), DIVIDE); }, zero},
        {[] { applied(longValue(1), intValue(0), DIVIDE); }, zero},
        {[] { applied(longValue(1), longValue(0), DIVIDE); }, zero},
        {[&] { applied(ivec, zeroComponent, DIVIDE); }, zero},
        {[&] { applied(ivec, intValue(0), DIVIDE); }, zero},
        {[] { applied(intValue(1), intValue(0), MODULO); }, "Variable::mod(): division by zero\n"},
        {[] { applied(longValue(1), longValue(0), MODULO); }, "Variable::mod(): division by zero\n"},
        {[] { applied(intValue(1), longValue(0), MODULO); }, "Variable::mod(): division by zero\n"},
        {[] { applied(intValue(INT_MIN), intValue(-1), DIVIDE); }, overflow},
        {[] { applied(longValue(LLONG_MIN), longValue(-1), DIVIDE); }, overflow},
        {[] { applied(longValue(LLONG_MIN), intValue(-1), DIVIDE); }, overflow},
        {[&] { applied(minimum, intValue(-1), DIVIDE); }, overflow},
    };
    for (const auto &[operation, error] : cases) {
        EXPECT_EQ(scriptErrorOf(operation), error);
    }
    // ivec still holds 1, 2, 3, since the cases above divided copies. y is the component that
    // fails, and it must keep its 2.
    V left = ivec;
    EXPECT_NE(scriptErrorOf([&] { left.div(zeroComponent); }), "");
    EXPECT_EQ(left.getIVec3().y, 2);
}

TEST(VariableOperators, StringsAppendTheTextOfTheRightOperand) {
    V text = stringValue("a");
    text.add(intValue(5));
    EXPECT_STREQ(text.getStringSafe(), "a5");
    text.add(vec3Value(1.0f, 2.0f, 3.0f));
    EXPECT_STREQ(text.getStringSafe(), "a51 2 3");
    // The pieces join without a separator: "-5000000000" followed by "0.1" reads as -50000000000.1
    // in the expected text. Blanks appear only between the components of a vector.
    text.add(longValue(-5000000000LL));
    text.add(doubleValue(0.1));
    EXPECT_STREQ(text.getStringSafe(), "a51 2 3-50000000000.1");
    // Both operands are the same object, so the text being read is also the one being extended.
    // The result must be exactly two copies of the old text.
    text.add(text);
    EXPECT_STREQ(text.getStringSafe(), "a51 2 3-50000000000.1a51 2 3-50000000000.1");
    EXPECT_EQ(scriptErrorOf([] {
                  applied(intValue(5), stringValue("a"), [](V &a, const V &b) { a.add(b); });
              }),
              "Variable::add(): bad operands int and string\n");
}

TEST(VariableOperators, ScalarsScaleVectorsOnlyFromTheRight) {
    const auto MUL = [](V &a, const V &b) { a.mul(b); };
    EXPECT_EQ(scriptErrorOf([] {
                  applied(doubleValue(2.0), vec3Value(1, 2, 3), [](V &a, const V &b) { a.mul(b); });
              }),
              "Variable::mul(): bad operands double and vec3\n");
    EXPECT_EQ(applied(vec3Value(1, 2, 3), floatValue(2.0f), MUL).getType(), V::VEC3);
    // A double on the right widens the vector to dvec3, while the float above keeps it a vec3.
    V wide = applied(vec3Value(1, 2, 3), doubleValue(2.0), MUL);
    EXPECT_EQ(wide.getType(), V::DVEC3);
    EXPECT_EQ(wide.getDVec3().z, 6.0);
}

TEST(VariableOperators, EqualityWithinTheEpsilon) {
    V sum = floatValue(0.1f);
    sum.add(floatValue(0.2f));
    EXPECT_EQ(sum == floatValue(0.3f), 1);
    EXPECT_EQ(intValue(1) == longValue(1), 1);
    EXPECT_EQ(intValue(1) != longValue(1), 0);
    // 5e-7 is about four float steps above 1, so these are different numbers that still count as
    // equal. Together with the double checks below, this puts the limit near 1 between 9e-7 and
    // 1.1e-6.
    EXPECT_EQ(floatValue(1.0f) == floatValue(1.0f + 5e-7f), 1);
    EXPECT_EQ(floatValue(1.0f) == floatValue(1.0f + 2e-6f), 0);
    EXPECT_EQ(doubleValue(1.0) == doubleValue(1.0 + 9e-7), 1);
    EXPECT_EQ(doubleValue(1.0) == doubleValue(1.0 + 1.1e-6), 0);
    // NaN stays unequal even to itself, so the epsilon test must not be written in a way that lets
    // NaN through.
    EXPECT_EQ(doubleValue(NAN) == doubleValue(NAN), 0);
    V d, f;
    d.setDVec4(dvec4(1.0, 2.0, 3.0, 4.0));
    f.setVec4(vec4(1.0f, 2.0f, 3.0f, 4.0f));
    // Float and double vectors of one size can be compared with each other; an integer vector with
    // a float one is refused.
    EXPECT_EQ(d == f, 1);
    V i;
    i.setIVec4(ivec4(1, 2, 3, 4));
    EXPECT_EQ(scriptErrorOf([&] { (void)(i == f); }),
              "Variable::operator==(): bad operands ivec4 and vec4\n");
}

// Int 0 stands for nothing: an empty text or an object that no longer exists.
TEST(VariableOperators, IntZeroEqualsNothing) {
    EXPECT_EQ(intValue(0) == stringValue(""), 1);
    EXPECT_EQ(stringValue("") == intValue(0), 1);
    EXPECT_EQ(stringValue("x") == intValue(0), 0);
    EXPECT_EQ(stringValue("x") != intValue(0), 1);
    // Acceptance depends on the value as well as the type: int 0 may meet a string, while int 1
    // fails as a bad pair. A long does not get this treatment even when it is 0.
    EXPECT_EQ(scriptErrorOf([] { (void)(intValue(1) == stringValue("")); }),
              "Variable::operator==(): bad operands int and string\n");
    EXPECT_EQ(scriptErrorOf([] { (void)(longValue(0) != stringValue("")); }),
              "Variable::operator!=(): bad operands long and string\n");

    FakeHooks hooks;
    V ship, node;
    ship.setUserClass(1, 2, 3);
    node.setExternClass(0, 1, 1);
    // No native object is registered yet, so both references point to nothing and equal 0.
    // Registering a pointer below reverses the answers without touching ship or node.
    EXPECT_EQ(ship == intValue(0), 1);
    EXPECT_EQ(intValue(0) == node, 1);
    int object = 0;
    hooks.userObjects[{1, 2, 3}] = &object;
    hooks.externObjects[{0, 1, 1}] = &object;
    EXPECT_EQ(ship == intValue(0), 0);
    EXPECT_EQ(intValue(0) != ship, 1);
    EXPECT_EQ(node == intValue(0), 0);
    EXPECT_EQ(scriptErrorOf([&] { (void)(ship == intValue(1)); }),
              "Variable::operator==(): bad operands user class and int\n");
}

// For the long and double check, 2^53 + 1 has no exact double and would round to 2^53; converting
// the long first would make the two equal and lose the order.
TEST(VariableOperators, OrderOfNumbersAndTexts) {
    EXPECT_EQ(stringValue("ab") < stringValue("abc"), 1);
    // Bytes compare as unsigned: as a signed char, 0xff would be -1 and sort before "a".
    EXPECT_EQ(stringValue("\xff") > stringValue("a"), 1);
    EXPECT_EQ(stringValue("b") >= stringValue("b"), 1);
    // A long and a double compare exactly.
    EXPECT_EQ(longValue((1LL << 53) + 1) > doubleValue(9007199254740992.0), 1);
    EXPECT_EQ(intValue(-1) < longValue(0), 1);
    // A comparison with NaN is false, so >= cannot be computed as the negation of <.
    EXPECT_EQ(floatValue(NAN) >= floatValue(0.0f), 0);
    EXPECT_EQ(scriptErrorOf([] { (void)(vec3Value(1, 2, 3) < vec3Value(1, 2, 4)); }),
              "Variable::operator<(): bad operands vec3 and vec3\n");
}

TEST(VariableOperators, ShiftsAtTheirLimits) {
    const auto SHL = [](V &a, const V &b) { a.shl(b); };
    const auto SHR = [](V &a, const V &b) { a.shr(b); };
    // An int shift uses the count modulo 32: 33 becomes 1, and 1 << 1 is 2.
    EXPECT_EQ(applied(intValue(1), intValue(33), SHL).getInt(), 2);
    EXPECT_EQ(applied(intValue(1), intValue(31), SHL).getInt(), INT_MIN);
    EXPECT_EQ(applied(intValue(-8), intValue(1), SHR).getInt(), -4);
    // The int is widened to a long, but the count still wraps as for an int: 2^32 + 33 modulo 32
    // is 1, and -1 << 1 is -2. A count of 33 would have given -2^33.
    V widened = applied(intValue(-1), longValue(0x100000021LL), SHL);
    EXPECT_EQ(widened.getType(), V::LONG);
    EXPECT_EQ(widened.getLong(), -2);
    // A long on the left takes the count modulo 256 instead. 64 stays 64 and pushes every bit out,
    // giving 0, while 256 becomes 0 and leaves the 1 alone.
    EXPECT_EQ(applied(longValue(1), intValue(64), SHL).getLong(), 0);
    EXPECT_EQ(applied(longValue(1), intValue(256), SHL).getLong(), 1);
    EXPECT_EQ(applied(longValue(1), intValue(40), SHL).getLong(), 1LL << 40);
    // Past the width, a right shift fills with the sign: a negative number ends at -1 and a
    // positive one at 0.
    EXPECT_EQ(applied(longValue(-8), longValue(70), SHR).getLong(), -1);
    EXPECT_EQ(applied(longValue(8), intValue(255), SHR).getLong(), 0);
    V vector;
    vector.setIVec3(ivec3(1, -4, 8));
    // Each component shifts by 34 modulo 32 = 2: 1 gives 0, -4 gives -1 and 8 gives 2.
    vector = applied(vector, intValue(34), SHR);
    EXPECT_EQ(vector.getIVec3().x, 0);
    EXPECT_EQ(vector.getIVec3().y, -1);
    EXPECT_EQ(vector.getIVec3().z, 2);
}

TEST(VariableOperators, BitwiseLogicalAndUnary) {
    V mixed = intValue(-1);
    // The int is sign-extended before the AND, so -1 has all 64 bits set and the long comes back
    // whole. Zero extension would have left only 1.
    mixed.band(longValue(0x100000001LL));
    EXPECT_EQ(mixed.getType(), V::LONG);
    EXPECT_EQ(mixed.getLong(), 0x100000001LL);
    // The low 32 bits of this long are all zero, so the truth test has to look at the full 64
    // bits.
    EXPECT_EQ(longValue(0x100000000LL) && intValue(1), 1);
    EXPECT_EQ(longValue(0) || intValue(0), 0);
    EXPECT_EQ(scriptErrorOf([] { (void)(floatValue(1) && intValue(1)); }),
              "Variable::operator&&(): bad operands float and int\n");
    V v = longValue(0);
    // inv is the logical negation, 0 to 1 and 5 to 0, and keeps the type; one, further down, is
    // the bitwise complement, which turns 0 into -1.
    v.inv();
    EXPECT_EQ(v.getType(), V::LONG);
    EXPECT_EQ(v.getLong(), 1);
    v = intValue(5);
    v.inv();
    EXPECT_EQ(v.getInt(), 0);
    v.one();
    EXPECT_EQ(v.getInt(), -1);
    v = intValue(INT_MIN);
    // INT_MIN has no positive counterpart in an int, so negation wraps back to the same value.
    v.neg();
    EXPECT_EQ(v.getInt(), INT_MIN);
    v = vec3Value(1, 2, 3);
    v.neg();
    EXPECT_EQ(v.getFloatArray()[2], -3.0f);
    EXPECT_EQ(v.getFloatArray()[3], 0.0f);
    const std::pair<std::function<void(V &)>, const char *> refused[] = {
        {[](V &x) { x.inv(); }, "Variable::inv(): bad operand vec3\n"},
        {[](V &x) { x.one(); }, "Variable::one(): bad operand vec3\n"},
    };
    for (const auto &[operation, error] : refused) {
        EXPECT_EQ(scriptErrorOf([&] { operation(v); }), error);
    }
    V text = stringValue("a");
    EXPECT_EQ(scriptErrorOf([&] { text.neg(); }), "Variable::neg(): bad operand string\n");
}

// Script objects: arithmetic always reaches the class's operator function; comparisons use it
// when the class has one, and otherwise compare identity (==) or addresses (order).
TEST(VariableOperators, ScriptObjectsUseTheirOperatorFunctions) {
    FakeHooks hooks;
    // Elements of one array have a defined address order, which makes a < b predictable while no
    // operator function is registered.
    int objects[2];
    hooks.userObjects[{1, 2, 3}] = &objects[0];
    hooks.userObjects[{1, 4, 5}] = &objects[1];
    V a, b;
    a.setUserClass(1, 2, 3);
    b.setUserClass(1, 4, 5);
    EXPECT_EQ(a == a, 1);
    EXPECT_EQ(a == b, 0);
    EXPECT_EQ(a < b, 1);
    EXPECT_EQ(b <= a, 0);
    EXPECT_EQ(scriptErrorOf([&] { (void)(a < intValue(1)); }),
              "Variable::operator<(): bad operands user class and int\n");
    EXPECT_EQ(scriptErrorOf([&] {
                  V c = a;
                  c.add(intValue(1));
              }),
              "FakeHooks: no operator\n");

    hooks.operators[VariableHooks::OPERATOR_ADD] = [](V &ret, const V &left, const V &right) {
        // a has object id 2, so adding 5 gives 2 * 10 + 5 = 25. Swapped operands would give a
        // different number.
        ret.setInt(left.getObjectId() * 10 + right.getIntSafe());
    };
    hooks.operators[VariableHooks::OPERATOR_NE] = [](V &ret, const V &, const V &) {
        // A comparison answers the returned value converted to int, here 7.9 to 7, and does not
        // reduce it to 0 or 1.
        ret.setFloat(7.9f);
    };
    hooks.operators[VariableHooks::OPERATOR_LT] = [](V &ret, const V &, const V &) {
        // Contradicts the address order on purpose: a < b was 1 before, so a 0 shows that the
        // function takes precedence.
        ret.setInt(0);
    };
    V sum = a;
    sum.add(intValue(5));
    EXPECT_EQ(sum.getType(), V::INT);
    EXPECT_EQ(sum.getInt(), 25);
    EXPECT_EQ(a != a, 7);
    EXPECT_EQ(a < b, 0);
    EXPECT_EQ(scriptErrorOf([&] { (void)(a < intValue(1)); }),
              "Variable::operator<(): bad operands user class and int\n");
    // The first OPERATOR_ADD is the call that failed for want of a function. The refused a < 1
    // left no entry, so its operand types are rejected before the hooks are asked.
    EXPECT_EQ(hooks.calls,
              (std::vector<int>{VariableHooks::OPERATOR_ADD, VariableHooks::OPERATOR_ADD,
                                VariableHooks::OPERATOR_NE, VariableHooks::OPERATOR_LT}));
}

TEST(VariableOperators, BoundObjectsCompareByTheirNativePointers) {
    FakeHooks hooks;
    int objects[2];
    hooks.externObjects[{0, 1, 1}] = &objects[0];
    // Different ids lead to the same native pointer as a, so the two must compare equal: the
    // pointer decides, not the ids.
    hooks.externObjects[{3, 7, 1}] = &objects[0];
    hooks.externObjects[{0, 2, 1}] = &objects[1];
    V a, sameObject, other;
    a.setExternClass(0, 1, 1);
    sameObject.setExternClass(3, 7, 1);
    other.setExternClass(0, 2, 1);
    EXPECT_EQ(a == sameObject, 1);
    EXPECT_EQ(a != other, 1);
    EXPECT_EQ(a < other, 1);
    EXPECT_EQ(scriptErrorOf([&] { (void)(a == stringValue("")); }),
              "Variable::operator==(): bad operands extern class and string\n");
}

} // namespace

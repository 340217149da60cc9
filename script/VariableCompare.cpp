// The comparisons: equality within an epsilon for floating values, exact for integers and
// texts, identity for objects; order for numbers, texts and objects.

#include "script/VariableOperators.h"

#include "script/VariableHooks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace VariableOperators;

namespace {

// Floating values are equal when every component differs by less than the single-precision
// 1e-6 (widened in double comparisons).
constexpr float EPSILON = 1e-6f;

// The test is written as a negated "less than" so that a NaN difference counts as unequal, where a
// plain ">= EPSILON" would let it pass. Callers with vec3 or dvec3 pass 3, which keeps the
// comparison to x, y and z.
template <class T>
int nearlyEqual(const T &a, const T &b, int count = componentCount<T>()) {
    const auto *x = components(a);
    const auto *y = components(b);
    for (int i = 0; i < count; i++) {
        if (!(std::abs(x[i] - y[i]) < EPSILON)) {
            return 0;
        }
    }
    return 1;
}

// No default count here: the integer vector callers name 3 or 4 themselves, so an ivec3 is judged
// by x, y and z alone.
template <class T>
int exactlyEqual(const T &a, const T &b, int count) {
    for (int i = 0; i < count; i++) {
        if (a[i] != b[i]) {
            return 0;
        }
    }
    return 1;
}

// Integers compare exactly; a double operand makes the comparison a double one, otherwise a
// float operand makes it a float one.
int scalarsEqual(const Variable &a, const Variable &b) {
    // Taking the larger type code works because the scalar codes rise in the order int, long,
    // float, double. An int against a long is thus compared in 64 bits, and an int against a
    // double in double.
    int wider = std::max(a.getType(), b.getType());
    if (wider <= Variable::LONG) {
        return integerOf(a) == integerOf(b);
    }
    if (wider == Variable::DOUBLE) {
        return std::abs(a.getDoubleSafe() - b.getDoubleSafe()) < EPSILON;
    }
    return std::abs(a.getFloatSafe() - b.getFloatSafe()) < EPSILON;
}

// The sizes are compared first, so memcmp() stays within both texts. Zero bytes inside a text
// count like any other byte.
int textsEqual(const String &a, const String &b) {
    return a.size() == b.size() && memcmp(a.get(), b.get(), a.size()) == 0;
}

// Unsigned bytes, a proper prefix first.
int compareTexts(const String &a, const String &b) {
    // Only the sign of the result has a meaning. "ab" against "abc" agrees over the 2 common
    // bytes, so the sizes decide: 2 - 3 = -1, and the shorter text comes first.
    int common = std::min(a.size(), b.size());
    int order = memcmp(a.get(), b.get(), common);
    return order != 0 ? order : a.size() - b.size();
}

// Only an int counts as null; a long 0 does not and ends as a bad operand against a text or an
// object.
int isNull(const Variable &v) {
    return v.getType() == Variable::INT && v.getInt() == 0;
}

// Turns the class id, object id and serial into an address by asking the hooks. The caller must
// pass a script or an extern object, as anything that is not USER_CLASS is looked up as extern.
// Without hooks every object resolves to null.
void *objectOf(const Variable &v) {
    VariableHooks *hooks = VariableHooks::current();
    if (hooks == nullptr) {
        return nullptr;
    }
    if (v.getType() == Variable::USER_CLASS) {
        return hooks->getUserClassObject(v.getClassId(), v.getObjectId(), v.getSerial());
    }
    return hooks->getExternObject(v.getClassId(), v.getObjectId(), v.getSerial());
}

// Compares the handles and not the addresses, so no hooks are needed and two handles to the same
// vanished object stay equal. The serial must match too: the same slot with another serial is
// another object.
int sameIds(const Variable &a, const Variable &b) {
    return a.getClassId() == b.getClassId() && a.getObjectId() == b.getObjectId() &&
           a.getSerial() == b.getSerial();
}

// Takes the four order operators only; a code other than LE, GE and LT is treated as GT. EQ and NE
// must not come here.
template <class T>
int relation(int op, T a, T b) {
    switch (op) {
    case VariableHooks::OPERATOR_LE:
        return a <= b;
    case VariableHooks::OPERATOR_GE:
        return a >= b;
    case VariableHooks::OPERATOR_LT:
        return a < b;
    default:
        return a > b;
    }
}

const char *operatorName(int op) {
    switch (op) {
    case VariableHooks::OPERATOR_EQ:
        return "operator==";
    case VariableHooks::OPERATOR_NE:
        return "operator!=";
    case VariableHooks::OPERATOR_LE:
        return "operator<=";
    case VariableHooks::OPERATOR_GE:
        return "operator>=";
    case VariableHooks::OPERATOR_LT:
        return "operator<";
    default:
        return "operator>";
    }
}

// A script object's comparison function, when its class has one for op.
int classComparison(int op, const Variable &left, const Variable &right, int &result) {
    VariableHooks *hooks = VariableHooks::current();
    // Returns 0 with result unset when the left operand is no script object, there are no hooks or
    // its class lacks the operator. Callers may read result only after a 1, and otherwise go on to
    // the built-in comparison.
    if (left.getType() != Variable::USER_CLASS || hooks == nullptr ||
        !hooks->hasUserClassOperator(left.getClassId(), op)) {
        return 0;
    }
    Variable ret;
    hooks->user_class_operator(ret, left.getClassId(), op, left, right);
    result = ret.getIntSafe();
    return 1;
}

// Equality of the pairs that have it; op names the operator in the error.
int isEqual(int op, const Variable &left, const Variable &right) {
    using V = Variable;
    int l = left.getType(), r = right.getType();
    // Scalars leave here, so the table below needs no mixed number pairs, and the null rule
    // further down never sees two ints.
    if (isScalar(l) && isScalar(r)) {
        return scalarsEqual(left, right);
    }
    switch (key(l, r)) {
    case key(V::VEC3, V::VEC3):
        return nearlyEqual(left.getVec3(), right.getVec3(), 3);
    case key(V::VEC4, V::VEC4):
        return nearlyEqual(left.getVec4(), right.getVec4());
    case key(V::VEC3, V::DVEC3):
    case key(V::DVEC3, V::VEC3):
    case key(V::DVEC3, V::DVEC3):
        return nearlyEqual(widen3(left), widen3(right), 3);
    case key(V::VEC4, V::DVEC4):
    case key(V::DVEC4, V::VEC4):
    case key(V::DVEC4, V::DVEC4):
        return nearlyEqual(widen4(left), widen4(right));
    case key(V::IVEC3, V::IVEC3):
        return exactlyEqual(left.getIVec3(), right.getIVec3(), 3);
    case key(V::IVEC4, V::IVEC4):
        return exactlyEqual(left.getIVec4(), right.getIVec4(), 4);
    case key(V::MAT4, V::MAT4):
        return nearlyEqual(left.getMat4(), right.getMat4());
    case key(V::DMAT4, V::DMAT4):
        return nearlyEqual(left.getDMat4(), right.getDMat4());
    case key(V::QUAT, V::QUAT):
        return nearlyEqual(left.getQuat(), right.getQuat());
    case key(V::STRING, V::STRING):
        return textsEqual(left.getString(), right.getString());
    case key(V::USER_CLASS, V::USER_CLASS):
        return sameIds(left, right);
    case key(V::EXTERN_CLASS, V::EXTERN_CLASS):
        return objectOf(left) == objectOf(right);
    }
    // Int 0 stands for nothing: an empty text or a vanished object, on either side.
    const Variable &other = isNull(left) ? right : left;
    // With this, "" == 0 gives 1 and "a" == 0 gives 0. The type test keeps vectors and matrices
    // out: comparing one of them with int 0 is an error, not false.
    if ((isNull(left) || isNull(right)) && other.getType() >= V::STRING) {
        return other.getType() == V::STRING ? other.getString().empty()
                                            : objectOf(other) == nullptr;
    }
    // badOperands() ends in script_error(), which does not come back, so no value is returned
    // after it.
    badOperands(operatorName(op), left, right);
}

// The order of the pairs that have one: numbers exactly (a floating operand makes it a
// floating comparison), texts byte by byte, objects by their addresses.
int isOrdered(int op, const Variable &left, const Variable &right) {
    using V = Variable;
    int l = left.getType(), r = right.getType();
    // Integer pairs are kept away from floating point, so neighbouring 64-bit values keep their
    // order.
    if (l <= V::LONG && r <= V::LONG) {
        return relation(op, integerOf(left), integerOf(right));
    }
    if (isScalar(l) && isScalar(r)) {
        // A long goes directly to long double, since a double has 53 significant bits and would
        // round 9007199254740993 to 9007199254740992. The other scalars fit a double exactly. No
        // epsilon applies here, so the doubles 1.0 and 1.0000005 are equal under == and also
        // ordered by <.
        auto exact = [](const Variable &v) -> long double {
            if (v.getType() == V::LONG) {
                return v.getLong();
            }
            return v.getDoubleSafe();
        };
        return relation(op, exact(left), exact(right));
    }
    switch (key(l, r)) {
    case key(V::STRING, V::STRING):
        // The three-way result is set against 0: "ab" < "abc" becomes -1 < 0, which is true.
        return relation(op, compareTexts(left.getString(), right.getString()), 0);
    case key(V::USER_CLASS, V::USER_CLASS):
    case key(V::EXTERN_CLASS, V::EXTERN_CLASS):
        // The addresses are compared as integers because C++ leaves the order of unrelated
        // pointers unspecified. A null object has no address and usually sorts first.
        return relation(op, reinterpret_cast<uintptr_t>(objectOf(left)),
                        reinterpret_cast<uintptr_t>(objectOf(right)));
    }
    badOperands(operatorName(op), left, right);
}

// The class function is asked only when both sides are script objects: the right one is checked
// here, the left one in classComparison(). An object ordered against a number or a text is
// therefore an error.
int ordering(int op, const Variable &left, const Variable &right) {
    int result;
    if (right.getType() == Variable::USER_CLASS && classComparison(op, left, right, result)) {
        return result;
    }
    return isOrdered(op, left, right);
}

} // namespace

// Only the left operand's class is asked, and the right one may have any type, so a class can
// define equality with numbers or texts.
int Variable::operator==(const Variable &right) const {
    int result;
    if (classComparison(VariableHooks::OPERATOR_EQ, *this, right, result)) {
        return result;
    }
    return isEqual(VariableHooks::OPERATOR_EQ, *this, right);
}

// Looks for the class's own != function and does not fall back on its ==. A class that has only ==
// gets the negated built-in equality here, which for two script objects compares their ids.
int Variable::operator!=(const Variable &right) const {
    int result;
    if (classComparison(VariableHooks::OPERATOR_NE, *this, right, result)) {
        return result;
    }
    return !isEqual(VariableHooks::OPERATOR_NE, *this, right);
}

int Variable::operator<(const Variable &right) const {
    return ordering(VariableHooks::OPERATOR_LT, *this, right);
}

int Variable::operator<=(const Variable &right) const {
    return ordering(VariableHooks::OPERATOR_LE, *this, right);
}

int Variable::operator>(const Variable &right) const {
    return ordering(VariableHooks::OPERATOR_GT, *this, right);
}

int Variable::operator>=(const Variable &right) const {
    return ordering(VariableHooks::OPERATOR_GE, *this, right);
}
